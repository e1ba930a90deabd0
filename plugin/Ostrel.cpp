#include "Ostrel.h"

#include "ChatCommands.h"
#include "Commands.h"
#include "Lifecycle.h"
#include "LockCheck.h"
#include "Platform.h"
#include "Snapshot.h"
#include "tavrin/release.h"

#if defined(_WIN32)
#define TAVRIN_EXPORT __declspec(dllexport)
#else
#define TAVRIN_EXPORT __attribute__((visibility("default")))
#endif

namespace tavrin {

Ostrel::Ostrel()
    : CPlugIn(EuroScopePlugIn::COMPATIBILITY_CODE, kPluginName, releaseNumber(), kPluginName, kPluginName) {
  std::string reason;
  // Without a token nothing may be served, so the listener is not even started.
  if (makeToken(server.token)) {
    server.boardLoader = fileLoader(pluginFolder() + platform::kPathSeparator + "Tavrin.html");
    running = listener.start(reason);
  } else {
    reason = "the secure random source failed";
  }
  showUserMessage(startMessage(running, reason));
}

Ostrel::~Ostrel() { listener.stop(); }

void Ostrel::showUserMessage(const std::string& text) {
  checkUnlocked("host");
  DisplayUserMessage(kPluginName, kPluginName, text.c_str(), true, true, false, false, false);
}

bool Ostrel::OnCompileCommand(const char* commandLine) {
  try {
    ChatContext context{running, readOnly, server.port, pluginFolder(),
                        [this](const std::string& text) { showUserMessage(text); }};
    return compileCommand(commandLine ? commandLine : "", context);
  } catch (...) {
    return false;
  }
}

void Ostrel::OnTimer(int) {
  try {
    checkUnlocked("host");
    drainCommands(*this, server, readOnly);
    if (running) refreshSnapshot(*this, server, readOnly);
  } catch (...) {
    // Dropped: the next call starts afresh.
  }
}

}  // namespace tavrin

namespace {
tavrin::Ostrel* thePlugIn = nullptr;
}

TAVRIN_EXPORT void EuroScopePlugInInit(EuroScopePlugIn::CPlugIn** instance) {
  thePlugIn = new tavrin::Ostrel();
  if (instance) *instance = thePlugIn;
}

TAVRIN_EXPORT void EuroScopePlugInExit() {
  EuroScopePlugIn::CPlugIn* plugIn = thePlugIn;
  thePlugIn = nullptr;
  delete plugIn;
}
