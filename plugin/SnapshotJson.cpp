// The snapshot's string rule and the worker's answer to GET /state (no host calls here).
#include "JsonWriter.h"
#include "Snapshot.h"

namespace tavrin {

std::string jsonString(std::string_view text) {
  JsonWriter out(text.size() + 2);
  out.string(text);
  return std::string(out.body());
}

bool isAirportCode(std::string_view code) {
  if (code.size() != 4) return false;
  for (char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

Answer BridgeServer::answerState(std::string_view query) {
  if (query.substr(0, 4) != "apt=" || !isAirportCode(query.substr(4)))
    return makeResponse(400, "text/plain", "apt=ICAO required");
  std::string_view code = query.substr(4);
  int64_t now = steadyNowNs();
  std::lock_guard<BridgeLock> hold(lock);
  requestedApt = code;
  lastStateRequest = now;
  stateWanted = true;
  if (snapshotApt != code) return makeResponse(200, "application/json", "{\"v\":1,\"pending\":true}");
  return snapshotAnswer;
}

}  // namespace tavrin
