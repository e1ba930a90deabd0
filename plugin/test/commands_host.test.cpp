/*
 * Follows board commands all the way through the simulated host. A command is queued by
 * acceptCommand, applied to the host's flights by drainCommands and reported in the snapshot built
 * by refreshSnapshot; the tests then read both the JSON result and the flight itself. Host faults
 * switched on in single tests make lookups give the wrong flight, setters refuse or calls throw.
 * The base fixture's lock check runs after each test as well.
 */
#include <functional>

#include "Commands.h"
#include "SimFixture.h"
#include "Snapshot.h"

using namespace tavrin;
using datatest::flight;
namespace ES = EuroScopePlugIn;

namespace {

// Both flights touch CYWG, one departing and one arriving, so one airport's snapshot serves
// departure and arrival commands alike.
class Commands : public datatest::SimTest {
 protected:
  void SetUp() override {
    // Has to come first: it attaches the plug-in object that the timer calls use.
    SimTest::SetUp();
    sim::Flight f = flight("ACA123", "CYWG", "CYYZ");
    // Starts with the airport and a speed and level group, so the tests can see that a new
    // departure procedure replaces them too.
    f.route = "CYWG N0450F350 KARIS3 KARIS DCT YQT";
    f.squawk = "1000";
    f.scratch = "WX DEV";
    // Added first; the snapshot test expects this flight at index 0.
    addFlight(f);
    sim::Flight arr = flight("WJA9", "CYYZ", "CYWG");
    arr.arrival = true;
    arr.phase = sim::Phase::Inbound;
    arr.route = "YQT DCT AMBIL.AMBIL5";
    addFlight(arr);
    // What the sector file knows. LOKSU has no digit, so only this list tells that it is a STAR
    // and not a plain fix.
    host.procedures = {{ES::SECTOR_ELEMENT_SID, "CYWG", "36", "KARIS3"},
                       {ES::SECTOR_ELEMENT_STAR, "CYWG", "18", "LOKSU"}};
  }
  // POST /cmd, then the timer call: drain, then snapshot; the result of that id.
  jsontest::Value send(const std::string& cs, const std::string& field, const std::string& value,
                       bool readOnly = false) {
    std::string answer = server.acceptCommand(cs + "\n" + field + "\n" + value);
    EXPECT_EQ(jsontest::statusOf(answer), 200) << field << " " << value;
    // The id is kept as written and compared as text with the ids in the results.
    std::string id = jsontest::parse(jsontest::bodyOf(answer))["id"].numText;
    timer(readOnly);
    // Asked for only after the timer call, since that is what puts the result into the snapshot.
    jsontest::Value doc = ask("CYWG");
    for (const jsontest::Value& r : doc["results"].items)
      if (r["id"].numText == id) return r;
    // The null value returned after this has no members, so a caller reading "ok" from it throws
    // and the test stops there.
    ADD_FAILURE() << "no result for id " << id;
    return {};
  }
  // Draining comes before the refresh, so one timer call both applies the commands and publishes
  // their results with the changed flight. The other order would show them one call late.
  void timer(bool readOnly = false) {
    server.answerState("apt=CYWG");
    drainCommands(*plugIn, server, readOnly);
    refreshSnapshot(*plugIn, server, readOnly);
  }
};

TEST_F(Commands, FirstSquawkIsId1AndItsResultComesBackInTheSnapshot) {
  std::string answer = server.acceptCommand("ACA123\nsquawk\n2341");
  EXPECT_EQ(jsontest::bodyOf(answer), "{\"id\":1}");
  timer();
  jsontest::Value doc = ask("CYWG");
  // Cuts from "results" to the end of the raw body. Comparing text and not parsed values also
  // fixes the order of the members and shows that the results come last in the document.
  std::string results = jsontest::bodyOf(server.snapshotAnswer).substr(jsontest::bodyOf(server.snapshotAnswer).find("\"results\":"));
  EXPECT_EQ(results, "\"results\":[{\"id\":1,\"ok\":true,\"cs\":\"ACA123\",\"field\":\"squawk\",\"msg\":\"\"}]}");
  EXPECT_EQ(hostFlight("ACA123").squawk, "2341");
  EXPECT_EQ(doc["flights"][0]["squawk"].str, "2341");
  EXPECT_TRUE(server.commandQueue.empty());
}

// The rows run in order on one host with no reset between them, so a row may build on the one
// before. "KARIS3|36" turns the first route into KARIS3/36 KARIS DCT YQT, and "|" then strips that
// to KARIS DCT YQT. For the arrival, "|18" swaps the old STAR for CYWG/18, and "LOKSU|" in turn
// replaces that runway entry. Moving or adding a row can change what later rows should expect.
TEST_F(Commands, EachFieldChangesTheHost) {
  struct Case {
    const char* cs;
    const char* field;
    const char* value;
    std::function<bool(sim::Flight&)> check;
  };
  const Case cases[] = {
      {"ACA123", "heading", "0", [](sim::Flight& f) { return f.hdg == 0; }},
      {"ACA123", "heading", "360", [](sim::Flight& f) { return f.hdg == 360; }},
      {"ACA123", "cfl", "7000", [](sim::Flight& f) { return f.cfl == 7000; }},
      {"ACA123", "rfl", "36000", [](sim::Flight& f) { return f.finalAlt == 36000; }},
      {"ACA123", "clearance", "1", [](sim::Flight& f) { return f.clearance; }},
      {"ACA123", "clearance", "0", [](sim::Flight& f) { return !f.clearance; }},
      {"ACA123", "ground", "PUSH", [](sim::Flight& f) { return f.ground == "PUSH"; }},
      {"ACA123", "ground", "NSTS", [](sim::Flight& f) { return f.ground.empty(); }},
      {"ACA123", "depproc", "KARIS3|36",
       [](sim::Flight& f) { return f.route == "KARIS3/36 KARIS DCT YQT" && f.sid == "KARIS3" && f.depRwy == "36"; }},
      {"ACA123", "depproc", "|", [](sim::Flight& f) { return f.route == "KARIS DCT YQT"; }},
      {"ACA123", "route", "KARIS3/18 KARIS", [](sim::Flight& f) { return f.route == "KARIS3/18 KARIS"; }},
      {"ACA123", "route", "", [](sim::Flight& f) { return f.route.empty(); }},
      {"WJA9", "arrproc", "|18", [](sim::Flight& f) { return f.route == "YQT DCT AMBIL CYWG/18"; }},
      {"WJA9", "arrproc", "LOKSU|", [](sim::Flight& f) { return f.route == "YQT DCT AMBIL LOKSU"; }},
  };
  for (const Case& c : cases) {
    jsontest::Value r = send(c.cs, c.field, c.value);
    EXPECT_TRUE(r["ok"].b) << c.field << " " << c.value;
    EXPECT_EQ(r["msg"].str, "") << c.field << " " << c.value;
    // An accepted result is not enough: the flight is looked up again to see that the change
    // arrived.
    EXPECT_TRUE(c.check(hostFlight(c.cs))) << c.field << " " << c.value << " route now \""
                                           << hostFlight(c.cs).route << "\"";
  }
}

TEST_F(Commands, AKnownStarNameIsReplacedOnAnArrival) {
  // "LOKSU" has no procedure shape; it is taken out because the sector file knows it.
  hostFlight("WJA9").route = "YQT DCT LOKSU";
  EXPECT_TRUE(send("WJA9", "arrproc", "BOXUM4|18")["ok"].b);
  EXPECT_EQ(hostFlight("WJA9").route, "YQT DCT BOXUM4/18");
}

// Tried with a filled and an empty scratch pad, because putting back an empty text is a case of
// its own.
TEST_F(Commands, ScratchPadOrdersLeaveTheShownTextAsItWas) {
  struct Case {
    const char* field;
    const char* value;
  };
  const Case cases[] = {{"ground", "ST-UP"}, {"clearance", "1"}, {"ground", "TAXI"}, {"clearance", "0"}};
  for (const char* shown : {"WX DEV", ""}) {
    hostFlight("ACA123").scratch = shown;
    for (const Case& c : cases) {
      EXPECT_TRUE(send("ACA123", c.field, c.value)["ok"].b);
      EXPECT_EQ(hostFlight("ACA123").scratch, shown) << c.field << " " << c.value;
    }
  }
  // The last ground and clearance rows must have taken effect; otherwise commands that did nothing
  // would pass the scratch pad checks.
  EXPECT_EQ(hostFlight("ACA123").ground, "TAXI");
  EXPECT_FALSE(hostFlight("ACA123").clearance);
}

// The host keeps its selection as a flight id, not a callsign. A pdc command moves the selection
// as well as storing its text under the .pdc alias.
TEST_F(Commands, AselAndPdcSelectTheFlightAndLoadTheAlias) {
  int id = hostFlight("WJA9").id;
  EXPECT_TRUE(send("WJA9", "asel", "1")["ok"].b);
  EXPECT_EQ(host.aselId, id);
  EXPECT_TRUE(send("ACA123", "pdc", ".msg ACA123 CLRD TO CYYZ")["ok"].b);
  EXPECT_EQ(host.aselId, hostFlight("ACA123").id);
  // Guards the dereference on the next line.
  ASSERT_NE(host.alias(".pdc"), nullptr);
  EXPECT_EQ(*host.alias(".pdc"), ".msg ACA123 CLRD TO CYYZ");
}

// asel and pdc still work in read-only mode because they change the selection and an alias, not
// the flight's data.
TEST_F(Commands, ReadOnlyRefusesChangesButNotAselAndPdc) {
  jsontest::Value r = send("ACA123", "squawk", "2341", true);
  EXPECT_FALSE(r["ok"].b);
  EXPECT_EQ(r["msg"].str, "plugin is read-only");
  EXPECT_EQ(hostFlight("ACA123").squawk, "1000");
  EXPECT_EQ(send("ACA123", "ground", "PUSH", true)["msg"].str, "plugin is read-only");
  EXPECT_EQ(hostFlight("ACA123").ground, "");
  EXPECT_TRUE(send("ACA123", "asel", "1", true)["ok"].b);
  EXPECT_TRUE(send("ACA123", "pdc", ".msg hello", true)["ok"].b);
  EXPECT_EQ(host.aselId, hostFlight("ACA123").id);
  EXPECT_EQ(*host.alias(".pdc"), ".msg hello");
  // An unknown flight is reported as such, read-only or not.
  EXPECT_EQ(send("NOPE1", "squawk", "2341", true)["msg"].str, "flight not found in EuroScope");
}

TEST_F(Commands, AFlightMissingOrFoundUnderAnotherCallsignIsNotFound) {
  jsontest::Value r = send("NOPE1", "squawk", "2341");
  EXPECT_FALSE(r["ok"].b);
  EXPECT_EQ(r["msg"].str, "flight not found in EuroScope");

  // The host now answers a lookup with another flight, so the callsign of what comes back has to
  // be compared before anything is changed.
  host.faults.selectOther = true;
  for (const char* field : {"squawk", "asel"}) {
    // asel takes no value but "1"; any other would be refused with 400 and never reach the host.
    r = send("ACA123", field, std::string(field) == "asel" ? "1" : "2341");
    EXPECT_FALSE(r["ok"].b) << field;
    EXPECT_EQ(r["msg"].str, "flight not found in EuroScope") << field;
  }
  EXPECT_EQ(hostFlight("ACA123").squawk, "1000");
  // Checks the flight found by mistake too: it must not have received the squawk meant for the
  // other.
  EXPECT_EQ(hostFlight("WJA9").squawk, "");
  EXPECT_EQ(host.aselId, 0);
}

TEST_F(Commands, ARefusingHostIsReported) {
  host.faults.refuseSetters = true;
  // Naming std::pair in the first row fixes the element type, so the rows after it can be plain
  // braces.
  for (auto [field, value] : {std::pair{"squawk", "2341"}, {"cfl", "5000"}, {"ground", "PUSH"},
                              {"route", "KARIS"}, {"depproc", "KARIS3|36"}}) {
    jsontest::Value r = send("ACA123", field, value);
    EXPECT_FALSE(r["ok"].b) << field;
    EXPECT_EQ(r["msg"].str, "EuroScope refused the change") << field;
  }
  // A refused change must leave no half-done work: the route stays whole and the scratch pad,
  // which the ground command goes through, has its text back.
  EXPECT_EQ(hostFlight("ACA123").route, "CYWG N0450F350 KARIS3 KARIS DCT YQT");
  EXPECT_EQ(hostFlight("ACA123").scratch, "WX DEV");
}

// Headings 0 to 199 are all valid, so the 200 commands fill the queue exactly. The last one
// applied wins: 199 shows that the order was kept, that the whole queue went in one timer call and
// that the refused 200 was not applied.
TEST_F(Commands, QueueFullAt201AndFreeAgainAfterTheTimerCall) {
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(jsontest::statusOf(server.acceptCommand("ACA123\nheading\n" + std::to_string(i))), 200);
  std::string full = server.acceptCommand("ACA123\nheading\n200");
  EXPECT_EQ(jsontest::statusOf(full), 503);
  EXPECT_EQ(jsontest::bodyOf(full), "queue full");
  timer();
  EXPECT_EQ(hostFlight("ACA123").hdg, 199) << "applied in queue order";
  EXPECT_EQ(jsontest::bodyOf(server.acceptCommand("ACA123\nheading\n90")), "{\"id\":201}");
}

TEST_F(Commands, OnlyTheLatest20ResultsAreKeptOldestFirst) {
  for (int i = 1; i <= 25; ++i) server.acceptCommand("ACA123\ncfl\n" + std::to_string(i * 100));
  timer();
  jsontest::Value results = ask("CYWG")["results"];
  ASSERT_EQ(results.items.size(), 20u);
  // Ids 1 to 25 were given and the oldest five dropped, so place i holds id i + 6, from 6 to 25.
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(results[i]["id"].numText, std::to_string(i + 6));
  // Results stay in later snapshots until newer ones push them out.
  server.acceptCommand("ACA123\ncfl\n9000");
  timer();
  results = ask("CYWG")["results"];
  ASSERT_EQ(results.items.size(), 20u);
  // One more result pushes out id 6, leaving 7 to 26.
  EXPECT_EQ(results[0]["id"].numText, "7");
  EXPECT_EQ(results[19]["id"].numText, "26");
}

TEST_F(Commands, AnExceptionDropsTheRestOfThatDrainAndNothingElse) {
  server.acceptCommand("ACA123\nsquawk\n2341");
  server.acceptCommand("ACA123\nsquawk\n2342");
  host.faults.throwInHostCalls = true;
  // Calls drainCommands directly, as timer() would go on to refresh the snapshot.
  EXPECT_ANY_THROW(drainCommands(*plugIn, server, false));
  host.faults.throwInHostCalls = false;
  // Both commands are gone although the first already threw: neither is tried again and neither
  // leaves a result.
  EXPECT_TRUE(server.commandQueue.empty());
  EXPECT_TRUE(server.results.empty());
  // The dropped commands keep their ids, so the next one is 3, and the drain after it works as
  // usual.
  EXPECT_EQ(jsontest::bodyOf(server.acceptCommand("ACA123\nsquawk\n2343")), "{\"id\":3}");
  drainCommands(*plugIn, server, false);
  EXPECT_EQ(hostFlight("ACA123").squawk, "2343");
}

}  // namespace
