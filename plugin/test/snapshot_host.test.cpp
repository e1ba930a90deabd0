#include <algorithm>
#include <limits>

#include "SimFixture.h"
#include "Snapshot.h"

using namespace tavrin;
using datatest::flight;
namespace sim = tavrin::sim;
namespace ES = EuroScopePlugIn;

namespace {

class Snapshot : public datatest::SimTest {
 protected:
  void refresh() { refreshSnapshot(*plugIn, server, false); }
  std::vector<std::string> callsigns(const jsontest::Value& doc) {
    std::vector<std::string> out;
    for (const jsontest::Value& f : doc["flights"].items) out.push_back(f["cs"].str);
    return out;
  }
};

TEST_F(Snapshot, EmptyAirportIsTheFixedDocument) {
  host.meValid = false;
  host.connection = ES::CONNECTION_TYPE_NO;
  server.lastStamp = 6;
  buildSnapshot(*plugIn, server, "CYAV", false);
  EXPECT_EQ(jsontest::bodyOf(server.snapshotAnswer),
            "{\"v\":1,\"stamp\":7,\"apt\":\"CYAV\",\"me\":\"\",\"connection\":0,\"readOnly\":false,"
            "\"flights\":[],\"procs\":[],\"runways\":[],\"controllers\":[],\"results\":[]}");
}

sim::Flight hostileFlight() {
  sim::Flight f = flight("ACA123", "CYWG", "CYYZ");
  f.planType = "I";
  f.acType = "A320";
  f.route = "KARIS3/36 KARIS DCT YQT";
  f.remarks = "PBN/A1 \"quoted\" back\\slash\nnext line </script><b>caf\xe9";
  f.etd = "1830";
  f.wtc = 'M';
  f.engine = 'J';
  f.cap = '?';
  f.tas = 450;
  f.rfl = 35000;
  f.cfl = -1;
  f.finalAlt = 35000;
  f.hdg = 270;
  f.squawk = "2341";
  f.ground = "ST-UP";
  f.tracker = "CYWG_TWR";
  f.clearance = true;
  f.hasTarget = true;
  f.lat = 49.9100001;
  f.lon = -97.2399;
  f.alt = 783;
  f.gs = 12;
  return f;
}

TEST_F(Snapshot, FullDocumentParsesWithEveryMemberInOrder) {
  host.me.callsign = "CYWG_GND";
  host.connection = ES::CONNECTION_TYPE_SWEATBOX;
  sim::Controller twr;
  twr.callsign = "CYWG_TWR";
  twr.frequency = 118.3;
  host.controllers = {twr};
  sim::Airport wg;
  wg.icao = "CYWG";
  wg.runways.resize(1);
  wg.runways[0].ends[0] = {"18", 0, 0, 180, false, true};
  wg.runways[0].ends[1] = {"36", 0, 0, 360, true, false};
  host.airports = {wg};
  host.procedures = {{ES::SECTOR_ELEMENT_SID, "CYWG", "36", "KARIS3"}, {ES::SECTOR_ELEMENT_STAR, "CYWG", "18", "AMBIL5"}};
  addFlight(hostileFlight());
  host.deriveFromRoute(hostFlight("ACA123"));
  sim::Flight blank = flight("WJA9", "CYWG", "CYXE");  // what the host gives without a target or values
  blank.planType = "";
  blank.wtc = '?';
  blank.hasTarget = false;
  addFlight(blank);
  server.results = {{4, true, "ACA123", "squawk", ""}, {5, false, "WJA9", "route", "plugin is read-only"}};
  server.lastStamp = 11;

  buildSnapshot(*plugIn, server, "CYWG", true);
  std::string doc = jsontest::bodyOf(server.snapshotAnswer);
  EXPECT_EQ(doc.find('<'), std::string::npos);
  EXPECT_EQ(doc.find('\n'), std::string::npos);

  jsontest::Value v = jsontest::parse(doc);
  EXPECT_EQ(v.keys(), (std::vector<std::string>{"v", "stamp", "apt", "me", "connection", "readOnly",
                                                "flights", "procs", "runways", "controllers",
                                                "results"}));
  EXPECT_EQ(v["stamp"].numText, "12");
  EXPECT_EQ(v["me"].str, "CYWG_GND");
  EXPECT_EQ(v["connection"].numText, "6");
  EXPECT_TRUE(v["readOnly"].b);

  const std::vector<std::string> flightKeys = {
      "cs",   "origin", "dest",   "rules",  "type",   "wtc",        "engine", "cap",
      "route", "remarks", "etd",  "tas",    "rfl",    "cfl",        "final",  "hdg",
      "sid",  "star",   "depRwy", "arrRwy", "squawk", "squawkLive", "ground", "tracker",
      "clearance", "mine", "pos", "lat",    "lon",    "alt",        "gs"};
  ASSERT_EQ(v["flights"].items.size(), 2u);
  const jsontest::Value& f = v["flights"][0];
  EXPECT_EQ(f.keys(), flightKeys);
  EXPECT_EQ(f["remarks"].str, "PBN/A1 \"quoted\" back\\slash\nnext line </script><b>caf\xc3\xa9");
  EXPECT_EQ(f["wtc"].str, "M");
  EXPECT_EQ(f["engine"].str, "J");
  EXPECT_EQ(f["cap"].str, "");
  EXPECT_EQ(f["cfl"].numText, "-1");
  EXPECT_EQ(f["lat"].numText, "49.910000");
  EXPECT_EQ(f["lon"].numText, "-97.239900");
  EXPECT_TRUE(f["clearance"].b);
  EXPECT_TRUE(f["pos"].b);
  EXPECT_EQ(f["gs"].numText, "12");

  const jsontest::Value& empty = v["flights"][1];
  EXPECT_EQ(empty.keys(), flightKeys);
  EXPECT_EQ(empty["rules"].str, "");
  EXPECT_EQ(empty["wtc"].str, "");
  EXPECT_EQ(empty["squawkLive"].str, "");
  EXPECT_FALSE(empty["pos"].b);
  EXPECT_EQ(empty["lat"].numText, "0.000000");
  EXPECT_EQ(empty["lon"].numText, "0.000000");
  EXPECT_EQ(empty["alt"].numText, "0");

  ASSERT_EQ(v["procs"].items.size(), 2u);
  EXPECT_EQ(v["procs"][1][0].str, "STAR");
  EXPECT_EQ(v["procs"][1][1].str, "18");
  EXPECT_EQ(v["procs"][1][2].str, "AMBIL5");
  EXPECT_EQ(v["runways"][1].keys(), (std::vector<std::string>{"name", "dep", "arr"}));
  EXPECT_TRUE(v["runways"][1]["dep"].b);
  EXPECT_FALSE(v["runways"][1]["arr"].b);
  EXPECT_EQ(v["controllers"][0]["freq"].str, "118.300");
  ASSERT_EQ(v["results"].items.size(), 2u);
  EXPECT_EQ(v["results"][1].keys(), (std::vector<std::string>{"id", "ok", "cs", "field", "msg"}));
  EXPECT_EQ(v["results"][0]["id"].numText, "4");
  EXPECT_EQ(v["results"][1]["msg"].str, "plugin is read-only");
}

TEST_F(Snapshot, OddValues) {
  struct Case {
    char wtc;
    double lat;
    const char* wtcOut;
    const char* latOut;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {'\0', nan, "", "0.000000"},      {' ', inf, "", "0.000000"},
      {'?', -inf, "", "0.000000"},      {'H', 2e12, "H", "0.000000"},
      {'"', -1e12, "\"", "-1000000000000.000000"}, {'<', -0.0000004, "<", "-0.000000"},
      {'L', 1e-7, "L", "0.000000"},     {'J', 90.0, "J", "90.000000"},
  };
  for (const Case& c : cases) {
    host.flights.clear();
    sim::Flight f = flight("ACA1", "CYWG", "CYYZ");
    f.wtc = c.wtc;
    f.hasTarget = true;
    f.lat = c.lat;
    addFlight(f);
    buildSnapshot(*plugIn, server, "CYWG", false);
    std::string doc = jsontest::bodyOf(server.snapshotAnswer);
    EXPECT_EQ(doc.find('<'), std::string::npos);
    jsontest::Value v = jsontest::parse(doc);
    EXPECT_EQ(v["flights"][0]["wtc"].str, c.wtcOut) << int(c.wtc);
    EXPECT_EQ(v["flights"][0]["lat"].numText, c.latOut) << c.lat;
  }
}

TEST_F(Snapshot, PendingUntilTheNextTimerCallThenStampedDocuments) {
  EXPECT_EQ(jsontest::bodyOf(server.answerState("apt=CYWG")), "{\"v\":1,\"pending\":true}");
  refresh();
  jsontest::Value first = ask("CYWG");
  EXPECT_EQ(first["stamp"].numText, "1");
  EXPECT_EQ(first["apt"].str, "CYWG");
  refresh();
  EXPECT_EQ(ask("CYWG")["stamp"].numText, "2");

  // Another airport: pending at once, its own snapshot from the next timer call on.
  EXPECT_EQ(jsontest::bodyOf(server.answerState("apt=CYXE")), "{\"v\":1,\"pending\":true}");
  EXPECT_EQ(jsontest::bodyOf(server.answerState("apt=CYXE")), "{\"v\":1,\"pending\":true}");
  refresh();
  jsontest::Value other = ask("CYXE");
  EXPECT_EQ(other["apt"].str, "CYXE");
  EXPECT_EQ(other["stamp"].numText, "3");
}

TEST_F(Snapshot, TwoBoardsAskingAlternatelyGetPendingUnlessTheLatestIsTheirs) {
  // Board A asks CYWG, board B asks CYXE, then a timer call builds for the last asker.
  struct Step {
    const char* asks;
    bool timerAfter;
    bool pending;
    const char* apt;
  };
  const Step steps[] = {
      {"CYWG", false, true, ""},    {"CYXE", true, true, ""},   // built: CYXE
      {"CYWG", false, true, ""},    {"CYXE", false, false, "CYXE"},
      {"CYWG", true, true, ""},     // built: CYWG
      {"CYWG", false, false, "CYWG"}, {"CYXE", false, true, ""},
  };
  for (const Step& s : steps) {
    jsontest::Value v = ask(s.asks);
    if (s.pending) {
      EXPECT_TRUE(v["pending"].b) << s.asks;
    } else {
      EXPECT_EQ(v["apt"].str, s.apt) << s.asks;
    }
    if (s.timerAfter) refresh();
  }
}

TEST_F(Snapshot, BuildsOnlyWithinTenSecondsOfTheLastQuestionAndKeepsTheLast) {
  refreshSnapshot(*plugIn, server, false, steadyNowNs());
  EXPECT_EQ(server.lastStamp, 0) << "nothing asked yet, nothing built";

  server.answerState("apt=CYWG");
  int64_t asked = server.lastStateRequest;
  refreshSnapshot(*plugIn, server, false, asked + kStateWindowNs);
  EXPECT_EQ(server.lastStamp, 1);
  refreshSnapshot(*plugIn, server, false, asked + kStateWindowNs + 1);
  refreshSnapshot(*plugIn, server, false, asked + 3600 * kStateWindowNs);
  EXPECT_EQ(server.lastStamp, 1);
  // The stale snapshot is still the answer for its airport, and asking again revives building.
  jsontest::Value kept = ask("CYWG");
  EXPECT_EQ(kept["stamp"].numText, "1");
  refresh();
  EXPECT_EQ(ask("CYWG")["stamp"].numText, "2");
}

TEST_F(Snapshot, FlightsOfTheAirportWithTheStAndrewsRule) {
  addFlight(flight("AVDEP", "CYAV", "CYXE"));
  addFlight(flight("PGAV", "CYPG", "CYAV"));
  addFlight(flight("WGDEP", "CYWG", "CYYZ"));
  addFlight(flight("WGARR", "CYQT", "CYWG"));
  addFlight(flight("OTHER", "CYYZ", "CYVR"));
  addFlight(flight("LOWER", "cyav", "cywg"));
  struct Case {
    const char* apt;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"CYWG", {"AVDEP", "WGDEP", "WGARR"}},
      {"CYAV", {"AVDEP", "PGAV"}},
      {"CYXE", {"AVDEP"}},
      {"CYPG", {"PGAV"}},
      {"CYYZ", {"WGDEP", "OTHER"}},
      {"CYQD", {}},
  };
  for (const Case& c : cases) {
    buildSnapshot(*plugIn, server, c.apt, false);
    EXPECT_EQ(callsigns(jsontest::parse(jsontest::bodyOf(server.snapshotAnswer))), c.expected) << c.apt;
  }
}

// A flight of another airport is written as far as its destination and then taken back, here
// after long texts made the buffer grow on the way: only the airport's flights remain, whole.
TEST_F(Snapshot, FlightsOfOtherAirportsLeaveNothingEvenWhenTheBufferGrewForThem) {
  const std::string longText(20000, '<');
  struct Case {
    const char* cs;
    const char* origin;
    std::string dest;
  };
  const Case cases[] = {
      {"AFAR", "CYYZ", "CYVR"},  {"WGDEP", "CYWG", "CYYZ"}, {"BFAR", "CYVR", "CYW" + longText},
      {"WGARR", "CYYZ", "CYWG"}, {"CFAR", "CYWG ", "CYWGG"}, {"DFAR", "\"CYWG", "CYWG\\"},
  };
  for (const Case& c : cases) {
    sim::Flight f = flight(c.cs, c.origin, c.dest);
    if (c.cs[0] != 'W') f.callsign += longText;
    addFlight(f);
  }
  buildSnapshot(*plugIn, server, "CYWG", false);
  jsontest::Value doc = jsontest::parse(jsontest::bodyOf(server.snapshotAnswer));
  EXPECT_EQ(callsigns(doc), (std::vector<std::string>{"WGDEP", "WGARR"}));
  EXPECT_LT(jsontest::bodyOf(server.snapshotAnswer).size(), 4096u);
}

TEST_F(Snapshot, FlightRecordFromTheHost) {
  sim::Flight f = flight("ACA123", "CYWG", "CYYZ");
  f.planType = "I";
  f.acType = "B738";
  f.wtc = 'M';
  f.engine = 'J';
  f.cap = '?';
  f.route = "KARIS3/36 KARIS DCT YQT";
  f.remarks = "say \"hi\" \\ next\nline </script><img src=x>";
  f.etd = "1830";
  f.tas = 450;
  f.rfl = 37000;
  f.squawk = "2341";
  f.cfl = 7000;
  f.finalAlt = 35000;
  f.hdg = 270;
  f.ground = "TAXI";
  f.clearance = true;
  f.tracker = "CYWG_GND";
  f.hasTarget = true;
  f.lat = 49.9097;
  f.lon = -97.2399;
  f.alt = 783;
  f.gs = 14;
  f.liveSquawk = "1200";
  addFlight(f);
  sim::Flight noTarget = flight("WJA9", "CYWG", "CYXE");
  noTarget.hasTarget = false;
  noTarget.wtc = '?';
  noTarget.squawk = "";
  addFlight(noTarget);
  host.deriveFromRoute(hostFlight("ACA123"));

  buildSnapshot(*plugIn, server, "CYWG", false);
  EXPECT_EQ(jsontest::bodyOf(server.snapshotAnswer).find('<'), std::string::npos);
  jsontest::Value doc = jsontest::parse(jsontest::bodyOf(server.snapshotAnswer));
  ASSERT_EQ(doc["flights"].items.size(), 2u);
  const jsontest::Value& a = doc["flights"][0];
  EXPECT_EQ(a["cs"].str, "ACA123");
  EXPECT_EQ(a["origin"].str, "CYWG");
  EXPECT_EQ(a["dest"].str, "CYYZ");
  EXPECT_EQ(a["rules"].str, "I");
  EXPECT_EQ(a["type"].str, "B738");
  EXPECT_EQ(a["wtc"].str, "M");
  EXPECT_EQ(a["engine"].str, "J");
  EXPECT_EQ(a["cap"].str, "");
  EXPECT_EQ(a["route"].str, "KARIS3/36 KARIS DCT YQT");
  EXPECT_EQ(a["remarks"].str, "say \"hi\" \\ next\nline </script><img src=x>");
  EXPECT_EQ(a["etd"].str, "1830");
  EXPECT_EQ(a["tas"].numText, "450");
  EXPECT_EQ(a["rfl"].numText, "37000");
  EXPECT_EQ(a["cfl"].numText, "7000");
  EXPECT_EQ(a["final"].numText, "35000");
  EXPECT_EQ(a["hdg"].numText, "270");
  EXPECT_EQ(a["sid"].str, "KARIS3");
  EXPECT_EQ(a["depRwy"].str, "36");
  EXPECT_EQ(a["squawk"].str, "2341");
  EXPECT_EQ(a["squawkLive"].str, "1200");
  EXPECT_EQ(a["ground"].str, "TAXI");
  EXPECT_EQ(a["tracker"].str, "CYWG_GND");
  EXPECT_TRUE(a["clearance"].b);
  EXPECT_TRUE(a["pos"].b);
  EXPECT_EQ(a["lat"].numText, "49.909700");
  EXPECT_EQ(a["lon"].numText, "-97.239900");
  EXPECT_EQ(a["alt"].numText, "783");
  EXPECT_EQ(a["gs"].numText, "14");

  const jsontest::Value& b = doc["flights"][1];
  EXPECT_EQ(b["wtc"].str, "");
  EXPECT_FALSE(b["pos"].b);
  EXPECT_EQ(b["squawkLive"].str, "");
  EXPECT_EQ(b["lat"].numText, "0.000000");
  EXPECT_EQ(b["lon"].numText, "0.000000");
  EXPECT_EQ(b["alt"].numText, "0");
  EXPECT_EQ(b["gs"].numText, "0");
}

TEST_F(Snapshot, ProceduresAndRunwaysFromTheActiveSectorFile) {
  sim::Airport wg;
  wg.icao = "CYWG";
  wg.name = "Winnipeg";
  wg.runways.resize(2);
  wg.runways[0].ends[0] = {"18", 0, 0, 180, false, true};
  wg.runways[0].ends[1] = {"36", 0, 0, 360, true, false};
  wg.runways[1].ends[0] = {"13", 0, 0, 130, false, false};
  wg.runways[1].ends[1] = {"", 0, 0, 310, true, true};  // an end without a name is left out
  sim::Airport shortName;
  shortName.icao = "CYW";
  shortName.runways.resize(1);
  shortName.runways[0].ends[0] = {"09", 0, 0, 90, true, true};
  shortName.runways[0].ends[1] = {"27", 0, 0, 270, true, true};
  sim::Airport xe;
  xe.icao = "CYXE";
  xe.runways.resize(1);
  xe.runways[0].ends[0] = {"09", 0, 0, 90, true, true};
  xe.runways[0].ends[1] = {"27", 0, 0, 270, false, false};
  host.airports = {shortName, wg, xe};
  host.procedures = {
      {ES::SECTOR_ELEMENT_STAR, "CYWG", "18", "AMBIL5"},
      {ES::SECTOR_ELEMENT_SID, " CYWG ", " 36 ", " KARIS3 "},
      {ES::SECTOR_ELEMENT_SID, "CYXE", "09", "SASK1"},
      {ES::SECTOR_ELEMENT_SID, "CYWG X", "36", "NOTHIS1"},
      {ES::SECTOR_ELEMENT_SID, "CYWG\t", "36", "NOTHIS2"},  // only spaces are trimmed
      {ES::SECTOR_ELEMENT_SID, "CYWG", "18", "\tGRIDS4"},
      {ES::SECTOR_ELEMENT_STAR, "CYWG", "36", "BOXUM4"},
      {ES::SECTOR_ELEMENT_SID, "CYWG", "18", "PODRA2"},
  };

  buildSnapshot(*plugIn, server, "CYWG", false);
  jsontest::Value doc = jsontest::parse(jsontest::bodyOf(server.snapshotAnswer));
  std::vector<std::string> procs;
  for (const jsontest::Value& p : doc["procs"].items)
    procs.push_back(p[0].str + " " + p[1].str + " " + p[2].str);
  EXPECT_EQ(procs, (std::vector<std::string>{"SID 36 KARIS3", "SID 18 \tGRIDS4", "SID 18 PODRA2", "STAR 18 AMBIL5",
                                             "STAR 36 BOXUM4"}));
  std::vector<std::string> runways;
  for (const jsontest::Value& r : doc["runways"].items)
    runways.push_back(r["name"].str + (r["dep"].b ? " dep" : "") + (r["arr"].b ? " arr" : ""));
  EXPECT_EQ(runways, (std::vector<std::string>{"18 arr", "36 dep", "13"}));

  buildSnapshot(*plugIn, server, "CYXE", false);
  doc = jsontest::parse(jsontest::bodyOf(server.snapshotAnswer));
  ASSERT_EQ(doc["runways"].items.size(), 2u);
  EXPECT_EQ(doc["procs"].items.size(), 1u);
}

TEST_F(Snapshot, OwnLoginConnectionControllersAndReadOnly) {
  host.me.callsign = "CYWG_GND";
  host.meValid = true;
  host.connection = ES::CONNECTION_TYPE_SWEATBOX;
  sim::Controller twr;
  twr.callsign = "CYWG_TWR";
  twr.frequency = 118.3;
  sim::Controller obs;
  obs.callsign = "WPG_OBS";
  obs.frequency = 199.998;
  obs.isController = false;
  sim::Controller ctr;
  ctr.callsign = "WPG_CTR";
  ctr.frequency = 134.4049;
  host.controllers = {twr, obs, ctr};

  buildSnapshot(*plugIn, server, "CYWG", true);
  jsontest::Value doc = jsontest::parse(jsontest::bodyOf(server.snapshotAnswer));
  EXPECT_EQ(doc["me"].str, "CYWG_GND");
  EXPECT_EQ(doc["connection"].numText, "6");
  EXPECT_TRUE(doc["readOnly"].b);
  std::vector<std::string> list;
  for (const jsontest::Value& c : doc["controllers"].items) list.push_back(c["cs"].str + " " + c["freq"].str);
  EXPECT_EQ(list, (std::vector<std::string>{"CYWG_TWR 118.300", "WPG_CTR 134.405"}));

  host.meValid = false;
  host.connection = ES::CONNECTION_TYPE_NO;
  buildSnapshot(*plugIn, server, "CYWG", false);
  doc = jsontest::parse(jsontest::bodyOf(server.snapshotAnswer));
  EXPECT_EQ(doc["me"].str, "");
  EXPECT_EQ(doc["connection"].numText, "0");
  EXPECT_FALSE(doc["readOnly"].b);
}

TEST_F(Snapshot, NullTextsFromTheHostAreEmptyStrings) {
  addFlight(flight("ACA123", "CYWG", "CYYZ"));
  host.procedures = {{ES::SECTOR_ELEMENT_SID, "CYWG", "36", "KARIS3"}};
  host.me.callsign = "CYWG_GND";
  host.faults.nullTexts = true;
  buildSnapshot(*plugIn, server, "CYWG", false);
  jsontest::Value doc = jsontest::parse(jsontest::bodyOf(server.snapshotAnswer));
  EXPECT_EQ(doc["me"].str, "");
  // Without texts no flight has the airport as origin or destination.
  EXPECT_TRUE(doc["flights"].items.empty());
  EXPECT_TRUE(doc["procs"].items.empty());
}

TEST_F(Snapshot, AFailingHostLeavesThePreviousSnapshot) {
  addFlight(flight("ACA123", "CYWG", "CYYZ"));
  server.answerState("apt=CYWG");
  refresh();
  std::string before = jsontest::bodyOf(server.snapshotAnswer);
  host.faults.throwInHostCalls = true;
  EXPECT_ANY_THROW(refresh());
  EXPECT_EQ(jsontest::bodyOf(server.snapshotAnswer), before);
  EXPECT_EQ(server.lastStamp, 1);
  // The lock was not left held.
  EXPECT_EQ(ask("CYWG")["stamp"].numText, "1");
}

}  // namespace
