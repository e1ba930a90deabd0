#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "JsonReader.h"
#include "JsonWriter.h"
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

// The plain way of the string rule, byte by byte, to hold the writer's word-at-a-time scan to.
std::string escapedOneByOne(std::string_view text) {
  std::string out = "\"";
  for (unsigned char b : text) {
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 0x20 || b >= 0x7F || b == '<') {
      char esc[7];
      std::snprintf(esc, sizeof esc, "\\u%04x", b);
      out += esc;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out + "\"";
}

TEST(JsonWriter, EveryByteAtEveryPlaceOfShortAndLongTexts) {
  // Each byte value at each place of texts of 1 to 24 plain bytes, so it falls in every
  // position of an eight-byte word and in the tail after the words.
  for (size_t length = 1; length <= 24; ++length)
    for (size_t place = 0; place < length; ++place)
      for (int b = 0; b < 256; ++b) {
        std::string text(length, 'k');
        text[place] = static_cast<char>(b);
        JsonWriter out(0);
        out.string(text);
        ASSERT_EQ(out.body(), escapedOneByOne(text)) << "length " << length << " place " << place << " byte " << b;
      }
  // A host text ends at its NUL, and null is the empty text.
  JsonWriter out(0);
  out.string("ab<\"c");
  out.string(static_cast<const char*>(nullptr));
  EXPECT_EQ(out.body(), "\"ab\\u003c\\\"c\"\"\"");
}

TEST(JsonWriter, CoordinatesAsTheGeneralConversionWritesThem) {
  auto general = [](double v) {
    if (!(v >= -1e12 && v <= 1e12)) v = 0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, res.ptr);
  };
  std::vector<double> values = {0.0, -0.0, 1e-320, -1e-320, 5e-7, -5e-7, 4.9999999e-7, 1.5e-6, 2.5e-6, 0.0078125,
                                -0.0078125, 0.5, 90.0, -180.0, 49.9097, -97.2399, 123.4567895, 8589934591.9999995,
                                8589934592.0, 1e9, 1e12, -1e12, 2e12, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // Halves of a millionth and their neighbours, exact binary ties (m / 2^e) and random values.
  for (int m = -3000; m < 3000; ++m) {
    double half = (m + 0.5) / 1e6;
    values.insert(values.end(), {half, std::nextafter(half, 1.0e300), std::nextafter(half, -1.0e300)});
  }
  for (int e = 1; e < 40; ++e)
    for (int m = -300; m < 300; ++m) values.push_back(std::ldexp(m, -e));
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> degrees(-200, 200), wide(-1.1e12, 1.1e12);
  for (int i = 0; i < 100000; ++i) values.insert(values.end(), {degrees(random), wide(random)});
  for (double v : values) {
    JsonWriter out(0);
    out.coordinate(v);
    ASSERT_EQ(out.body(), general(v)) << std::hexfloat << v;
  }
}

TEST(JsonWriter, AnswerFramesTheBodyWrittenPastTheFirstRoom) {
  JsonWriter out(4);  // far too small: the buffer grows and keeps what was written
  out.raw("{\"n\":[");
  for (int i = 0; i < 5000; ++i) {
    if (i) out.raw(',');
    out.integer(i - 2500);
  }
  out.raw("]}");
  std::string body(out.body());
  std::string whole(std::move(out).answer().text());
  EXPECT_EQ(jsontest::statusOf(whole), 200);
  EXPECT_EQ(jsontest::contentTypeOf(whole), "application/json");
  EXPECT_EQ(jsontest::bodyOf(whole), body);
  EXPECT_EQ(whole, makeResponse(200, "application/json", body));
  jsontest::Value v = jsontest::parse(body);
  ASSERT_EQ(v["n"].items.size(), 5000u);
  EXPECT_EQ(v["n"][0].numText, "-2500");
  EXPECT_EQ(v["n"][4999].numText, "2499");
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
