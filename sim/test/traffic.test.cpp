// Traffic of the CYWG scenario, as the plug-in reads it through the interface.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tavrin/sim/Host.h"

using namespace EuroScopePlugIn;
using tavrin::sim::Host;

namespace {

class Reader : public CPlugIn {
 public:
  Reader() : CPlugIn(COMPATIBILITY_CODE, "Reader", "1", "t", "t") {}
};

struct Seen {
  std::string ground, squawk, live;
  bool clearance = false, radar = false;
  double lat = 0, lon = 0;
  int alt = 0, gs = 0;
};

Seen read(Reader& r, const char* cs) {
  Seen s;
  CFlightPlan fp = r.FlightPlanSelect(cs);
  if (!fp.IsValid()) return s;
  s.ground = fp.GetGroundState();
  s.clearance = fp.GetClearenceFlag();
  s.squawk = fp.GetControllerAssignedData().GetSquawk();
  CRadarTarget rt = fp.GetCorrelatedRadarTarget();
  if (rt.IsValid() && rt.GetPosition().IsValid()) {
    CRadarTargetPositionData p = rt.GetPosition();
    s.radar = true;
    s.lat = p.GetPosition().m_Latitude;
    s.lon = p.GetPosition().m_Longitude;
    s.alt = p.GetPressureAltitude();
    s.gs = p.GetReportedGS();
    s.live = p.GetSquawk();
  }
  return s;
}

class Traffic : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.loadScenario(SIM_SCENARIO, error)) << error;
    reader = new Reader();
    host.attach(reader);
  }
  Host host;
  Reader* reader = nullptr;
};

// ACA123's scripted clearance and ground states take it from the stand to the climb.
TEST_F(Traffic, DepartureGoesFromStandToAirborneThroughItsGroundStates) {
  Seen start = read(*reader, "ACA123");
  ASSERT_TRUE(start.radar);
  EXPECT_EQ(start.ground, "");
  EXPECT_FALSE(start.clearance);
  EXPECT_EQ(start.gs, 0);
  EXPECT_EQ(start.alt, 783);
  EXPECT_EQ(start.live, "2000");

  std::map<std::string, int> maxGs;
  std::string lastGround;
  std::vector<std::string> grounds;
  Seen prev = start;
  int airborneAt = 0;
  bool climbing = true;
  for (int t = 1; t <= 900; ++t) {
    host.tick();
    Seen s = read(*reader, "ACA123");
    ASSERT_TRUE(s.radar) << t;
    if (s.ground != lastGround) grounds.push_back(lastGround = s.ground);
    maxGs[s.ground] = std::max(maxGs[s.ground], s.gs);
    if (s.ground != "DEPA") {
      EXPECT_EQ(s.alt, 783) << "on the ground at " << t;
    }
    if (airborneAt == 0 && s.alt > 783) airborneAt = t;
    if (airborneAt && s.alt < prev.alt) climbing = false;
    prev = s;
  }
  EXPECT_EQ(grounds, (std::vector<std::string>{"ST-UP", "PUSH", "TAXI", "DEPA"}));
  EXPECT_EQ(maxGs["ST-UP"], 0);
  EXPECT_GT(maxGs["PUSH"], 0);
  EXPECT_LE(maxGs["PUSH"], 5);
  EXPECT_GT(maxGs["TAXI"], 5);
  EXPECT_LT(maxGs["TAXI"], 30);
  EXPECT_GE(maxGs["DEPA"], 200);
  EXPECT_GT(airborneAt, 640);
  EXPECT_TRUE(climbing);
  EXPECT_GT(prev.alt, 8000);
  EXPECT_TRUE(prev.clearance);
  EXPECT_EQ(prev.squawk, "4702");
  EXPECT_EQ(prev.live, "4702") << "the pilot dialled the assigned code";
  EXPECT_GT(prev.lat, start.lat + 0.1) << "runway 36 and away to the north-east";
}

// Departures move only on their ground state: one left alone stays at its stand.
TEST_F(Traffic, DepartureWaitsForItsGroundState) {
  Seen start = read(*reader, "JZA789");
  host.step(300);
  Seen later = read(*reader, "JZA789");
  EXPECT_EQ(later.gs, 0);
  EXPECT_DOUBLE_EQ(later.lat, start.lat);
  host.find("JZA789")->ground = "TAXI";
  host.step(20);
  later = read(*reader, "JZA789");
  EXPECT_GT(later.gs, 5);
  EXPECT_LT(later.gs, 30);
  EXPECT_NE(later.lat, start.lat);
}

TEST_F(Traffic, ArrivalFliesFrom150NmToTheRunwayLandsAndVacates) {
  auto* apt = host.airport("CYWG");
  ASSERT_NE(apt, nullptr);
  Seen s = read(*reader, "ACA270");
  double first = tavrin::sim::distanceNm(s.lat, s.lon, apt->lat, apt->lon);
  EXPECT_NEAR(first, 150, 3);
  double lastDist = first;
  int lastAlt = s.alt, landedAt = 0;
  bool gone = false;
  for (int t = 1; t <= 3600 && !gone; ++t) {
    host.tick();
    s = read(*reader, "ACA270");
    if (!s.radar) {
      gone = true;
      break;
    }
    double d = tavrin::sim::distanceNm(s.lat, s.lon, apt->lat, apt->lon);
    if (!landedAt) {
      EXPECT_LE(d, lastDist + 1e-9) << t;
      EXPECT_LE(s.alt, lastAlt) << t;
      EXPECT_GE(s.gs, 130) << t;
      EXPECT_LE(s.gs, 300) << t;
      if (d < 10) {
        EXPECT_LT(s.alt, 783 + 10 * 318 + 50) << "on the glide path at " << t;
      }
      if (s.alt == 783) landedAt = t;
    } else {
      EXPECT_EQ(s.alt, 783);
      EXPECT_LT(d, 2.0);
    }
    lastDist = d;
    lastAlt = s.alt;
  }
  EXPECT_GT(landedAt, 20 * 60) << "150 NM take a good half hour";
  EXPECT_LT(landedAt, 50 * 60);
  EXPECT_TRUE(gone) << "it leaves the world some minutes after vacating";
}

TEST_F(Traffic, PrefiledVfrAndLateFlights) {
  EXPECT_FALSE(read(*reader, "WJA700").radar);
  EXPECT_FALSE(reader->FlightPlanSelect("POE301").IsValid()) << "appears later";
  host.step(600);
  Seen s = read(*reader, "WJA700");
  EXPECT_TRUE(s.radar) << "the prefiled flight connected";
  EXPECT_EQ(s.gs, 0);
  EXPECT_FALSE(read(*reader, "ACA789").radar);
  EXPECT_EQ(read(*reader, "CGABC").live, "1200");
  EXPECT_EQ(std::string(reader->FlightPlanSelect("CGABC").GetFlightPlanData().GetPlanType()), "V");
  host.step(300);
  EXPECT_TRUE(reader->FlightPlanSelect("POE301").IsValid());
  EXPECT_EQ(std::string(reader->FlightPlanSelect("CFXYZ").GetFlightPlanData().GetOrigin()), "CYAV");
}

// Half an hour of the scenario keeps a board busy: every ten minutes new flights come up and
// arrivals land.
TEST_F(Traffic, ScenarioKeepsTrafficComingForHalfAnHour) {
  std::set<std::string> known;
  for (CFlightPlan fp = reader->FlightPlanSelectFirst(); fp.IsValid(); fp = reader->FlightPlanSelectNext(fp))
    known.insert(fp.GetCallsign());
  std::map<int, int> appeared, landed;  // ten-minute window -> count
  for (int t = 1; t <= 1800; ++t) {
    host.tick();
    int window = (t - 1) / 600;
    for (CFlightPlan fp = reader->FlightPlanSelectFirst(); fp.IsValid(); fp = reader->FlightPlanSelectNext(fp))
      if (known.insert(fp.GetCallsign()).second) ++appeared[window];
    for (const auto& f : host.flights)
      if (f.phase == tavrin::sim::Phase::LandingRoll && f.phaseTime == 1) ++landed[window];
  }
  for (int window : {0, 1, 2}) EXPECT_GT(appeared[window], 0) << "minutes " << window * 10 << " to " << window * 10 + 10;
  for (int window : {1, 2}) EXPECT_GT(landed[window], 0) << "minutes " << window * 10 << " to " << window * 10 + 10;
}

}  // namespace
