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
#include <string>
#include <string_view>
#include <vector>

#include "BridgeServer.h"
#include "tavrin/clock.h"

namespace EuroScopePlugIn {
class CPlugIn;
}

namespace tavrin {

struct ProcedureEntry {
  std::string kind;  // "SID" or "STAR"
  std::string runway;
  std::string name;
};

// Build window: a board that asked within this long keeps the snapshot being rebuilt.
constexpr int64_t kStateWindowNs = 10'000'000'000;

// A JSON string literal: quote and backslash escaped; bytes below 0x20, 0x7F and above, and
// "<" as \u00XX (lowercase hex).
std::string jsonString(std::string_view text);

// Exactly 4 characters, each A-Z or 0-9.
bool isAirportCode(std::string_view code);

// Host readers (EuroScope's thread).
// SIDs (type 7) then STARs (type 6) of the active sector file whose trimmed airport is apt.
std::vector<ProcedureEntry> readProcedures(EuroScopePlugIn::CPlugIn& host, std::string_view apt);

// Walks the host once and writes the document as it goes, each flight straight from the
// host's texts, outside the lock; then stores the answer under it.
void buildSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, const std::string& apt,
                   bool readOnly);
void refreshSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, bool readOnly);
void refreshSnapshot(EuroScopePlugIn::CPlugIn& host, BridgeServer& server, bool readOnly,
                     int64_t nowNs);

}  // namespace tavrin
