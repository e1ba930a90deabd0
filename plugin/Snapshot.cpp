// Reading the snapshot from the host, on EuroScope's thread.
#include "Snapshot.h"

#include <cstdio>

#include "HostCalls.h"
#include "LockCheck.h"

namespace tavrin {

namespace ES = EuroScopePlugIn;

namespace {
std::string text(const char* s) { return s ? std::string(s) : std::string(); }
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

void readRunways(ES::CPlugIn& host, std::string_view apt, std::vector<RunwayEnd>& out) {
  const int type = kRunwayElement;
  HostRef e;
  for (bool valid = tavrin_element_first(&host, type, &e); valid;
       valid = tavrin_element_next(&host, &e, type, &e)) {
    std::string_view airport = trimSpaces(view(tavrin_element_text(&e, kElementAirport, 0)));
    if (airport.size() < 4 || airport.substr(0, 4) != apt) continue;
    for (int end = 0; end < 2; ++end) {
      std::string_view name = trimSpaces(view(tavrin_element_text(&e, kElementRunway, end)));
      if (name.empty()) continue;
      out.push_back({std::string(name), tavrin_element_active(&e, true, end), tavrin_element_active(&e, false, end)});
    }
  }
}

bool takesFlight(std::string_view apt, std::string_view origin, std::string_view dest) {
  return origin == apt || dest == apt || (apt == "CYWG" && origin == "CYAV");
}

void readFlight(const HostRef& fp, const HostRef& data, FlightRecord& f) {
  f.cs = text(tavrin_flight_text(&fp, kFlightCallsign));
  f.rules = text(tavrin_data_text(&data, kDataPlanType));
  f.type = text(tavrin_data_text(&data, kDataAircraftType));
  f.wtc = static_cast<char>(tavrin_data_number(&data, kDataWtc));
  f.engine = static_cast<char>(tavrin_data_number(&data, kDataEngine));
  f.cap = static_cast<char>(tavrin_data_number(&data, kDataCapabilities));
  f.route = text(tavrin_data_text(&data, kDataRoute));
  f.remarks = text(tavrin_data_text(&data, kDataRemarks));
  f.etd = text(tavrin_data_text(&data, kDataEtd));
  f.tas = tavrin_data_number(&data, kDataTas);
  f.rfl = tavrin_data_number(&data, kDataFinalAltitude);
  f.sid = text(tavrin_data_text(&data, kDataSid));
  f.star = text(tavrin_data_text(&data, kDataStar));
  f.depRwy = text(tavrin_data_text(&data, kDataDepartureRwy));
  f.arrRwy = text(tavrin_data_text(&data, kDataArrivalRwy));

  HostRef assigned;
  tavrin_flight_assigned(&fp, &assigned);
  f.squawk = text(tavrin_assigned_text(&assigned, kAssignedSquawk));
  f.cfl = tavrin_assigned_number(&assigned, kAssignedCleared);
  f.final = tavrin_assigned_number(&assigned, kAssignedFinal);
  f.hdg = tavrin_assigned_number(&assigned, kAssignedHeading);

  f.ground = text(tavrin_flight_text(&fp, kFlightGroundState));
  f.clearance = tavrin_flight_number(&fp, kFlightClearance) != 0;
  f.tracker = text(tavrin_flight_text(&fp, kFlightTracker));
  f.mine = tavrin_flight_number(&fp, kFlightMine) != 0;

  HostRadar radar;
  if (tavrin_flight_radar(&fp, &radar)) {
    f.pos = true;
    f.lat = radar.lat;
    f.lon = radar.lon;
    f.alt = radar.alt;
    f.gs = radar.gs;
    f.squawkLive = text(radar.squawk);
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

StateSnapshot readSnapshot(ES::CPlugIn& host, const std::string& apt, bool readOnly) {
  checkUnlocked("host");
  StateSnapshot snap;
  snap.apt = apt;
  snap.readOnly = readOnly;
  snap.connection = tavrin_connection_type(&host);

  HostRef myself;
  if (tavrin_controller_myself(&host, &myself)) snap.me = text(tavrin_controller_callsign(&myself));

  HostRef c;
  for (bool valid = tavrin_controller_first(&host, &c); valid; valid = tavrin_controller_next(&host, &c, &c)) {
    if (!tavrin_controller_is_controller(&c)) continue;
    snap.controllers.push_back({text(tavrin_controller_callsign(&c)), formatFrequency(tavrin_controller_frequency(&c))});
  }

  snap.procs = readProcedures(host, apt);
  tavrin_select_active_sectorfile(&host);
  readRunways(host, apt, snap.runways);

  // Reserved from the last walk's count, so the records are not moved as the vector grows.
  static size_t lastCount = 0;  // EuroScope's thread only
  snap.flights.reserve(lastCount);
  HostRef fp;
  for (bool valid = tavrin_flight_first(&host, &fp); valid; valid = tavrin_flight_next(&host, &fp, &fp)) {
    HostRef data;
    tavrin_flight_data(&fp, &data);
    // Copied at once: a host text may live only until the next call.
    std::string origin = text(tavrin_data_text(&data, kDataOrigin));
    std::string dest = text(tavrin_data_text(&data, kDataDestination));
    if (!takesFlight(apt, origin, dest)) continue;
    FlightRecord& f = snap.flights.emplace_back();
    f.origin = std::move(origin);
    f.dest = std::move(dest);
    readFlight(fp, data, f);
  }
  lastCount = snap.flights.size();
  return snap;
}

void buildSnapshot(ES::CPlugIn& host, BridgeServer& server, const std::string& apt, bool readOnly) {
  StateSnapshot snap = readSnapshot(host, apt, readOnly);
  int32_t stamp = 0;
  std::deque<CommandResult> results;
  {
    std::lock_guard<BridgeLock> hold(server.lock);
    stamp = ++server.lastStamp;
    results = server.results;
  }
  // Written outside the lock, so the worker answers the previous snapshot meanwhile.
  Answer answer = writeSnapshotAnswer(snap, stamp, results);
  std::lock_guard<BridgeLock> hold(server.lock);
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
