// Reading the snapshot from the host, on EuroScope's thread.
#include "Snapshot.h"

#include <EuroScopePlugIn.h>

#include <cstdio>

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

void readProcedureKind(ES::CPlugIn& host, std::string_view apt, int type, const char* kind,
                       std::vector<ProcedureEntry>& out) {
  for (ES::CSectorElement e = host.SectorFileElementSelectFirst(type); e.IsValid();
       e = host.SectorFileElementSelectNext(e, type)) {
    if (trimSpaces(view(e.GetAirportName())) != apt) continue;
    out.push_back({kind, std::string(trimSpaces(view(e.GetRunwayName(0)))), std::string(trimSpaces(view(e.GetName())))});
  }
}

void readRunways(ES::CPlugIn& host, std::string_view apt, std::vector<RunwayEnd>& out) {
  const int type = ES::SECTOR_ELEMENT_RUNWAY;
  for (ES::CSectorElement e = host.SectorFileElementSelectFirst(type); e.IsValid();
       e = host.SectorFileElementSelectNext(e, type)) {
    std::string_view airport = trimSpaces(view(e.GetAirportName()));
    if (airport.size() < 4 || airport.substr(0, 4) != apt) continue;
    for (int end = 0; end < 2; ++end) {
      std::string_view name = trimSpaces(view(e.GetRunwayName(end)));
      if (name.empty()) continue;
      out.push_back({std::string(name), e.IsElementActive(true, end), e.IsElementActive(false, end)});
    }
  }
}

bool takesFlight(std::string_view apt, std::string_view origin, std::string_view dest) {
  return origin == apt || dest == apt || (apt == "CYWG" && origin == "CYAV");
}

void readFlight(const ES::CFlightPlan& fp, const ES::CFlightPlanData& data, FlightRecord& f) {
  f.cs = text(fp.GetCallsign());
  f.rules = text(data.GetPlanType());
  f.type = text(data.GetAircraftFPType());
  f.wtc = data.GetAircraftWtc();
  f.engine = data.GetEngineType();
  f.cap = data.GetCapibilities();
  f.route = text(data.GetRoute());
  f.remarks = text(data.GetRemarks());
  f.etd = text(data.GetEstimatedDepartureTime());
  f.tas = data.GetTrueAirspeed();
  f.rfl = data.GetFinalAltitude();
  f.sid = text(data.GetSidName());
  f.star = text(data.GetStarName());
  f.depRwy = text(data.GetDepartureRwy());
  f.arrRwy = text(data.GetArrivalRwy());

  ES::CFlightPlanControllerAssignedData assigned = fp.GetControllerAssignedData();
  f.squawk = text(assigned.GetSquawk());
  f.cfl = assigned.GetClearedAltitude();
  f.final = assigned.GetFinalAltitude();
  f.hdg = assigned.GetAssignedHeading();

  f.ground = text(fp.GetGroundState());
  f.clearance = fp.GetClearenceFlag();
  f.tracker = text(fp.GetTrackingControllerCallsign());
  f.mine = fp.GetTrackingControllerIsMe();

  ES::CRadarTarget target = fp.GetCorrelatedRadarTarget();
  if (target.IsValid()) {
    ES::CRadarTargetPositionData position = target.GetPosition();
    if (position.IsValid()) {
      ES::CPosition where = position.GetPosition();
      f.pos = true;
      f.lat = where.m_Latitude;
      f.lon = where.m_Longitude;
      f.alt = position.GetPressureAltitude();
      f.gs = position.GetReportedGS();
      f.squawkLive = text(position.GetSquawk());
    }
  }
}
}  // namespace

std::vector<ProcedureEntry> readProcedures(ES::CPlugIn& host, std::string_view apt) {
  std::vector<ProcedureEntry> out;
  checkUnlocked("host");
  host.SelectActiveSectorfile();
  readProcedureKind(host, apt, ES::SECTOR_ELEMENT_SID, "SID", out);
  readProcedureKind(host, apt, ES::SECTOR_ELEMENT_STAR, "STAR", out);
  return out;
}

StateSnapshot readSnapshot(ES::CPlugIn& host, const std::string& apt, bool readOnly) {
  checkUnlocked("host");
  StateSnapshot snap;
  snap.apt = apt;
  snap.readOnly = readOnly;
  snap.connection = host.GetConnectionType();

  ES::CController myself = host.ControllerMyself();
  if (myself.IsValid()) snap.me = text(myself.GetCallsign());

  for (ES::CController c = host.ControllerSelectFirst(); c.IsValid(); c = host.ControllerSelectNext(c)) {
    if (!c.IsController()) continue;
    snap.controllers.push_back({text(c.GetCallsign()), formatFrequency(c.GetPrimaryFrequency())});
  }

  snap.procs = readProcedures(host, apt);
  host.SelectActiveSectorfile();
  readRunways(host, apt, snap.runways);

  for (ES::CFlightPlan fp = host.FlightPlanSelectFirst(); fp.IsValid(); fp = host.FlightPlanSelectNext(fp)) {
    ES::CFlightPlanData data = fp.GetFlightPlanData();
    // Copied at once: a host text may live only until the next call.
    std::string origin = text(data.GetOrigin());
    std::string dest = text(data.GetDestination());
    if (!takesFlight(apt, origin, dest)) continue;
    FlightRecord& f = snap.flights.emplace_back();
    f.origin = std::move(origin);
    f.dest = std::move(dest);
    readFlight(fp, data, f);
  }
  return snap;
}

void buildSnapshot(ES::CPlugIn& host, BridgeServer& server, const std::string& apt, bool readOnly) {
  StateSnapshot snap = readSnapshot(host, apt, readOnly);
  std::lock_guard<BridgeLock> hold(server.lock);
  int32_t stamp = ++server.lastStamp;
  server.snapshotJson = writeSnapshot(snap, stamp, server.results);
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
