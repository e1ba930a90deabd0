/*
 * Tests the access checks: client version, room key, sign-in pass and origin. Each test pairs
 * accepted input with near misses, and passes get their time as an argument, so no clock is
 * involved.
 */
#include <gtest/gtest.h>

#include "Access.h"

using namespace relay;

// 2.10.0 against 2.9.9 fails if parts are compared as text. Anything but three plain numbers is
// refused, even when it looks newer, as "2.5" does against 2.0.0.
TEST(RelayVersion, DottedNumbersComparedAsNumbers) {
  const std::tuple<const char *, const char *, bool> cases[] = {
      {"2.5.3", "2.5.3", true},  {"2.10.0", "2.9.9", true}, {"3.0.0", "2.99.99", true},
      {"2.5.2", "2.5.3", false}, {"1.9.9", "2.0.0", false}, {"", "2.0.0", false},
      {"2.5", "2.0.0", false},   {"2.5.3.1", "2.0.0", false}, {"2.5.x", "2.0.0", false},
      {"v2.5.3", "2.0.0", false}, {"-1.5.3", "0.0.0", false},
  };
  for (auto [ver, min, ok] : cases) EXPECT_EQ(versionAtLeast(ver, min), ok) << ver << " >= " << min;
}

// The near misses are one character short, one too long, in other case, and different only at the
// end.
TEST(RelayKey, OnlyTheExactKey) {
  EXPECT_TRUE(keyMatches("k3r7bida3ljhw8nk", "k3r7bida3ljhw8nk"));
  for (const char *wrong : {"", "k3y9room0pass7x", "k3r7bida3ljhw8nkz", "K3Y9ROOM0PASS7XZ", "k3y9room0pass7xy"})
    EXPECT_FALSE(keyMatches(wrong, "k3r7bida3ljhw8nk")) << wrong;
}

TEST(RelayPass, GenuineUnexpiredPassesOnly) {
  const std::string secret(40, 's');
  auto good = makePass("1234567", 2000, secret);
  // The expiry second itself is already too late: 1999 passes, 2000 does not.
  EXPECT_EQ(passHolder(good, secret, 1999), "1234567");
  EXPECT_EQ(passHolder(good, secret, 2000), "");  // expired
  EXPECT_EQ(passHolder(good, std::string(40, 't'), 1000), "");
  EXPECT_EQ(passHolder(makePass("1234567", 9000, secret).replace(0, 1, "2"), secret, 1000), "");
  EXPECT_EQ(passHolder(good.substr(0, good.size() - 1), secret, 1000), "");
  EXPECT_EQ(passHolder("", secret, 1000), "");
  EXPECT_EQ(passHolder("a.b", secret, 1000), "");
  EXPECT_EQ(passHolder(makePass("has space", 9000, secret), secret, 1000), "");
  EXPECT_EQ(passHolder(good, "", 1000), "");
}

// Neither a longer host nor a missing port matches. "null" is the literal text browsers send for
// an opaque origin.
TEST(RelayOrigins, ExactMatchesOnly) {
  Origins o{{"http://127.0.0.1:17852", "null"}};
  EXPECT_TRUE(o.allows("null"));
  EXPECT_TRUE(o.allows("http://127.0.0.1:17852"));
  EXPECT_FALSE(o.allows("http://127.0.0.1:17852.evil"));
  EXPECT_FALSE(o.allows("http://127.0.0.1"));
  EXPECT_FALSE(o.allows(""));
}
