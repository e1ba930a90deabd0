// The state snapshot: what EuroScope knows about one airport, as one JSON document.
//
//   std::string jsonString(std::string_view text);
//   void refreshSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, bool readOnly);
//   void refreshSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, bool readOnly,
//                        int64_t nowNs);
//   void buildSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server,
//                      const std::string& apt, bool readOnly);
//   Answer BridgeServer::answerState(std::string_view query);   // worker thread
//
// refreshSnapshot and buildSnapshot run on EuroScope's thread (OnTimer, after
// drainCommands, only while the listener runs). answerState runs on the worker and never
// touches the host.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "BridgeServer.h"
#include "tavrin/clock.h"

namespace EuroScopePlugIn {
class CPlugIn;
}

namespace tavrin {

struct FlightRecord {
  std::string cs, origin, dest, rules, type, route, remarks, etd;
  char wtc = '?', engine = '?', cap = '?';
  int32_t tas = 0, rfl = 0, cfl = 0, final = 0, hdg = 0;
  std::string sid, star, depRwy, arrRwy, squawk, squawkLive, ground, tracker;
  bool clearance = false, mine = false, pos = false;
  double lat = 0, lon = 0;
  int32_t alt = 0, gs = 0;
};

struct ProcedureEntry {
  std::string kind;  // "SID" or "STAR"
  std::string runway;
  std::string name;
};

struct RunwayEnd {
  std::string name;
  bool dep = false;
  bool arr = false;
};

struct ControllerEntry {
  std::string cs;
  std::string freq;  // "%.3f"
};

struct StateSnapshot {
  std::string apt;
  std::string me;
  int32_t connection = 0;
  bool readOnly = false;
  std::vector<FlightRecord> flights;
  std::vector<ProcedureEntry> procs;
  std::vector<RunwayEnd> runways;
  std::vector<ControllerEntry> controllers;
};

// Build window: a board that asked within this long keeps the snapshot being rebuilt.
constexpr int64_t kStateWindowNs = 10'000'000'000;

// A JSON string literal: quote and backslash escaped; bytes below 0x20, 0x7F and above, and
// "<" as \u00XX (lowercase hex).
std::string jsonString(std::string_view text);
void appendJsonString(std::string& out, std::string_view text);

// Exactly 4 characters, each A-Z or 0-9.
bool isAirportCode(std::string_view code);

// The document, by direct concatenation in the fixed member order.
std::string writeSnapshot(const StateSnapshot& snap, int32_t stamp,
                          const std::deque<CommandResult>& results);
// The same document as the whole answer to GET /state, written once and never copied after.
Answer writeSnapshotAnswer(const StateSnapshot& snap, int32_t stamp, const std::deque<CommandResult>& results);

// Host readers (EuroScope's thread).
StateSnapshot readSnapshot(EuroScopePlugIn::CPlugIn& host, const std::string& apt, bool readOnly);
// SIDs (type 7) then STARs (type 6) of the active sector file whose trimmed airport is apt.
std::vector<ProcedureEntry> readProcedures(EuroScopePlugIn::CPlugIn& host, std::string_view apt);

void buildSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, const std::string& apt,
                   bool readOnly);
void refreshSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, bool readOnly);
void refreshSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, bool readOnly,
                     int64_t nowNs);

}  // namespace tavrin
