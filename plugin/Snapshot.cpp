// Writing the snapshot from the host, on EuroScope's thread.
#include "Snapshot.h"

#include <cstdio>

#include "HostCalls.h"
#include "JsonWriter.h"
#include "LockCheck.h"

namespace tavrin {

namespace ES = EuroScopePlugIn;

namespace {
std::string_view view(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// Sector file names: leading and trailing spaces removed (other bytes are kept).
std::string_view trimSpaces(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string formatFrequency(double mhz) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.3f", mhz);
  return n > 0 && n < static_cast<int>(sizeof buf) ? std::string(buf, static_cast<size_t>(n))
                                                   : std::string();
}

// Sector file element types.
constexpr int kRunwayElement = 4;
constexpr int kStarElement = 6;
constexpr int kSidElement = 7;

void readProcedureKind(ES::CPlugIn& host, std::string_view apt, int type, const char* kind,
                       std::vector<ProcedureEntry>& out) {
  HostRef e;
  for (bool valid = tavrin_element_first(&host, type, &e); valid;
       valid = tavrin_element_next(&host, &e, type, &e)) {
    if (trimSpaces(view(tavrin_element_text(&e, kElementAirport, 0))) != apt) continue;
    out.push_back({kind, std::string(trimSpaces(view(tavrin_element_text(&e, kElementRunway, 0)))),
                   std::string(trimSpaces(view(tavrin_element_text(&e, kElementName, 0))))});
  }
}

bool takesFlight(std::string_view apt, std::string_view origin, std::string_view dest) {
  return origin == apt || dest == apt || (apt == "CYWG" && origin == "CYAV");
}

// A host text is written the moment it is read: it may live only until the next host call.
void writeFlight(JsonWriter& out, const HostRef& fp, const HostRef& data, std::string_view origin,
                 std::string_view dest) {
  out.raw("{\"cs\":");
  out.string(tavrin_flight_text(&fp, kFlightCallsign));
  out.raw(",\"origin\":");
  out.string(origin);
  out.raw(",\"dest\":");
  out.string(dest);
  out.raw(",\"rules\":");
  out.string(tavrin_data_text(&data, kDataPlanType));
  out.raw(",\"type\":");
  out.string(tavrin_data_text(&data, kDataAircraftType));
  out.raw(",\"wtc\":");
  out.character(static_cast<char>(tavrin_data_number(&data, kDataWtc)));
  out.raw(",\"engine\":");
  out.character(static_cast<char>(tavrin_data_number(&data, kDataEngine)));
  out.raw(",\"cap\":");
  out.character(static_cast<char>(tavrin_data_number(&data, kDataCapabilities)));
  out.raw(",\"route\":");
  out.string(tavrin_data_text(&data, kDataRoute));
  out.raw(",\"remarks\":");
  out.string(tavrin_data_text(&data, kDataRemarks));
  out.raw(",\"etd\":");
  out.string(tavrin_data_text(&data, kDataEtd));
  out.raw(",\"tas\":");
  out.integer(tavrin_data_number(&data, kDataTas));
  out.raw(",\"rfl\":");
  out.integer(tavrin_data_number(&data, kDataFinalAltitude));

  HostRef assigned;
  tavrin_flight_assigned(&fp, &assigned);
  out.raw(",\"cfl\":");
  out.integer(tavrin_assigned_number(&assigned, kAssignedCleared));
  out.raw(",\"final\":");
  out.integer(tavrin_assigned_number(&assigned, kAssignedFinal));
  out.raw(",\"hdg\":");
  out.integer(tavrin_assigned_number(&assigned, kAssignedHeading));

  out.raw(",\"sid\":");
  out.string(tavrin_data_text(&data, kDataSid));
  out.raw(",\"star\":");
  out.string(tavrin_data_text(&data, kDataStar));
  out.raw(",\"depRwy\":");
  out.string(tavrin_data_text(&data, kDataDepartureRwy));
  out.raw(",\"arrRwy\":");
  out.string(tavrin_data_text(&data, kDataArrivalRwy));
  out.raw(",\"squawk\":");
  out.string(tavrin_assigned_text(&assigned, kAssignedSquawk));

  HostRadar radar{};
  bool pos = tavrin_flight_radar(&fp, &radar);
  out.raw(",\"squawkLive\":");
  out.string(pos ? radar.squawk : nullptr);
  out.raw(",\"ground\":");
  out.string(tavrin_flight_text(&fp, kFlightGroundState));
  out.raw(",\"tracker\":");
  out.string(tavrin_flight_text(&fp, kFlightTracker));
  out.raw(",\"clearance\":");
  out.boolean(tavrin_flight_number(&fp, kFlightClearance) != 0);
  out.raw(",\"mine\":");
  out.boolean(tavrin_flight_number(&fp, kFlightMine) != 0);
  out.raw(",\"pos\":");
  out.boolean(pos);
  out.raw(",\"lat\":");
  out.coordinate(pos ? radar.lat : 0);
  out.raw(",\"lon\":");
  out.coordinate(pos ? radar.lon : 0);
  out.raw(",\"alt\":");
  out.integer(pos ? radar.alt : 0);
  out.raw(",\"gs\":");
  out.integer(pos ? radar.gs : 0);
  out.raw('}');
}

void writeFlights(ES::CPlugIn& host, std::string_view apt, JsonWriter& out) {
  // Kept across flights, so copying the two texts allocates nothing after the first.
  std::string origin, dest;
  bool first = true;
  HostRef fp;
  for (bool valid = tavrin_flight_first(&host, &fp); valid; valid = tavrin_flight_next(&host, &fp, &fp)) {
    HostRef data;
    tavrin_flight_data(&fp, &data);
    origin.assign(view(tavrin_data_text(&data, kDataOrigin)));
    dest.assign(view(tavrin_data_text(&data, kDataDestination)));
    if (!takesFlight(apt, origin, dest)) continue;
    if (!first) out.raw(',');
    first = false;
    writeFlight(out, fp, data, origin, dest);
  }
}

void writeRunways(ES::CPlugIn& host, std::string_view apt, JsonWriter& out) {
  const int type = kRunwayElement;
  bool first = true;
  HostRef e;
  for (bool valid = tavrin_element_first(&host, type, &e); valid;
       valid = tavrin_element_next(&host, &e, type, &e)) {
    std::string_view airport = trimSpaces(view(tavrin_element_text(&e, kElementAirport, 0)));
    if (airport.size() < 4 || airport.substr(0, 4) != apt) continue;
    for (int end = 0; end < 2; ++end) {
      std::string_view name = trimSpaces(view(tavrin_element_text(&e, kElementRunway, end)));
      if (name.empty()) continue;
      if (!first) out.raw(',');
      first = false;
      out.raw("{\"name\":");
      out.string(name);
      out.raw(",\"dep\":");
      out.boolean(tavrin_element_active(&e, true, end));
      out.raw(",\"arr\":");
      out.boolean(tavrin_element_active(&e, false, end));
      out.raw('}');
    }
  }
}

void writeControllers(ES::CPlugIn& host, JsonWriter& out) {
  bool first = true;
  HostRef c;
  for (bool valid = tavrin_controller_first(&host, &c); valid; valid = tavrin_controller_next(&host, &c, &c)) {
    if (!tavrin_controller_is_controller(&c)) continue;
    if (!first) out.raw(',');
    first = false;
    out.raw("{\"cs\":");
    out.string(tavrin_controller_callsign(&c));
    out.raw(",\"freq\":");
    out.string(formatFrequency(tavrin_controller_frequency(&c)));
    out.raw('}');
  }
}

void writeResults(const std::deque<CommandResult>& results, JsonWriter& out) {
  bool first = true;
  for (const CommandResult& r : results) {
    if (!first) out.raw(',');
    first = false;
    out.raw("{\"id\":");
    out.integer(r.id);
    out.raw(",\"ok\":");
    out.boolean(r.ok);
    out.raw(",\"cs\":");
    out.string(r.cs);
    out.raw(",\"field\":");
    out.string(r.field);
    out.raw(",\"msg\":");
    out.string(r.msg);
    out.raw('}');
  }
}
}  // namespace

std::vector<ProcedureEntry> readProcedures(ES::CPlugIn& host, std::string_view apt) {
  std::vector<ProcedureEntry> out;
  checkUnlocked("host");
  tavrin_select_active_sectorfile(&host);
  readProcedureKind(host, apt, kSidElement, "SID", out);
  readProcedureKind(host, apt, kStarElement, "STAR", out);
  return out;
}

void buildSnapshot(ES::CPlugIn& host, BridgeServer& server, const std::string& apt, bool readOnly) {
  // The stamp is taken only when the answer is stored, so a host that fails keeps it.
  int32_t stamp = 0;
  size_t lastBytes = 0;
  std::deque<CommandResult> results;  // only this thread changes them
  {
    std::lock_guard<BridgeLock> hold(server.lock);
    stamp = server.lastStamp + 1;
    results = server.results;
    lastBytes = server.snapshotAnswer.text().size();
  }
  checkUnlocked("host");
  // Room for the last document and a little more, so the buffer seldom grows.
  JsonWriter out(lastBytes + lastBytes / 8 + 4096);
  out.raw("{\"v\":1,\"stamp\":");
  out.integer(stamp);
  out.raw(",\"apt\":");
  out.string(apt);
  out.raw(",\"me\":");
  HostRef myself;
  out.string(tavrin_controller_myself(&host, &myself) ? tavrin_controller_callsign(&myself) : nullptr);
  out.raw(",\"connection\":");
  out.integer(tavrin_connection_type(&host));
  out.raw(",\"readOnly\":");
  out.boolean(readOnly);
  out.raw(",\"flights\":[");
  writeFlights(host, apt, out);
  out.raw("],\"procs\":[");
  bool first = true;
  for (const ProcedureEntry& p : readProcedures(host, apt)) {
    if (!first) out.raw(',');
    first = false;
    out.raw('[');
    out.string(p.kind);
    out.raw(',');
    out.string(p.runway);
    out.raw(',');
    out.string(p.name);
    out.raw(']');
  }
  out.raw("],\"runways\":[");
  tavrin_select_active_sectorfile(&host);
  writeRunways(host, apt, out);
  out.raw("],\"controllers\":[");
  writeControllers(host, out);
  out.raw("],\"results\":[");
  writeResults(results, out);
  out.raw("]}");
  Answer answer = std::move(out).answer();

  std::lock_guard<BridgeLock> hold(server.lock);
  server.lastStamp = stamp;
  server.snapshotAnswer = std::move(answer);
  server.snapshotApt = apt;
}

void refreshSnapshot(ES::CPlugIn& host, BridgeServer& server, bool readOnly) {
  refreshSnapshot(host, server, readOnly, steadyNowNs());
}

void refreshSnapshot(ES::CPlugIn& host, BridgeServer& server, bool readOnly, int64_t nowNs) {
  std::string apt;
  {
    std::lock_guard<BridgeLock> hold(server.lock);
    if (!server.stateWanted || nowNs - server.lastStateRequest > kStateWindowNs) return;
    apt = server.requestedApt;
  }
  buildSnapshot(host, server, apt, readOnly);
}

}  // namespace tavrin
