// The benchmarks' airport: CYWG in the simulator's host with a given number of flights, half
// departures and half arrivals, 90 % with a radar target, every remark holding a quote and "<".
#pragma once
#include <EuroScopePlugIn.h>

#include <string>

#include "tavrin/sim/Host.h"

namespace benchworld {

namespace ES = EuroScopePlugIn;
namespace sim = tavrin::sim;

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

}  // namespace benchworld
