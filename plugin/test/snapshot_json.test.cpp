#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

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

// The ways a string's inside is written: eight bytes at a time, sixteen where the build has
// SSE2, and a host's NUL-ended text in one pass (null when it must go the long way).
struct InsideWay {
  const char* name;
  std::string (*write)(const std::string& text);
};
std::string insideBy(char* (*copy)(char*, const char*, size_t), const std::string& text) {
  std::string out(json::insideRoom(text.size()), '\0');
  out.resize(static_cast<size_t>(copy(out.data(), text.data(), text.size()) - out.data()));
  return "\"" + out + "\"";
}
const InsideWay kInsideWays[] = {
    {"words", [](const std::string& t) { return insideBy(json::wordCopy, t); }},
#ifdef __SSE2__
    {"vectors", [](const std::string& t) { return insideBy(json::vectorCopy, t); }},
    {"one pass", [](const std::string& t) {
       if (t.find('\0') != std::string::npos) return escapedOneByOne(t);  // a host text ends there
       std::string out(16, '\0');
       char* end = json::shortText(out.data(), t.c_str());
       if (!end) return insideBy(json::vectorCopy, t);
       EXPECT_LT(t.size(), 16u) << t;
       out.resize(static_cast<size_t>(end - out.data()));
       return "\"" + out + "\"";
     }},
#endif
    {"writer", [](const std::string& t) {
       JsonWriter out(0);
       out.string(t);
       return std::string(out.body());
     }},
};

TEST(JsonWriter, EveryByteAtEveryPlaceOfShortAndLongTexts) {
  // Each byte value at each place of texts of 1 to 40 plain bytes, so it falls in every
  // position of a word and of a sixteen-byte block and in the tail after them; each way.
  for (const InsideWay& way : kInsideWays)
    for (size_t length = 1; length <= 40; ++length)
      for (size_t place = 0; place < length; ++place)
        for (int b = 0; b < 256; ++b) {
          std::string text(length, 'k');
          text[place] = static_cast<char>(b);
          ASSERT_EQ(way.write(text), escapedOneByOne(text))
              << way.name << " length " << length << " place " << place << " byte " << b;
        }
  // Runs of escapes of each kind, back to back and across the blocks' edges.
  for (const InsideWay& way : kInsideWays)
    for (const char* run : {"\"\"\"", "<\\<", "\x01\x7f\xff", "\"<\\\x1f"})
      for (size_t at = 0; at < 34; ++at) {
        std::string text = std::string(at, 'q') + run + std::string(37 - at, 'z');
        ASSERT_EQ(way.write(text), escapedOneByOne(text)) << way.name << " at " << at;
      }
  // A host text ends at its NUL, and null is the empty text.
  JsonWriter out(0);
  out.string("ab<\"c");
  out.string(static_cast<const char*>(nullptr));
  EXPECT_EQ(out.body(), "\"ab\\u003c\\\"c\"\"\"");
}

#ifdef __SSE2__
// Texts ending right at the end of readable memory (the next page cannot be read): the reads
// of sixteen bytes at a time stay in the text's page, and the text is written whole.
TEST(JsonWriter, TextsEndingAtAnUnreadablePageAreReadWithinIt) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* base = static_cast<char*>(map);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  char* pageEnd = base + page;
  for (size_t length = 1; length <= 40; ++length)
    for (char tail : {'k', '<'}) {
      std::string text(length, 'k');
      text[length - 1] = tail;
      text[length / 2] = '"';
      // As a counted text ending at the page's last byte.
      char* p = pageEnd - length;
      std::memcpy(p, text.data(), length);
      std::string out(json::insideRoom(length), '\0');
      out.resize(static_cast<size_t>(json::vectorCopy(out.data(), p, length) - out.data()));
      ASSERT_EQ("\"" + out + "\"", escapedOneByOne(text)) << "length " << length;
      // As a host text whose NUL is the page's last byte: left to the long way (within 16
      // bytes of the end for the page, further in for its quote).
      char* t = pageEnd - length - 1;
      std::memcpy(t, text.c_str(), length + 1);
      char shortOut[16];
      EXPECT_EQ(json::shortText(shortOut, t), nullptr) << "length " << length;
    }
  // Sixteen bytes from the page's end and on, a plain short text is taken in one pass.
  char* t = pageEnd - 16;
  std::memcpy(t, "KARIS3", 7);
  char shortOut[16];
  char* end = json::shortText(shortOut, t);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(shortOut, end), "KARIS3");
  munmap(map, 2 * page);
}
#endif

TEST(JsonWriter, IntegersAsTheGeneralConversionWritesThem) {
  std::vector<int64_t> values = {INT64_MIN, INT64_MAX, -1, 0};
  for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10)
    values.insert(values.end(), {p - 1, p, p + 1, -p + 1, -p, -p - 1});
  for (int64_t edge : {INT64_C(0xFFFFFFFF), INT64_C(0x100000000), INT64_C(0x7FFFFFFF)})
    values.insert(values.end(), {edge, -edge, edge + 1, -edge - 1});
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i)
    values.insert(values.end(), {static_cast<int64_t>(random() % 100000) - 50000, static_cast<int64_t>(random())});
  for (int64_t v : values) {
    char want[24];
    JsonWriter out(0);
    out.integer(v);
    ASSERT_EQ(out.body(), std::string(want, std::to_chars(want, want + sizeof want, v).ptr)) << v;
  }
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
