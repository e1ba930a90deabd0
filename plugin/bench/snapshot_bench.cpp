// Building the snapshot on EuroScope's thread for 100, 1000 and 3000 flights at CYWG, with
// the simulator as the host; beside it the same host calls alone, the host's own share.
#include <benchmark/benchmark.h>

#include <EuroScopePlugIn.h>

#include <cstring>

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

// A host call's answer kept from the optimiser; with kReadTexts a text's bytes are also read
// to its end, as anything that uses the text must.
template <bool kReadTexts, class T>
void touch(T value) {
  benchmark::DoNotOptimize(value);
}
template <bool kReadTexts>
void touch(const char* text) {
  if (kReadTexts && text) benchmark::DoNotOptimize(std::strlen(text));
  benchmark::DoNotOptimize(text);
}

template <bool kReadTexts>
void hostCalls(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  ES::CPlugIn& host = *world.plugIn;
  for (auto _ : state) {
    touch<kReadTexts>(host.GetConnectionType());
    ES::CController me = host.ControllerMyself();
    if (me.IsValid()) touch<kReadTexts>(me.GetCallsign());
    for (ES::CController c = host.ControllerSelectFirst(); c.IsValid(); c = host.ControllerSelectNext(c)) {
      touch<kReadTexts>(c.IsController());
      touch<kReadTexts>(c.GetCallsign());
      touch<kReadTexts>(c.GetPrimaryFrequency());
    }
    for (int type : {ES::SECTOR_ELEMENT_SID, ES::SECTOR_ELEMENT_STAR, ES::SECTOR_ELEMENT_RUNWAY}) {
      host.SelectActiveSectorfile();
      for (ES::CSectorElement e = host.SectorFileElementSelectFirst(type); e.IsValid();
           e = host.SectorFileElementSelectNext(e, type)) {
        touch<kReadTexts>(e.GetAirportName());
        touch<kReadTexts>(e.GetRunwayName(0));
        if (type == ES::SECTOR_ELEMENT_RUNWAY) {
          touch<kReadTexts>(e.GetRunwayName(1));
          for (int end = 0; end < 2; ++end) {
            touch<kReadTexts>(e.IsElementActive(true, end));
            touch<kReadTexts>(e.IsElementActive(false, end));
          }
        } else {
          touch<kReadTexts>(e.GetName());
        }
      }
    }
    for (ES::CFlightPlan fp = host.FlightPlanSelectFirst(); fp.IsValid(); fp = host.FlightPlanSelectNext(fp)) {
      ES::CFlightPlanData d = fp.GetFlightPlanData();
      touch<kReadTexts>(d.GetOrigin());
      touch<kReadTexts>(d.GetDestination());
      touch<kReadTexts>(fp.GetCallsign());
      touch<kReadTexts>(d.GetPlanType());
      touch<kReadTexts>(d.GetAircraftFPType());
      touch<kReadTexts>(d.GetAircraftWtc());
      touch<kReadTexts>(d.GetEngineType());
      touch<kReadTexts>(d.GetCapibilities());
      touch<kReadTexts>(d.GetRoute());
      touch<kReadTexts>(d.GetRemarks());
      touch<kReadTexts>(d.GetEstimatedDepartureTime());
      touch<kReadTexts>(d.GetTrueAirspeed());
      touch<kReadTexts>(d.GetFinalAltitude());
      touch<kReadTexts>(d.GetSidName());
      touch<kReadTexts>(d.GetStarName());
      touch<kReadTexts>(d.GetDepartureRwy());
      touch<kReadTexts>(d.GetArrivalRwy());
      ES::CFlightPlanControllerAssignedData a = fp.GetControllerAssignedData();
      touch<kReadTexts>(a.GetSquawk());
      touch<kReadTexts>(a.GetClearedAltitude());
      touch<kReadTexts>(a.GetFinalAltitude());
      touch<kReadTexts>(a.GetAssignedHeading());
      touch<kReadTexts>(fp.GetGroundState());
      touch<kReadTexts>(fp.GetClearenceFlag());
      touch<kReadTexts>(fp.GetTrackingControllerCallsign());
      touch<kReadTexts>(fp.GetTrackingControllerIsMe());
      ES::CRadarTarget t = fp.GetCorrelatedRadarTarget();
      if (t.IsValid()) {
        ES::CRadarTargetPositionData p = t.GetPosition();
        if (p.IsValid()) {
          touch<kReadTexts>(p.GetPosition());
          touch<kReadTexts>(p.GetPressureAltitude());
          touch<kReadTexts>(p.GetReportedGS());
          touch<kReadTexts>(p.GetSquawk());
        }
      }
    }
  }
}
// The same host calls as a snapshot build makes, with nothing copied or written: what the
// host itself costs, to be taken off BM_BuildSnapshot for the plug-in's own share.
void BM_HostCallsOnly(benchmark::State& state) { hostCalls<false>(state); }
BENCHMARK(BM_HostCallsOnly)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The same, each text also read to its end: the least a reader of the host's answers pays,
// its bytes being the host's memory (the part of the plug-in's share no writer can avoid).
void BM_HostCallsReadingTexts(benchmark::State& state) { hostCalls<true>(state); }
BENCHMARK(BM_HostCallsReadingTexts)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
