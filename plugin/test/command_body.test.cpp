/*
 * Checks what the bridge accepts as a command before any host is involved. The first tests feed
 * parseCommandBody bodies of three parts, callsign, field and value, parted by line feeds. The
 * others call acceptCommand on a server of their own and follow its queue: a good body is queued
 * under the next id, a bad one gets 400 and a full queue gives 503. Nothing drains the queue here,
 * so it keeps its commands until a test removes one.
 */
#include <gtest/gtest.h>

#include "Commands.h"
#include "JsonReader.h"

using namespace tavrin;

namespace {

// Adds nothing after the value, so a line feed at the end of `value` counts as part of it.
std::string body(std::string_view cs, std::string_view field, std::string_view value) {
  return std::string(cs) + "\n" + std::string(field) + "\n" + std::string(value);
}

// Rows mostly come in pairs on either side of a limit, with the other two parts kept valid, so
// that a wrong result points to one rule.
TEST(ParseCommandBody, AcceptedAndRefusedBodies) {
  struct Case {
    std::string body;
    bool accepted;
  };
  // 900 characters is the longest route accepted; the row with one more must fail.
  const std::string long900(900, 'A');
  // The five characters of ".msg " count towards the limit: 5 + 895 = 900.
  const std::string pdc900 = ".msg " + std::string(895, 'x');
  // Some rows turn on the form of a value, not its size. Heading 0360 fails because it has four
  // digits, though 360 is in range, while cfl 05000 passes with its leading zero. Squawk 2348
  // fails on the 8, which is no octal digit. A callsign may have 12 characters and a procedure
  // name 16. In a procedure value the bar is required but either side may be empty; the runway is
  // two digits, as in 36, or two and a letter, as in 18L, while 36X is refused.
  const Case cases[] = {
      // the body's shape
      {body("ACA123", "squawk", "2341"), true},
      {"ACA123\nsquawk", false},
      {"ACA123", false},
      {"", false},
      {"ACA123\r\nsquawk\r\n2341", false},
      {body("ACA123", "squawk", "2341\n"), false},
      // callsign
      {body("aca123", "squawk", "2341"), false},
      {body("", "squawk", "2341"), false},
      {body("ABCDEFGHIJ12", "squawk", "2341"), true},
      {body("ABCDEFGHIJ123", "squawk", "2341"), false},
      {body("CYWG_TWR-1", "asel", "1"), true},
      {body("ACA 123", "squawk", "2341"), false},
      {body("ACA123\r", "squawk", "2341"), false},
      // field names are exact
      {body("ACA123", "Squawk", "2341"), false},
      {body("ACA123", "altitude", "100"), false},
      {body("ACA123", "", "1"), false},
      // squawk
      {body("ACA123", "squawk", "0000"), true},
      {body("ACA123", "squawk", "7777"), true},
      {body("ACA123", "squawk", "2348"), false},
      {body("ACA123", "squawk", "234"), false},
      {body("ACA123", "squawk", "23411"), false},
      // heading
      {body("ACA123", "heading", "0"), true},
      {body("ACA123", "heading", "360"), true},
      {body("ACA123", "heading", "361"), false},
      {body("ACA123", "heading", "0360"), false},
      {body("ACA123", "heading", ""), false},
      {body("ACA123", "heading", "-5"), false},
      // cfl and rfl
      {body("ACA123", "cfl", "60000"), true},
      {body("ACA123", "cfl", "60001"), false},
      {body("ACA123", "cfl", "100000"), false},
      {body("ACA123", "cfl", "05000"), true},
      {body("ACA123", "rfl", "35000"), true},
      {body("ACA123", "rfl", "60000"), true},
      {body("ACA123", "rfl", "60001"), false},
      {body("ACA123", "rfl", "3500a"), false},
      {body("ACA123", "rfl", ""), false},
      // clearance and ground
      {body("ACA123", "clearance", "1"), true},
      {body("ACA123", "clearance", "0"), true},
      {body("ACA123", "clearance", "2"), false},
      {body("ACA123", "clearance", "true"), false},
      {body("ACA123", "ground", "ST-UP"), true},
      {body("ACA123", "ground", "NSTS"), true},
      {body("ACA123", "ground", "DEPA"), true},
      {body("ACA123", "ground", "PUSH"), true},
      {body("ACA123", "ground", "TAXI"), true},
      {body("ACA123", "ground", "ST-UP "), false},
      {body("ACA123", "ground", "taxi"), false},
      {body("ACA123", "ground", "PARK"), false},
      // route
      {body("ACA123", "route", ""), true},
      {body("ACA123", "route", "KARIS3/36 KARIS DCT YQT ~"), true},
      {body("ACA123", "route", long900), true},
      {body("ACA123", "route", long900 + "A"), false},
      {body("ACA123", "route", "KARIS\tDCT"), false},
      {body("ACA123", "route", "KARIS \xc3\xa9"), false},
      {body("ACA123", "route", "A\x7f"), false},
      // depproc and arrproc
      {body("ACA123", "depproc", "KARIS3|36"), true},
      {body("ACA123", "depproc", "|36"), true},
      {body("ACA123", "depproc", "|"), true},
      {body("ACA123", "depproc", "KARIS3|"), true},
      {body("ACA123", "arrproc", "AMBIL5x1|18L"), true},
      {body("ACA123", "arrproc", "ABCDEFGHIJKLMNOP|18"), true},
      {body("ACA123", "arrproc", "ABCDEFGHIJKLMNOPQ|18"), false},
      {body("ACA123", "depproc", "KARIS3"), false},
      {body("ACA123", "depproc", "KARIS3|360"), false},
      {body("ACA123", "depproc", "karis3|36"), false},
      {body("ACA123", "depproc", "KARIS3|3"), false},
      {body("ACA123", "depproc", "KARIS3|36X"), false},
      {body("ACA123", "depproc", "KARIS3|36|"), false},
      {body("ACA123", "depproc", "KAR-IS|36"), false},
      // asel
      {body("ACA123", "asel", "1"), true},
      {body("ACA123", "asel", "0"), false},
      {body("ACA123", "asel", ""), false},
      // pdc
      {body("ACA123", "pdc", ".msg hello"), true},
      {body("ACA123", "pdc", ".msg "), false},
      {body("ACA123", "pdc", ".msg x"), true},
      {body("ACA123", "pdc", pdc900), true},
      {body("ACA123", "pdc", pdc900 + "x"), false},
      {body("ACA123", "pdc", "hello there"), false},
      {body("ACA123", "pdc", ".MSG hello"), false},
      {body("ACA123", "pdc", ".msg hello\nthere"), false},
      {body("ACA123", "pdc", ".msg hello\rthere"), false},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the body is
  // printed to tell them apart.
  for (const Case& c : cases) {
    BoardCommand out;
    EXPECT_EQ(parseCommandBody(c.body, out), c.accepted) << "body: " << c.body;
  }
}

TEST(ParseCommandBody, SplitsIntoTheThreeParts) {
  BoardCommand out;
  // The double space and the one at the end must come through: the value is neither trimmed nor
  // tidied.
  ASSERT_TRUE(parseCommandBody("ACA123\nroute\nKARIS DCT  YQT ", out));
  EXPECT_EQ(out.cs, "ACA123");
  EXPECT_EQ(out.field, "route");
  EXPECT_EQ(out.value, "KARIS DCT  YQT ");
  // Uses the same `out` again, so an empty value must overwrite the earlier route and not leave it
  // standing.
  ASSERT_TRUE(parseCommandBody("WJA9\nroute\n", out));
  EXPECT_EQ(out.value, "");
}

// Ids start at 1 on a new server and are given only to commands that are queued.
TEST(AcceptCommand, AnswersIdsInOrderAndRefusesBadBodiesWithoutUsingOne) {
  BridgeServer server;
  std::string first = server.acceptCommand("ACA123\nsquawk\n2341");
  EXPECT_EQ(jsontest::statusOf(first), 200);
  EXPECT_EQ(jsontest::contentTypeOf(first), "application/json");
  EXPECT_EQ(jsontest::bodyOf(first), "{\"id\":1}");

  // Refused between two good commands, so the 2 expected next proves that it used up no id.
  std::string bad = server.acceptCommand("ACA123\nsquawk\n2348");
  EXPECT_EQ(jsontest::statusOf(bad), 400);
  EXPECT_EQ(jsontest::contentTypeOf(bad), "text/plain");
  EXPECT_EQ(jsontest::bodyOf(bad), "bad command");

  EXPECT_EQ(jsontest::bodyOf(server.acceptCommand("ACA123\nasel\n1")), "{\"id\":2}");
  // ASSERT, because the lines below index the queue.
  ASSERT_EQ(server.commandQueue.size(), 2u);
  EXPECT_EQ(server.commandQueue[0].id, 1);
  EXPECT_EQ(server.commandQueue[0].value, "2341");
  EXPECT_EQ(server.commandQueue[1].id, 2);
  EXPECT_EQ(server.commandQueue[1].field, "asel");
}

TEST(AcceptCommand, The201stQueuedCommandIsRefusedAsQueueFull) {
  BridgeServer server;
  // Fills the queue to its limit of 200 and checks each id on the way, so a gap shows at the
  // command that caused it.
  for (int i = 1; i <= 200; ++i)
    ASSERT_EQ(jsontest::bodyOf(server.acceptCommand("ACA123\nheading\n90")),
              "{\"id\":" + std::to_string(i) + "}");
  // The body itself is valid, so 503 can only come from the full queue; a bad body would give 400.
  std::string full = server.acceptCommand("ACA123\nheading\n90");
  EXPECT_EQ(jsontest::statusOf(full), 503);
  EXPECT_EQ(jsontest::contentTypeOf(full), "text/plain");
  EXPECT_EQ(jsontest::bodyOf(full), "queue full");
  EXPECT_EQ(server.commandQueue.size(), 200u);
  // The refusal must leave the counter alone, or the next accepted command would skip an id.
  EXPECT_EQ(server.lastCommandId, 200);

  server.commandQueue.pop_front();  // room again: the next id follows on, none was used
  EXPECT_EQ(jsontest::bodyOf(server.acceptCommand("ACA123\nheading\n90")), "{\"id\":201}");
}

}  // namespace
