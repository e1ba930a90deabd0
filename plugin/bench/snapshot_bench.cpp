// Building the snapshot on EuroScope's thread for 100, 1000 and 3000 flights at CYWG, with
// the simulator as the host; and the document writer alone over the same records.
#include <benchmark/benchmark.h>

#include <EuroScopePlugIn.h>

#include <memory>

#include "Snapshot.h"
#include "tavrin/sim/Host.h"

namespace ES = EuroScopePlugIn;
using namespace tavrin;

namespace {

class BarePlugIn : public ES::CPlugIn {
 public:
  BarePlugIn() : CPlugIn(ES::COMPATIBILITY_CODE, "Tavrin", "2.5.3", "Tavrin", "Tavrin") {}
};

struct World {
  sim::Host host;
  ES::CPlugIn* plugIn = nullptr;
  explicit World(int flights) {
    plugIn = new BarePlugIn;
    host.attach(plugIn);
    sim::Airport wg;
    wg.icao = "CYWG";
    wg.name = "Winnipeg";
    wg.runways.resize(2);
    wg.runways[0].ends[0] = {"18", 49.92, -97.23, 180, false, true};
    wg.runways[0].ends[1] = {"36", 49.89, -97.23, 360, true, false};
    wg.runways[1].ends[0] = {"13", 49.92, -97.26, 130, false, false};
    wg.runways[1].ends[1] = {"31", 49.90, -97.22, 310, false, false};
    host.airports = {wg};
    const char* sids[] = {"KARIS3", "PODRA2", "GRIDS4", "WAKEE1"};
    const char* stars[] = {"AMBIL5", "BOXUM4", "LOKSU2"};
    for (const char* s : sids) {
      host.procedures.push_back({ES::SECTOR_ELEMENT_SID, "CYWG", "36", s});
      host.procedures.push_back({ES::SECTOR_ELEMENT_SID, "CYWG", "18", s});
    }
    for (const char* s : stars) host.procedures.push_back({ES::SECTOR_ELEMENT_STAR, "CYWG", "18", s});
    for (int i = 0; i < 6; ++i) {
      sim::Controller c;
      c.callsign = "CYWG_" + std::to_string(i) + "_TWR";
      c.frequency = 118.3 + i * 0.025;
      host.controllers.push_back(c);
    }
    for (int i = 0; i < flights; ++i) {
      sim::Flight f;
      f.id = i + 1;
      f.callsign = "ACA" + std::to_string(100 + i);
      bool dep = i % 2 == 0;
      f.origin = dep ? "CYWG" : "CYYZ";
      f.dest = dep ? "CYYZ" : "CYWG";
      f.acType = "B738";
      f.route = dep ? "KARIS3/36 KARIS DCT YQT J500 VBI DCT BOXUM DCT DUTYZ DCT LINNG2"
                    : "DUTYZ DCT YQT DCT AMBIL AMBIL5/18";
      f.remarks = "PBN/A1B1C1D1L1O1S2 DOF/261218 REG/CFABC EET/CZWG0012 RMK/TCAS \"SIMBRIEF\" </x>";
      f.etd = "1830";
      f.tas = 450;
      f.rfl = 37000;
      f.squawk = "2341";
      f.cfl = 7000;
      f.hdg = 270;
      f.ground = dep ? "TAXI" : "";
      f.tracker = "CYWG_TWR";
      f.hasTarget = i % 10 != 0;
      f.lat = 49.9 + i * 0.0001;
      f.lon = -97.2 - i * 0.0001;
      f.alt = 783 + i;
      f.gs = 14;
      f.phase = dep ? sim::Phase::Stand : sim::Phase::Inbound;
      host.flights.push_back(f);
      host.deriveFromRoute(host.flights.back());
    }
  }
  ~World() { host.unload(); }
};

void BM_BuildSnapshot(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  BridgeServer server;
  for (auto _ : state) {
    buildSnapshot(*world.plugIn, server, "CYWG", false);
    benchmark::DoNotOptimize(server.snapshotAnswer.text().data());
  }
  state.counters["bytes"] = static_cast<double>(server.snapshotAnswer.text().size());
}
BENCHMARK(BM_BuildSnapshot)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_WriteSnapshot(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  StateSnapshot snap = readSnapshot(*world.plugIn, "CYWG", false);
  std::deque<CommandResult> results(20, CommandResult{7, true, "ACA123", "squawk", ""});
  size_t bytes = 0;
  for (auto _ : state) {
    std::string doc = writeSnapshot(snap, 1, results);
    bytes = doc.size();
    benchmark::DoNotOptimize(doc.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteSnapshot)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The same host calls as a snapshot build makes, with nothing copied or written: what the
// host itself costs, to be taken off BM_BuildSnapshot for the plug-in's own share.
void BM_HostCallsOnly(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  ES::CPlugIn& host = *world.plugIn;
  for (auto _ : state) {
    benchmark::DoNotOptimize(host.GetConnectionType());
    ES::CController me = host.ControllerMyself();
    if (me.IsValid()) benchmark::DoNotOptimize(me.GetCallsign());
    for (ES::CController c = host.ControllerSelectFirst(); c.IsValid(); c = host.ControllerSelectNext(c)) {
      benchmark::DoNotOptimize(c.IsController());
      benchmark::DoNotOptimize(c.GetCallsign());
      benchmark::DoNotOptimize(c.GetPrimaryFrequency());
    }
    for (int type : {ES::SECTOR_ELEMENT_SID, ES::SECTOR_ELEMENT_STAR, ES::SECTOR_ELEMENT_RUNWAY}) {
      host.SelectActiveSectorfile();
      for (ES::CSectorElement e = host.SectorFileElementSelectFirst(type); e.IsValid();
           e = host.SectorFileElementSelectNext(e, type)) {
        benchmark::DoNotOptimize(e.GetAirportName());
        benchmark::DoNotOptimize(e.GetRunwayName(0));
        if (type == ES::SECTOR_ELEMENT_RUNWAY) {
          benchmark::DoNotOptimize(e.GetRunwayName(1));
          for (int end = 0; end < 2; ++end) {
            benchmark::DoNotOptimize(e.IsElementActive(true, end));
            benchmark::DoNotOptimize(e.IsElementActive(false, end));
          }
        } else {
          benchmark::DoNotOptimize(e.GetName());
        }
      }
    }
    for (ES::CFlightPlan fp = host.FlightPlanSelectFirst(); fp.IsValid(); fp = host.FlightPlanSelectNext(fp)) {
      ES::CFlightPlanData d = fp.GetFlightPlanData();
      benchmark::DoNotOptimize(d.GetOrigin());
      benchmark::DoNotOptimize(d.GetDestination());
      benchmark::DoNotOptimize(fp.GetCallsign());
      benchmark::DoNotOptimize(d.GetPlanType());
      benchmark::DoNotOptimize(d.GetAircraftFPType());
      benchmark::DoNotOptimize(d.GetAircraftWtc());
      benchmark::DoNotOptimize(d.GetEngineType());
      benchmark::DoNotOptimize(d.GetCapibilities());
      benchmark::DoNotOptimize(d.GetRoute());
      benchmark::DoNotOptimize(d.GetRemarks());
      benchmark::DoNotOptimize(d.GetEstimatedDepartureTime());
      benchmark::DoNotOptimize(d.GetTrueAirspeed());
      benchmark::DoNotOptimize(d.GetFinalAltitude());
      benchmark::DoNotOptimize(d.GetSidName());
      benchmark::DoNotOptimize(d.GetStarName());
      benchmark::DoNotOptimize(d.GetDepartureRwy());
      benchmark::DoNotOptimize(d.GetArrivalRwy());
      ES::CFlightPlanControllerAssignedData a = fp.GetControllerAssignedData();
      benchmark::DoNotOptimize(a.GetSquawk());
      benchmark::DoNotOptimize(a.GetClearedAltitude());
      benchmark::DoNotOptimize(a.GetFinalAltitude());
      benchmark::DoNotOptimize(a.GetAssignedHeading());
      benchmark::DoNotOptimize(fp.GetGroundState());
      benchmark::DoNotOptimize(fp.GetClearenceFlag());
      benchmark::DoNotOptimize(fp.GetTrackingControllerCallsign());
      benchmark::DoNotOptimize(fp.GetTrackingControllerIsMe());
      ES::CRadarTarget t = fp.GetCorrelatedRadarTarget();
      if (t.IsValid()) {
        ES::CRadarTargetPositionData p = t.GetPosition();
        if (p.IsValid()) {
          benchmark::DoNotOptimize(p.GetPosition());
          benchmark::DoNotOptimize(p.GetPressureAltitude());
          benchmark::DoNotOptimize(p.GetReportedGS());
          benchmark::DoNotOptimize(p.GetSquawk());
        }
      }
    }
  }
}
BENCHMARK(BM_HostCallsOnly)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
