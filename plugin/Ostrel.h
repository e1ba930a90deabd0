// The plug-in object: owns the bridge server, its listener, the link flag and the read-only
// mode; answers the chat commands and drives the snapshot and commands from the timer.
#pragma once
#include <EuroScopePlugIn.h>

#include <string>

#include "BridgeListener.h"
#include "BridgeServer.h"

namespace tavrin {

class Ostrel : public EuroScopePlugIn::CPlugIn {
 public:
  Ostrel();
  ~Ostrel() override;

  bool OnCompileCommand(const char* commandLine) override;
  void OnTimer(int counter) override;

  // Every message of the plug-in goes through here, under the name "Tavrin".
  void showUserMessage(const std::string& text);

  BridgeServer server;
  BridgeListener listener{server};
  bool running = false;
  bool readOnly = false;
};

}  // namespace tavrin
