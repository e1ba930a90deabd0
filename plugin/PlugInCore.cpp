#include "PlugInCore.h"

#include <string>

#include "BridgeListener.h"
#include "BridgeServer.h"
#include "ChatCommands.h"
#include "Commands.h"
#include "HostCalls.h"
#include "Lifecycle.h"
#include "LockCheck.h"
#include "Platform.h"
#include "Snapshot.h"

namespace tavrin {

struct PlugInCore {
  explicit PlugInCore(EuroScopePlugIn::CPlugIn* plugIn) : host(plugIn) {}

  // Every message of the plug-in goes through here, under the name "Tavrin".
  void showUserMessage(const std::string& text) {
    checkUnlocked("host");
    tavrin_display_message(host, kPluginName, kPluginName, text.c_str(), true, true, false, false, false);
  }

  EuroScopePlugIn::CPlugIn* host;
  BridgeServer server;
  BridgeListener listener{server};
  bool running = false;
  bool readOnly = false;
};

}  // namespace tavrin

using tavrin::PlugInCore;

extern "C" {

PlugInCore* tavrin_core_create(EuroScopePlugIn::CPlugIn* host) {
  PlugInCore* core = nullptr;
  try {
    core = new PlugInCore(host);
    std::string reason;
    // Without a token nothing may be served, so the listener is not even started.
    if (tavrin::makeToken(core->server.token)) {
      core->server.boardLoader =
          tavrin::fileLoader(tavrin::pluginFolder() + tavrin::platform::kPathSeparator + "Tavrin.html");
      core->running = core->listener.start(reason);
    } else {
      reason = "the secure random source failed";
    }
    core->showUserMessage(tavrin::startMessage(core->running, reason));
  } catch (...) {
    // A core that could not say so still answers; an unmade one stays null.
  }
  return core;
}

bool tavrin_core_command(PlugInCore* core, const char* commandLine) {
  if (!core) return false;
  try {
    tavrin::ChatContext context{core->running, core->readOnly, core->server.port, tavrin::pluginFolder(),
                                [core](const std::string& text) { core->showUserMessage(text); }};
    return tavrin::compileCommand(commandLine ? commandLine : "", context);
  } catch (...) {
    return false;
  }
}

void tavrin_core_timer(PlugInCore* core) {
  if (!core) return;
  try {
    tavrin::checkUnlocked("host");
    tavrin::drainCommands(*core->host, core->server, core->readOnly);
    if (core->running) tavrin::refreshSnapshot(*core->host, core->server, core->readOnly);
  } catch (...) {
    // Dropped: the next call starts afresh.
  }
}

void tavrin_core_destroy(PlugInCore* core) {
  if (!core) return;
  try {
    core->listener.stop();
  } catch (...) {
  }
  delete core;
}

}  // extern "C"
