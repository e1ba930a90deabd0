// The host as a plug-in sees it: handles, walks, setters, scratch pad orders, routes,
// aliases, faults and the control interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tavrin/sim/Host.h"

using namespace EuroScopePlugIn;
using tavrin::sim::Host;
using tavrin::sim::Json;

namespace {

// A plug-in that lets the test call the host's services and records callbacks.
class Probe : public CPlugIn {
 public:
  Probe() : CPlugIn(COMPATIBILITY_CODE, "Probe", "1", "t", "t") {}
  // Records the line before deciding, so a test can also see lines that were left to the host.
  // Only the exact text ".probe" is taken.
  bool OnCompileCommand(const char* line) override {
    lines.push_back(line);
    return std::string(line) == ".probe";
  }
  void OnTimer(int counter) override { timers.push_back(counter); }
  // The callsign is copied during the callback, while the flight can still be read; a handle kept
  // past the removal answers null.
  void OnFlightPlanDisconnect(CFlightPlan fp) override { gone.push_back(fp.GetCallsign()); }
  void OnAirportRunwayActivityChanged() override { ++runwayChanges; }
  // Plan updates and controller data updates go into one list, as "JZA789 plan" or "JZA789 1", so
  // their order relative to each other can be checked as well.
  void OnFlightPlanFlightPlanDataUpdate(CFlightPlan fp) override { updates.push_back(std::string(fp.GetCallsign()) + " plan"); }
  void OnFlightPlanControllerAssignedDataUpdate(CFlightPlan fp, int what) override {
    updates.push_back(std::string(fp.GetCallsign()) + " " + std::to_string(what));
  }
  std::vector<std::string> lines, gone, updates;
  std::vector<int> timers;
  int runwayChanges = 0;
};

// Makes null comparable: a null answer becomes "(null)" and so fails against an expected empty
// text, where building a std::string from it directly would be undefined.
std::string s(const char* text) { return text ? text : "(null)"; }

class HostTest : public ::testing::Test {
 protected:
  // Each test gets a fresh host with the scenario loaded, so changes made by one test do not reach
  // another. The plug-in is attached only once loading has succeeded.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.loadScenario(SIM_SCENARIO, error)) << error;
    probe = new Probe();
    host.attach(probe);
  }
  Host host;
  Probe* probe = nullptr;
};

TEST_F(HostTest, ScratchPadOrdersChangeStateAndTheRestoredTextStays) {
  struct Case {
    const char* order;
    // The clearance flag and ground state expected after the order has been given and the old text
    // put back.
    bool clearance;
    const char* ground;
  } cases[] = {
      {"CLEA", true, ""}, {"NOTC", false, ""}, {"ST-UP", false, "ST-UP"}, {"PUSH", false, "PUSH"},
      {"TAXI", false, "TAXI"}, {"DEPA", false, "DEPA"}, {"NSTS", false, ""}, {"just a note", false, ""},
  };
  for (const Case& c : cases) {
    // The rows share one flight, so its state is reset for each of them. Otherwise the clearance
    // given by "CLEA" would still be set in the "ST-UP" row, which expects none.
    auto& f = *host.find("JZA789");
    f.clearance = false;
    f.ground.clear();
    f.scratch = "RWY 36 PLS";
    CFlightPlan fp = probe->FlightPlanSelect("JZA789");
    CFlightPlanControllerAssignedData data = fp.GetControllerAssignedData();
    // A copy, since the scratch pad is overwritten before this text is needed again.
    std::string saved = s(data.GetScratchPadString());
    EXPECT_TRUE(data.SetScratchPadString(c.order)) << c.order;
    // Puts the old text back the way a plug-in does. The checks after it show that the effect of
    // the order outlives its text.
    data.SetScratchPadString(saved.c_str());
    EXPECT_EQ(fp.GetClearenceFlag(), c.clearance) << c.order;
    EXPECT_EQ(s(fp.GetGroundState()), c.ground) << c.order;
    EXPECT_EQ(s(data.GetScratchPadString()), "RWY 36 PLS") << c.order;
  }
  // An order left in place is what the controller would see.
  CFlightPlanControllerAssignedData data = probe->FlightPlanSelect("JZA789").GetControllerAssignedData();
  // With no restore the order text itself stays readable in the pad.
  data.SetScratchPadString("CLEA");
  EXPECT_EQ(s(data.GetScratchPadString()), "CLEA");
}

TEST_F(HostTest, AmendedRouteGivesProceduresAndRunwaysFromItsEnds) {
  struct Case {
    const char* callsign;
    // The WJA456 rows exercise the departure end and the ACA270 rows the arrival end. A name with
    // a runway, such as "KARIS3/36", gives both; "CYWG/18" gives a runway and no SID; a bare fix
    // such as "BEFAN" finds the STAR BEFAN5 on runway 36.
    const char* route;
    const char* sid;
    // The runway from the route where it names one, else one that suits the procedure. With no
    // route the departure falls back to 36.
    const char* depRwy;
    const char* star;
    const char* arrRwy;
  } cases[] = {
      {"WJA456", "KARIS3/36 KARIS DCT YQT", "KARIS3", "36", "", ""},
      {"WJA456", "CYWG/18 GRZLY DCT YQR", "", "18", "", ""},
      {"WJA456", "CYWG N0450F350 GRZLY5 GRZLY DCT YQR", "GRZLY5", "36", "", ""},
      {"WJA456", "KARIS DCT YQT", "KARIS3", "36", "", ""},    // first fix, active runway 36
      {"WJA456", "MUSIB1 MUSIB DCT YQT", "MUSIB1", "13", "", ""},  // not on 36: its own runway
      {"WJA456", "", "", "36", "", ""},
      {"ACA270", "YQT DCT AMBIL AMBIL5/18", "", "", "AMBIL5", "18"},
      {"ACA270", "YQT DCT AMBIL AMBIL5 CYWG", "", "", "AMBIL5", "36"},
      {"ACA270", "YQT DCT AMBIL CYWG/13", "", "", "", "13"},
      {"ACA270", "YQT DCT BEFAN", "", "", "BEFAN5", "36"},
  };
  for (const Case& c : cases) {
    // The same flight is amended row after row, so each row also checks that results of the
    // previous one are gone: after MUSIB1 on runway 13, the empty route must give no SID and
    // runway 36.
    CFlightPlan fp = probe->FlightPlanSelect(c.callsign);
    CFlightPlanData d = fp.GetFlightPlanData();
    // Kept as a copy to compare with after SetRoute, which may only prepare the change until
    // AmendFlightPlan is called.
    std::string before = s(d.GetRoute());
    ASSERT_TRUE(d.SetRoute(c.route));
    EXPECT_EQ(s(d.GetRoute()), before) << "the route changes only when amended";
    ASSERT_TRUE(d.AmendFlightPlan());
    EXPECT_EQ(s(d.GetRoute()), c.route);
    EXPECT_EQ(s(d.GetSidName()), c.sid) << c.route;
    EXPECT_EQ(s(d.GetDepartureRwy()), c.depRwy) << c.route;
    EXPECT_EQ(s(d.GetStarName()), c.star) << c.route;
    EXPECT_EQ(s(d.GetArrivalRwy()), c.arrRwy) << c.route;
  }
}

TEST_F(HostTest, ChangesAreToldOnTheNextTimerCallNotInsideTheSetter) {
  CFlightPlan fp = probe->FlightPlanSelect("JZA789");
  // Three kinds of change are made without a timer call between them, so any callback made from
  // inside a setter would already be in the list at the first check.
  fp.GetControllerAssignedData().SetSquawk("4712");
  fp.GetControllerAssignedData().SetScratchPadString("TAXI");
  fp.GetFlightPlanData().SetRoute("YWG3/31 YWG");
  fp.GetFlightPlanData().AmendFlightPlan();
  EXPECT_TRUE(probe->updates.empty());
  host.tick();
  // The updates arrive in the order of the changes: the squawk first and the amended plan last.
  // The whole list is compared, so an extra or repeated update fails too.
  EXPECT_EQ(probe->updates, (std::vector<std::string>{"JZA789 1", "JZA789 8", "JZA789 9", "JZA789 plan"}));
  // The same tick that delivers the updates also makes one ordinary timer call.
  EXPECT_EQ(probe->timers.size(), 1u);
}

TEST_F(HostTest, SettersAnswerFalseWhereTheHostRefuses) {
  CFlightPlanControllerAssignedData d = probe->FlightPlanSelect("JZA789").GetControllerAssignedData();
  // A squawk is four octal digits: "1238" has an 8, "12345" and "123" have the wrong length, and
  // "abcd" has no digits.
  for (const char* bad : {"", "1238", "12345", "123", "abcd"}) EXPECT_FALSE(d.SetSquawk(bad)) << bad;
  EXPECT_FALSE(d.SetSquawk(nullptr));
  // One past the upper limit; 360 itself is accepted below.
  EXPECT_FALSE(d.SetAssignedHeading(361));
  EXPECT_FALSE(d.SetClearedAltitude(-100));
  EXPECT_FALSE(d.SetScratchPadString(nullptr));
  EXPECT_TRUE(d.SetSquawk("4701"));
  EXPECT_EQ(s(d.GetSquawk()), "4701");
  EXPECT_TRUE(d.SetAssignedHeading(360));
  EXPECT_TRUE(d.SetClearedAltitude(7000));
  EXPECT_TRUE(d.SetFinalAltitude(24000));
  EXPECT_EQ(d.GetClearedAltitude(), 7000);
  EXPECT_EQ(d.GetFinalAltitude(), 24000);

  // From here on even valid values are refused. "4702" would pass the squawk check, so a false
  // answer comes from the fault setting.
  host.faults.refuseSetters = true;
  CFlightPlanData pd = probe->FlightPlanSelect("JZA789").GetFlightPlanData();
  EXPECT_FALSE(d.SetSquawk("4702"));
  EXPECT_FALSE(d.SetScratchPadString("CLEA"));
  EXPECT_FALSE(pd.SetRoute("KARIS3/36"));
  EXPECT_FALSE(pd.AmendFlightPlan());
  // A refused setter must also leave the state alone: the squawk is still the 4701 set earlier,
  // and the refused "CLEA" gives no clearance.
  EXPECT_EQ(s(d.GetSquawk()), "4701");
  EXPECT_FALSE(host.find("JZA789")->clearance);
}

TEST_F(HostTest, WalksEndWithInvalidHandlesAndStaleHandlesTurnInvalid) {
  std::vector<std::string> seen;
  // Declared outside the loop so that the handle that ended the walk can be examined after it.
  CFlightPlan fp = probe->FlightPlanSelectFirst();
  for (; fp.IsValid(); fp = probe->FlightPlanSelectNext(fp)) seen.push_back(fp.GetCallsign());
  EXPECT_FALSE(fp.IsValid());
  // The count shows that the walk neither skips nor repeats flights. It is an ASSERT because
  // front() below needs a vector that is not empty.
  ASSERT_EQ(seen.size(), host.flights.size());
  EXPECT_EQ(seen.front(), host.flights.front().callsign);

  int controllers = 0, atc = 0;
  for (CController c = probe->ControllerSelectFirst(); c.IsValid(); c = probe->ControllerSelectNext(c)) {
    ++controllers;
    // The bool adds 1 for a controller and 0 for an observer.
    atc += c.IsController();
  }
  EXPECT_EQ(controllers, 6);
  EXPECT_EQ(atc, 5);  // the observer is not a controller
  EXPECT_EQ(s(probe->ControllerMyself().GetCallsign()), "CYWG_TWR");
  EXPECT_DOUBLE_EQ(probe->ControllerMyself().GetPrimaryFrequency(), 118.3);
  // Stands for a session with no own controller, in which ControllerMyself has to give an invalid
  // handle.
  host.meValid = false;
  EXPECT_FALSE(probe->ControllerMyself().IsValid());

  // Taken before the flight is deleted, to show what becomes of a handle that a plug-in keeps.
  CFlightPlan held = probe->FlightPlanSelect("CGABC");
  ASSERT_TRUE(held.IsValid());
  auto [status, body] = host.control("DELETE", "/flights/CGABC", "");
  EXPECT_EQ(status, 200);
  // No tick lies between the request and this check, so the disconnect callback is made within the
  // control call itself.
  EXPECT_EQ(probe->gone, std::vector<std::string>{"CGABC"});
  EXPECT_FALSE(held.IsValid());
  // A stale handle answers null, and the data handle taken from it is invalid as well; neither
  // call fails.
  EXPECT_EQ(held.GetCallsign(), nullptr);
  EXPECT_FALSE(held.GetFlightPlanData().IsValid());
  EXPECT_FALSE(probe->FlightPlanSelect("CGABC").IsValid());

  // Flights without a radar target have a flight plan and no correlated target.
  EXPECT_FALSE(probe->FlightPlanSelect("ACA789").GetCorrelatedRadarTarget().IsValid());
  EXPECT_FALSE(probe->FlightPlanSelect("WJA700").GetCorrelatedRadarTarget().IsValid());
  CRadarTargetPositionData pos = probe->FlightPlanSelect("ACA123").GetCorrelatedRadarTarget().GetPosition();
  ASSERT_TRUE(pos.IsValid());
  // The tolerance of 0.05 degrees of latitude is about 3 nautical miles, so the check asks for the
  // right area and not an exact point.
  EXPECT_NEAR(pos.GetPosition().m_Latitude, 49.91, 0.05);
  EXPECT_EQ(pos.GetPressureAltitude(), 783);
}

TEST_F(HostTest, InjectedFaults) {
  // Selection by name now gives a valid handle for a different flight, so only comparing the
  // callsign reveals the swap.
  host.faults.selectOther = true;
  CFlightPlan other = probe->FlightPlanSelect("JZA789");
  ASSERT_TRUE(other.IsValid());
  EXPECT_NE(s(other.GetCallsign()), "JZA789");
  // Each fault is switched off before the next is set, so that its effect is seen alone.
  host.faults.selectOther = false;

  // The handles stay valid while their texts turn null, so a validity check alone does not protect
  // a caller that reads the text.
  host.faults.nullTexts = true;
  CFlightPlan fp = probe->FlightPlanSelect("JZA789");
  EXPECT_TRUE(fp.IsValid());
  EXPECT_EQ(fp.GetCallsign(), nullptr);
  EXPECT_EQ(fp.GetFlightPlanData().GetRoute(), nullptr);
  EXPECT_EQ(fp.GetControllerAssignedData().GetSquawk(), nullptr);
  EXPECT_EQ(probe->ControllerMyself().GetCallsign(), nullptr);
  host.faults.nullTexts = false;

  // Last in the test, since it makes the selections themselves throw. The check accepts an
  // exception of any type.
  host.faults.throwInHostCalls = true;
  EXPECT_ANY_THROW(probe->FlightPlanSelectFirst());
  EXPECT_ANY_THROW(probe->SectorFileElementSelectFirst(SECTOR_ELEMENT_RUNWAY));
}

TEST_F(HostTest, SectorFileRunwaysCarryActivityAndProceduresTheirAirport) {
  probe->SelectActiveSectorfile();
  std::vector<std::string> cywg;
  for (CSectorElement e = probe->SectorFileElementSelectFirst(SECTOR_ELEMENT_RUNWAY); e.IsValid();
       e = probe->SectorFileElementSelectNext(e, SECTOR_ELEMENT_RUNWAY)) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The airport name of a runway may have more text after the code.
    if (s(e.GetAirportName()).rfind("CYWG", 0) != 0) continue;
    // A runway element holds both of its ends, at index 0 and 1. An end gets "D" when active for
    // departures and "A" when active for arrivals.
    for (int i = 0; i < 2; ++i)
      cywg.push_back(s(e.GetRunwayName(i)) + (e.IsElementActive(true, i) ? "D" : "") + (e.IsElementActive(false, i) ? "A" : ""));
  }
  // Two runways give four ends, and only 36 is in use, for both departures and arrivals.
  EXPECT_EQ(cywg, (std::vector<std::string>{"13", "31", "18", "36DA"}));

  auto [status, body] = host.control("POST", "/runways", R"({"airport":"CYWG","runway":"18","arr":true})");
  EXPECT_EQ(status, 200) << body;
  // Counted straight after the request: the callback is made without waiting for a tick, and once
  // for the one change.
  EXPECT_EQ(probe->runwayChanges, 1);

  int sids = 0, stars = 0;
  bool karis = false;
  for (CSectorElement e = probe->SectorFileElementSelectFirst(SECTOR_ELEMENT_SID); e.IsValid();
       e = probe->SectorFileElementSelectNext(e, SECTOR_ELEMENT_SID))
    if (s(e.GetAirportName()) == "CYWG") {
      ++sids;
      // The |= keeps a match found earlier in the walk; a plain assignment would leave the result
      // of the last SID.
      karis |= s(e.GetName()) == "KARIS3" && s(e.GetRunwayName(0)) == "36";
    }
  for (CSectorElement e = probe->SectorFileElementSelectFirst(SECTOR_ELEMENT_STAR); e.IsValid();
       e = probe->SectorFileElementSelectNext(e, SECTOR_ELEMENT_STAR))
    if (s(e.GetAirportName()) == "CYWG") ++stars;
  EXPECT_TRUE(karis);
  EXPECT_EQ(sids, 13);       // one element per SID and runway
  EXPECT_EQ(stars, 5 * 4);   // five STARs on each of four runway ends

  // Two lines count, the SID and the STAR under [SIDSSTARS]. The malformed line, the one with the
  // three-letter airport and the SID under [FREETEXT] add nothing.
  int added = host.importEse("[SID]\nx\n[SIDSSTARS]\nSID:CYWG:31:VOGIG3:VOGIG\nSTAR:CYWG:18:AMBIL6:AMBIL\n"
                             "bad line\nSID:CYW:31:X1:Y\n[FREETEXT]\nSID:CYWG:36:NOPE1:Z\n");
  EXPECT_EQ(added, 2);
}

TEST_F(HostTest, PdcAliasExpandsForTheAselAircraft) {
  CFlightPlan fp = probe->FlightPlanSelect("JZA789");
  // The squawk and final altitude are set first because the alias takes $squawk and $alt from them
  // when the line is typed, not when it is added.
  fp.GetControllerAssignedData().SetSquawk("4711");
  fp.GetControllerAssignedData().SetFinalAltitude(16000);
  probe->SetASELAircraft(fp);
  probe->AddAlias(".pdc", ".msg $aircraft CLEARED $dep TO $arr SQUAWK $squawk $type $alt VIA $sid RWY $deprwy ROUTE $route $1");
  // typeLine names who took the line: "host" for an alias, "plugin" when OnCompileCommand returns
  // true, and an empty text when neither did.
  EXPECT_EQ(host.typeLine(".pdc"), "host");
  ASSERT_EQ(host.sentMessages.size(), 1u);
  EXPECT_EQ(host.sentMessages[0].first, "JZA789");
  // The SID and runway come from the flight's route, and $alt is the final altitude of 16000. $1
  // has no value to stand for and stays as written.
  EXPECT_EQ(host.sentMessages[0].second,
            "CLEARED CYWG TO CYXE SQUAWK 4711 DH8D 16000 VIA YWG3 RWY 13 ROUTE YWG3 YWG DCT YXE $1");
  EXPECT_EQ(probe->lines.back(), ".pdc") << "the plug-in sees the line first";

  // A later alias replaces the earlier; a line the plug-in takes never reaches the host.
  probe->AddAlias(".pdc", ".msg $aircraft $alt");
  EXPECT_EQ(host.aliases.size(), 1u);
  EXPECT_EQ(host.typeLine(".probe"), "plugin");
  EXPECT_EQ(host.typeLine(".unknown"), "");
  // Still the one message from ".pdc": the line taken by the plug-in and the unknown one sent
  // nothing.
  EXPECT_EQ(host.sentMessages.size(), 1u);
}

TEST_F(HostTest, ControlInterfaceChangesTheWorldAndRefusesBadValues) {
  // The rows run in order on one host and build on each other. TST1 is created by the first and
  // changed by the sixth, and LATE1 must be waiting before its name is refused, so rows cannot be
  // moved freely.
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    int status;
  } cases[] = {
      {"POST", "/flights", R"({"callsign":"TST1","origin":"CYWG","dest":"CYQR","route":"GRZLY5 GRZLY"})", 200},
      {"POST", "/flights", R"({"callsign":"TST1"})", 400},                 // taken
      {"POST", "/flights", R"({"origin":"CYWG"})", 400},                   // no callsign
      {"POST", "/flights/TST1", R"({"squawk":"1238"})", 400},
      {"POST", "/flights/TST1", R"({"ground":"FLY"})", 400},
      {"POST", "/flights/TST1", R"({"squawk":"4705","ground":"PUSH","lat":50.0,"lon":-97.0,"alt":900})", 200},
      {"POST", "/flights/NOPE", R"({"squawk":"4705"})", 404},
      {"POST", "/connection", R"({"type":7})", 400},
      {"POST", "/connection", R"({"type":6})", 200},
      {"POST", "/login", R"({"callsign":"CYWG_GND","frequency":121.9})", 200},
      {"POST", "/controllers", R"({"remove":"WPG_OBS"})", 200},
      {"POST", "/controllers", R"({"controllers":[{"callsign":"CYWG_DEL"},{"name":"no callsign"}]})", 400},
      {"POST", "/flights", R"({"callsign":"LATE1","origin":"CYWG","dest":"CYQR","appearAt":100})", 200},
      {"POST", "/flights", R"({"callsign":"LATE1","origin":"CYWG"})", 400},  // waiting, still taken
      {"POST", "/step", R"({"n":3})", 200},
      {"POST", "/step", R"({"n":-1})", 400},
      {"POST", "/console", R"({"line":".probe"})", 200},
      {"POST", "/faults", R"({"refuseSetters":true})", 200},
      {"POST", "/flights", "{not json", 400},
      {"GET", "/nothing", "", 404},
  };
  for (const Case& c : cases) {
    auto [status, body] = host.control(c.method, c.path, c.body);
    EXPECT_EQ(status, c.status) << c.method << " " << c.path << " " << c.body << " -> " << body;
  }
  auto& f = *host.find("TST1");
  EXPECT_EQ(f.squawk, "4705");
  EXPECT_EQ(f.ground, "PUSH");
  // Read from the route given when the flight was created, with no amendment by a plug-in.
  EXPECT_EQ(f.sid, "GRZLY5");
  EXPECT_NEAR(f.lat, 50.0, 0.01);  // moved there, then pushed back a little
  EXPECT_EQ(probe->GetConnectionType(), 6);
  EXPECT_EQ(s(probe->ControllerMyself().GetCallsign()), "CYWG_GND");
  // The scenario has six controllers and the observer was removed. The later list has one good
  // entry and one without a callsign, and the good one must not be applied on its own.
  EXPECT_EQ(host.controllers.size(), 5u) << "a refused list leaves the controllers as they were";
  EXPECT_EQ(host.find("LATE1"), nullptr) << "appears at its time, not before";
  // Three steps give three timer calls, counted from 0; the refused step of -1 adds none.
  EXPECT_EQ(probe->timers, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(host.faults.refuseSetters);

  Json state;
  std::string error;
  ASSERT_TRUE(Json::parse(host.control("GET", "/state", "").second, state, error)) << error;
  // The clock moves by one for each step.
  EXPECT_EQ(state["clock"].asInt(), 3);
  EXPECT_EQ(state["connection"].asInt(), 6);
  EXPECT_EQ(state["flights"].size(), host.flights.size());
  // 3 steps and 97 more bring the clock to 100, the time at which LATE1 is to appear.
  host.step(97);
  EXPECT_NE(host.find("LATE1"), nullptr);
}

TEST(Json, ParsesWritesAndRejects) {
  Json j;
  std::string error;
  ASSERT_TRUE(Json::parse(R"( {"a":[1,-2.5,true,null],"b":"x\"\u00e9\ud83d\ude00","c":{}} )", j, error)) << error;
  EXPECT_EQ(j["a"].items()[1].asNumber(), -2.5);
  EXPECT_EQ(j["b"].asString(), "x\"\xc3\xa9\xf0\x9f\x98\x80");
  // Written back without spaces, with members in their order and the characters as plain UTF-8.
  // Only the quote is escaped again.
  EXPECT_EQ(j.dump(), "{\"a\":[1,-2.5,true,null],\"b\":\"x\\\"\xc3\xa9\xf0\x9f\x98\x80\",\"c\":{}}");
  // These include a comma with no value after it, a missing colon, an unknown escape, text after
  // the end of the value and a raw line break inside a string.
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "01x", "\"\\x\"", "[1] 2", "\"a\nb\""})
    EXPECT_FALSE(Json::parse(bad, j, error)) << bad;
}

}  // namespace

namespace {

TEST(Scenario, SectorExtensionFileAddsProceduresTheRoutesUse) {
  std::string folder = ::testing::TempDir();
  {
    // Binary mode keeps the \r\n line ends as written, so the import has to cope with them.
    std::FILE* f = std::fopen((folder + "/sim-test.ese").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[SIDSSTARS]\r\nSID:CYQR:31:ODGOV1:ODGOV\r\nSTAR:CYQR:31:WOKIT2:WOKIT\r\n", f);
    std::fclose(f);
  }
  // The route names only fixes, and the one flight both leaves and reaches CYQR. Its SID and STAR
  // can therefore come only from the extension file, which is named relative to the folder passed
  // along with the text.
  const std::string world =
      R"({"airports":[{"icao":"CYQR","lat":50.43,"lon":-104.67,"runways":[{"ends":["13","31"]}],
          "depRunways":["31"],"arrRunways":["31"]}],"ese":"sim-test.ese",
          "flights":[{"callsign":"T1","origin":"CYQR","dest":"CYQR","route":"ODGOV DCT WOKIT"}]})";
  Host host;
  std::string error;
  ASSERT_TRUE(host.loadScenarioText(world, error, folder)) << error;
  const auto& f = *host.find("T1");
  // The first fix, ODGOV, leads to the SID and the last, WOKIT, to the STAR, both on the active
  // runway 31.
  EXPECT_EQ(f.sid, "ODGOV1");
  EXPECT_EQ(f.depRwy, "31");
  EXPECT_EQ(f.star, "WOKIT2");

  struct Bad {
    const char* text;
    // A part of the error text that must appear, so that a scenario refused for some other reason
    // does not pass.
    const char* says;
  } bad[] = {
      {R"({"ese":"missing.ese"})", "no SID or STAR lines"},
      {R"({"airports":[{"icao":"CYQ"}]})", "icao"},
      {R"({"airports":[{"icao":"CYQR","runways":[{"ends":["13"]}]}]})", "two ends"},
      {R"({"flights":[{"origin":"CYQR"}]})", "callsign"},
      {R"({"flights":[{"callsign":"T2","squawk":"9999"}]})", "squawk"},
      {R"({"flights":[{"callsign":"T2","wtc":"MM"}]})", "one character"},
      {R"([1,2])", "object"},
      {R"({"flights":[)", "offset"},
  };
  for (const Bad& b : bad) {
    // A new host for each text, so nothing loaded by an earlier row can affect the result.
    Host other;
    EXPECT_FALSE(other.loadScenarioText(b.text, error, folder)) << b.text;
    EXPECT_NE(error.find(b.says), std::string::npos) << b.text << " -> " << error;
  }
}

}  // namespace
