// Building the snapshot on EuroScope's thread for 100, 1000 and 3000 flights at CYWG, with
// the simulator as the host; beside it the same host calls alone, the host's own share.
#include <benchmark/benchmark.h>

#include <EuroScopePlugIn.h>

#include "BenchWorld.h"
#include "Snapshot.h"

namespace ES = EuroScopePlugIn;
using namespace tavrin;
using benchworld::World;

namespace {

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
