#include "tavrin/update.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
const std::string kSig64 = std::string(128, 'a');

std::string statement(const std::string& release, const std::string& digest, const std::string& sig,
                      const std::string& tail = "\nok\n") {
  return release + "\n" + digest + "\n" + sig + tail;
}

TEST(UpdateStatement, AcceptsWellFormedStatements) {
  struct Case {
    std::string body;
    std::string release;
    size_t sigBytes;
  };
  const Case cases[] = {
      {statement("2.5.4", kDigest, kSig64), "2.5.4", 64},
      {statement("2.5.4", kDigest, kSig64, "\n\n"), "2.5.4", 64},          // empty fourth line
      {statement("2.5.4", kDigest, kSig64, "\nx"), "2.5.4", 64},           // fourth line without LF
      {statement("2.5.4", kDigest, kSig64, "\na\nb\r\nc"), "2.5.4", 64},   // lines past four unread
      {statement("1234567890123456789", kDigest, kSig64), "1234567890123456789", 64},
      {statement("7", kDigest, kSig64), "7", 64},
      // Shape only: a DER signature or none at all parses and is refused by the verifier.
      {statement("2.5.4", kDigest, std::string(140, '3')), "2.5.4", 70},
      {statement("2.5.4", kDigest, ""), "2.5.4", 0},
  };
  for (const auto& c : cases) {
    auto st = tavrin::parseUpdateStatement(c.body);
    ASSERT_TRUE(st) << c.body;
    EXPECT_EQ(st->release, c.release);
    EXPECT_EQ(st->digest, kDigest);
    EXPECT_EQ(st->signature.size(), c.sigBytes) << c.body;
  }
  auto st = tavrin::parseUpdateStatement(statement("2.5.4", kDigest, "00ff10" + std::string(122, '0')));
  ASSERT_TRUE(st);
  EXPECT_EQ(st->signature[0], 0x00);
  EXPECT_EQ(st->signature[1], 0xff);
  EXPECT_EQ(st->signature[2], 0x10);
}

TEST(UpdateStatement, RefusesEveryBrokenRule) {
  std::string upper = kDigest;
  upper[0] = 'F';
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"three lines and a trailing LF", "2.5.4\n" + kDigest + "\n" + kSig64 + "\n"},
      {"three lines, no LF", "2.5.4\n" + kDigest + "\n" + kSig64},
      {"CR before LF on line 1", "2.5.4\r\n" + kDigest + "\n" + kSig64 + "\nok"},
      {"CR before LF on line 2", "2.5.4\n" + kDigest + "\r\n" + kSig64 + "\nok"},
      {"CR before LF on line 3", "2.5.4\n" + kDigest + "\n" + kSig64 + "\r\nok"},
      {"release empty", statement("", kDigest, kSig64)},
      {"release leading dot", statement(".2.5", kDigest, kSig64)},
      {"release trailing dot", statement("2.5.", kDigest, kSig64)},
      {"release double dot", statement("2..5", kDigest, kSig64)},
      {"release letter", statement("2.5.4a", kDigest, kSig64)},
      {"release space", statement(" 2.5.4", kDigest, kSig64)},
      {"release 20 characters", statement("12345678901234567890", kDigest, kSig64)},
      {"digest upper case", statement("2.5.4", upper, kSig64)},
      {"digest 62 digits", statement("2.5.4", kDigest.substr(0, 62), kSig64)},
      {"digest 66 digits", statement("2.5.4", kDigest + "00", kSig64)},
      {"digest not hex", statement("2.5.4", "g" + kDigest.substr(1), kSig64)},
      {"signature upper case", statement("2.5.4", kDigest, std::string(128, 'A'))},
      {"signature odd length", statement("2.5.4", kDigest, std::string(127, 'a'))},
      {"signature not hex", statement("2.5.4", kDigest, "zz" + std::string(126, 'a'))},
  };
  for (const auto& [name, body] : cases) EXPECT_FALSE(tavrin::parseUpdateStatement(body)) << name;
}

TEST(UpdateStatement, SignedTextJoinsReleaseAndDigest) {
  EXPECT_EQ(tavrin::updateSignedText("2.5.4", kDigest), "Ostrel update\n2.5.4\n" + kDigest);
  const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(tavrin::lowerHex(bytes, sizeof bytes), "000fa0ff");
}

TEST(UpdateStatement, VersionResourceNumbersAsShown) {
  struct Case {
    unsigned a, b, c, d;
    const char* text;
  };
  const Case cases[] = {{2, 5, 3, 0, "2.5.3"}, {2, 5, 0, 0, "2.5"}, {2, 5, 0, 1, "2.5.0.1"}, {10, 0, 12, 4, "10.0.12.4"}};
  for (const auto& c : cases) EXPECT_EQ(tavrin::versionFromParts(c.a, c.b, c.c, c.d), c.text);
}

TEST(UpdateStatement, OnlyAGreaterReleaseIsNewer) {
  struct Case {
    const char* offered;
    const char* own;
    bool newer;
  };
  const Case cases[] = {
      {"2.5.10", "2.5.9", true}, {"2.5.3.0", "2.5.3", false}, {"2.5.3", "2.5.3", false},
      {"2.5.2", "2.5.3", false}, {"2.6", "2.5.99", true},      {"3", "2.99.99.99", true},
      {"2.5.3.1", "2.5.3", true}, {"1.99.99", "2.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tavrin::isNewerRelease(c.offered, c.own), c.newer) << c.offered << " vs " << c.own;
}

}  // namespace
