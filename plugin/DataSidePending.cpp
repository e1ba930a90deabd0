// Until the snapshot and command sources are in the build, their two routes answer 503.
#include "BridgeServer.h"
#include "Http.h"

namespace tavrin {

std::string BridgeServer::answerState(std::string_view) { return makeResponse(503, "text/plain", "error"); }
std::string BridgeServer::acceptCommand(std::string_view) { return makeResponse(503, "text/plain", "error"); }

}  // namespace tavrin
