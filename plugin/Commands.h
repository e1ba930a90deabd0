// Board commands: checked and queued on the worker, applied on EuroScope's thread.
//
//   bool parseCommandBody(std::string_view body, BoardCommand& out);      // worker, no host
//   std::string BridgeServer::acceptCommand(std::string_view body);       // worker
//   void drainCommands(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, bool readOnly);
//   CommandResult applyCommand(EuroScopePlugIn::CPlugIn& host, const BoardCommand& command,
//                              bool readOnly);
//   bool setByScratchPad(HostRef& assigned, const char* text);
//
// drainCommands is step 1 of every OnTimer call, whether or not the listener runs.
#pragma once
#include <string_view>

#include "BridgeServer.h"
#include "HostCalls.h"

namespace EuroScopePlugIn {
class CPlugIn;
}  // namespace EuroScopePlugIn

namespace tavrin {

// Result messages.
inline constexpr const char* kMsgNotFound = "flight not found in EuroScope";
inline constexpr const char* kMsgReadOnly = "plugin is read-only";
inline constexpr const char* kMsgRefused = "EuroScope refused the change";

// Splits "cs\nfield\nvalue" and checks every part; fills out only when it returns true.
bool parseCommandBody(std::string_view body, BoardCommand& out);

void drainCommands(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, bool readOnly);
CommandResult applyCommand(EuroScopePlugIn::CPlugIn& host, const BoardCommand& command,
                           bool readOnly);

// Writes an order into the scratch pad and puts the shown text back; the order's result.
bool setByScratchPad(HostRef& assigned, const char* text);

}  // namespace tavrin
