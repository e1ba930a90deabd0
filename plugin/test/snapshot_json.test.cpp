#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "JsonReader.h"
#include "Snapshot.h"

using namespace tavrin;

namespace {

TEST(JsonString, EscapesQuotesBackslashesControlHighBytesAndLessThan) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"KARIS3", "\"KARIS3\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"line\nnext\r\t", "\"line\\u000anext\\u000d\\u0009\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"</script>", "\"\\u003c/script>\""},
      {"caf\xe9", "\"caf\\u00e9\""},
      {"\x7f\xff\x80", "\"\\u007f\\u00ff\\u0080\""},
      {"~ > & ' /", "\"~ > & ' /\""},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

TEST(WriteSnapshot, EmptyAirportIsTheFixedDocument) {
  StateSnapshot snap;
  snap.apt = "CYAV";
  EXPECT_EQ(writeSnapshot(snap, 7, {}),
            "{\"v\":1,\"stamp\":7,\"apt\":\"CYAV\",\"me\":\"\",\"connection\":0,\"readOnly\":false,"
            "\"flights\":[],\"procs\":[],\"runways\":[],\"controllers\":[],\"results\":[]}");
}

FlightRecord hostileFlight() {
  FlightRecord f;
  f.cs = "ACA123";
  f.origin = "CYWG";
  f.dest = "CYYZ";
  f.rules = "I";
  f.type = "A320";
  f.route = "KARIS3/36 KARIS DCT YQT";
  f.remarks = "PBN/A1 \"quoted\" back\\slash\nnext line </script><b>caf\xe9";
  f.etd = "1830";
  f.wtc = 'M';
  f.engine = 'J';
  f.cap = '?';
  f.tas = 450;
  f.rfl = 35000;
  f.cfl = -1;
  f.final = 35000;
  f.hdg = 270;
  f.sid = "KARIS3";
  f.depRwy = "36";
  f.squawk = "2341";
  f.ground = "ST-UP";
  f.tracker = "CYWG_TWR";
  f.clearance = true;
  f.mine = false;
  f.pos = true;
  f.lat = 49.9100001;
  f.lon = -97.2399;
  f.alt = 783;
  f.gs = 12;
  return f;
}

TEST(WriteSnapshot, FullDocumentParsesWithEveryMemberInOrder) {
  StateSnapshot snap;
  snap.apt = "CYWG";
  snap.me = "CYWG_GND";
  snap.connection = 6;
  snap.readOnly = true;
  snap.flights.push_back(hostileFlight());
  snap.flights.push_back(FlightRecord{});  // start values only
  snap.procs = {{"SID", "36", "KARIS3"}, {"STAR", "18", "AMBIL5"}};
  snap.runways = {{"18", false, true}, {"36", true, false}};
  snap.controllers = {{"CYWG_TWR", "118.300"}};
  std::deque<CommandResult> results = {{4, true, "ACA123", "squawk", ""},
                                       {5, false, "WJA9", "route", "plugin is read-only"}};
  std::string doc = writeSnapshot(snap, 12, results);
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

  const jsontest::Value& blank = v["flights"][1];
  EXPECT_EQ(blank.keys(), flightKeys);
  EXPECT_EQ(blank["wtc"].str, "");
  EXPECT_EQ(blank["squawkLive"].str, "");
  EXPECT_FALSE(blank["pos"].b);
  EXPECT_EQ(blank["lat"].numText, "0.000000");
  EXPECT_EQ(blank["lon"].numText, "0.000000");
  EXPECT_EQ(blank["alt"].numText, "0");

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

TEST(WriteSnapshot, OddValues) {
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
    StateSnapshot snap;
    snap.apt = "CYWG";
    FlightRecord f;
    f.wtc = c.wtc;
    f.lat = c.lat;
    snap.flights.push_back(f);
    std::string doc = writeSnapshot(snap, 1, {});
    EXPECT_EQ(doc.find('<'), std::string::npos);
    jsontest::Value v = jsontest::parse(doc);
    EXPECT_EQ(v["flights"][0]["wtc"].str, c.wtcOut) << int(c.wtc);
    EXPECT_EQ(v["flights"][0]["lat"].numText, c.latOut) << c.lat;
  }
}

std::string answer(BridgeServer& server, std::string_view query, int& status, std::string& type) {
  std::string r = server.answerState(query);
  status = jsontest::statusOf(r);
  type = jsontest::contentTypeOf(r);
  return jsontest::bodyOf(r);
}

TEST(AnswerState, MalformedQueriesAnswer400AndChangeNothing) {
  const char* bad[] = {"apt=cywg", "apt=CYW", "apt=CYWGX", "apt=",   "",       "apt=CYWG&x=1",
                       "APT=CYWG", "x=1&apt=CYWG", "apt=CY G", "apt=CYWg", "apt=CY-G", "apt=CYW\xc9"};
  BridgeServer server;
  for (const char* q : bad) {
    int status = 0;
    std::string type;
    EXPECT_EQ(answer(server, q, status, type), "apt=ICAO required") << q;
    EXPECT_EQ(status, 400) << q;
    EXPECT_EQ(type, "text/plain");
  }
  EXPECT_FALSE(server.stateWanted);
  EXPECT_EQ(server.requestedApt, "");
  EXPECT_EQ(server.lastStateRequest, 0);
}

TEST(AnswerState, PendingUntilTheSnapshotIsOfTheAskedAirport) {
  BridgeServer server;
  int status = 0;
  std::string type;
  int64_t before = steadyNowNs();
  EXPECT_EQ(answer(server, "apt=CYWG", status, type), "{\"v\":1,\"pending\":true}");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(type, "application/json");
  EXPECT_TRUE(server.stateWanted);
  EXPECT_EQ(server.requestedApt, "CYWG");
  EXPECT_GE(server.lastStateRequest, before);

  server.snapshotApt = "CYWG";
  server.snapshotAnswer = jsonAnswer("{\"v\":1,\"stamp\":3}");
  EXPECT_EQ(answer(server, "apt=CYWG", status, type), "{\"v\":1,\"stamp\":3}");
  EXPECT_EQ(answer(server, "apt=CYXE", status, type), "{\"v\":1,\"pending\":true}");
  EXPECT_EQ(server.requestedApt, "CYXE");
  EXPECT_EQ(answer(server, "apt=1234", status, type), "{\"v\":1,\"pending\":true}");
}

}  // namespace
