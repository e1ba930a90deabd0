/*
 * Checks the relay's parser for sync requests, from small pieces to whole bodies. The first tests
 * take value names, sealed texts and nesting depth on their own. The later ones pass JSON text
 * through parseSync and look either at the parsed request or at the status and reason of a
 * refusal. Most tables sit right at a limit, so a changed limit shows up as one failing row.
 */
#include <gtest/gtest.h>

#include <string>

#include "SyncRequest.h"

using relay::isSealedText;
using relay::isValueName;
using relay::nestingDepth;
using relay::parseSync;

TEST(RelayValueName, TheGrammarOfTheBoards) {
  // Accepted and refused rows come in pairs around each limit: a callsign of 12 characters passes
  // and one of 13 does not, and an M name passes with 16 letters and fails with 17.
  const std::pair<const char *, bool> cases[] = {
      {"F:dep:ACA123:CYWG|bay", true},
      {"F:arr:WJA45:|make", true},  // no departure airport
      {"F:dep:A_B-C:CYWG|d.alt", true},
      {"F:dep:ABCDEFGHIJKL:CYWG|fl.x9", true},
      {"M:abc123|text", true},
      {"M:abcdefghijklmnop|gone", true},
      {"o|info", true},
      {"h|pst", true},
      {"t|2", true},
      {"a|twr", true},
      {"c|ops", true},
      {"h|info", false},  // info has no hold
      {"t|3", false},
      {"F:dep:ABCDEFGHIJKLM:CYWG|bay", false},  // callsign of 13
      {"F:dep:aca1:CYWG|bay", false},
      {"F:dep::CYWG|bay", false},
      {"F:dep:ACA1:CYWGX|bay", false},
      {"F:gnd:ACA1:CYWG|bay", false},
      {"F:dep:ACA1:CYWG|d.", false},
      {"F:dep:ACA1:CYWG|d.abcdefghi", false},
      {"F:dep:ACA1:CYWG|fl.abcdefg", false},
      {"F:dep:ACA1:CYWG|bay ", false},
      {"M:ABC|text", false},
      {"M:abcdefghijklmnopq|text", false},
      {"M:abc", false},
      {"o|", false},
      {"", false},
      {"c|arrx", false},
  };
  // The name is streamed into the message because a failure inside the loop would otherwise not
  // tell which row broke.
  for (auto [name, ok] : cases) EXPECT_EQ(isValueName(name), ok) << name;
}

TEST(RelaySealedText, StandardBase64OfAtLeastIvByteAndTag) {
  // Forty base64 characters are ten groups of four and decode to 30 bytes, while the 36 refused
  // below decode to only 27.
  std::string forty(40, 'A');
  EXPECT_TRUE(isSealedText(forty));
  EXPECT_TRUE(isSealedText(std::string(38, 'a') + "=="));
  EXPECT_TRUE(isSealedText(std::string(39, '+') + "="));
  EXPECT_FALSE(isSealedText(std::string(36, 'A')));       // too short for IV + tag
  EXPECT_FALSE(isSealedText(std::string(41, 'A')));       // not whole groups of four
  // The length is 40 again, so only the third padding sign can cause the refusal.
  EXPECT_FALSE(isSealedText(std::string(37, 'A') + "==="));
  EXPECT_FALSE(isSealedText(std::string(38, '-') + "__"));  // base64url is not the envelope's
  // 20 + 2 + 18 also makes 40 characters; what is wrong is padding before the end.
  EXPECT_FALSE(isSealedText(std::string(20, 'A') + "==" + std::string(18, 'A')));
}

TEST(RelayNesting, CountedOutsideTextsOnly) {
  // The four levels are the outer object, its array, the object inside that and the empty array.
  EXPECT_EQ(nestingDepth(R"({"a":[1,{"b":[]}]})", 10), 4);
  // The escaped quote must not end the text, or the three brackets after it would be counted.
  EXPECT_EQ(nestingDepth(R"({"a":"[[[[{{{{\"[[["})", 10), 1);
  // The text closes, the brace returns to level 0 and the two brackets reach 2. Reading the quote
  // as escaped would leave the text open and give 1.
  EXPECT_EQ(nestingDepth(R"({"a":"\\"}[[)", 10), 2);  // an escaped backslash ends before the quote
  EXPECT_EQ(nestingDepth(std::string(100000, '['), 8), 9);  // stops counting past the cap
}

// ops is pasted in as raw JSON, so a test can also pass something that is not an array. extra
// follows it directly and must therefore begin with its own comma.
std::string body(const std::string &ops, const std::string &extra = "") {
  return R"({"room":"CYWG","client":"abc123","who":"CYWG_TWR","ver":"2.5.3","epoch":"e1","since":7,"ops":)" + ops +
         extra + "}";
}

TEST(RelayParseSync, AGoodRequestWhole) {
  auto env = std::string(R"({"x":")") + std::string(40, 'A') + R"("})";
  // One body covers several rules: a fractional age is cut to 3000, an unknown member is ignored,
  // and an op may come without v.
  auto r = parseSync(body(R"([{"k":"t|0","v":)" + env + R"(,"age":3000.7,"seed":true},{"k":"c|arr","age":0}])",
                          R"(,"bye":true,"unknown":[1])"),
                     {});
  // ASSERT leaves the test here on a refusal, before the empty request would be dereferenced.
  ASSERT_TRUE(r.request) << r.reason;
  const auto &q = *r.request;
  EXPECT_EQ(q.room, "CYWG");
  EXPECT_EQ(q.since, 7);
  EXPECT_TRUE(q.bye);
  ASSERT_EQ(q.ops.size(), 2u);
  // The envelope comes back as the same JSON text that was sent, braces included.
  EXPECT_EQ(q.ops[0].v, env);
  EXPECT_EQ(q.ops[0].age, 3000);
  EXPECT_TRUE(q.ops[0].seed);
  EXPECT_TRUE(q.ops[1].v.empty());  // sent without an envelope
}

TEST(RelayParseSync, WhoIsCutToWhatABoardShows) {
  auto r = parseSync(R"({"room":"CYWG","client":"a","who":"ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ"})", {});
  ASSERT_TRUE(r.request);
  std::string cut;
  // É takes two bytes in UTF-8, so the 24 characters kept are 48 bytes; a cut by bytes would keep
  // only 12 of them.
  for (int i = 0; i < 24; ++i) cut += "É";
  EXPECT_EQ(r.request->who, cut);
  // These four characters are 1, 2, 3 and 4 bytes long, so each UTF-8 length is stepped over once.
  EXPECT_EQ(relay::cutCodePoints("aÉ€😀b", 4), "aÉ€😀");
  EXPECT_EQ(relay::cutCodePoints("ab", 24), "ab");
}

TEST(RelayParseSync, RefusalsWithTheirReasons) {
  const std::string env = std::string(R"({"x":")") + std::string(40, 'A') + R"("})";
  // Each row holds the body, the expected status and a fragment of the reason, so the wording
  // around the fragment may change. The oversized envelope has 30004 characters, a multiple of
  // four, which leaves its size as the cause and gives 413 instead of 400. A v of null is refused,
  // although leaving v out is accepted above.
  const std::tuple<std::string, int, const char *> cases[] = {
      {"", 400, "malformed JSON"},
      {"{\"room\":\"CYWG\"", 400, "malformed JSON"},
      {"\"text\"", 400, "JSON object"},
      {std::string(9, '[') + std::string(9, ']'), 400, "nested deeper"},
      {R"({"room":"CYWG","client":"a","ops":[{"k":"t|0","v":{"x":[[[[[[1]]]]]]}}]})", 400, "nested deeper"},
      {R"({"client":"a"})", 400, "room is missing"},
      {R"({"room":"CYWGX","client":"a"})", 400, "room"},
      {R"({"room":"CYWG","client":""})", 400, "client"},
      {R"({"room":"CYWG","client":"a","since":"7"})", 400, "since"},
      {R"({"room":"CYWG","client":"a","since":1e300})", 400, "since"},
      {R"({"room":"CYWG","client":"a","ver":5})", 400, "ver must be text"},
      {body(R"({"k":"t|0"})"), 400, "ops must be an array"},
      {body(R"([7])"), 400, "ops[0] must be an object"},
      {body(R"([{"k":"t|0","v":)" + env + R"(,"age":null}])"), 400, "ops[0].age"},
      {body(R"([{"k":"t|9","v":)" + env + "}]"), 400, "ops[0].k"},
      {body(R"([{"k":"t|0","v":"text"}])"), 400, "sealed envelope"},
      {body(R"([{"k":"t|0","v":null}])"), 400, "sealed envelope"},
      {body(R"([{"k":"t|0","v":{"x":")" + std::string(30004, 'A') + R"("}}])"), 413, "30000"},
  };
  for (const auto &[text, status, words] : cases) {
    auto r = parseSync(text, {});
    EXPECT_FALSE(r.request) << text.substr(0, 60);
    EXPECT_EQ(r.status, status) << text.substr(0, 60);
    EXPECT_NE(r.reason.find(words), std::string::npos) << r.reason;
  }
}
