#include "tavrin/release.h"

#include <gtest/gtest.h>

#include <string>

#include "release_number.h"

namespace {

struct CompareCase {
  const char* a;
  const char* b;
  int sign;
};

TEST(Release, ComparesComponentByComponentAsNumbers) {
  const CompareCase cases[] = {
      {"2.5.3", "2.5.3", 0}, {"2.5.3", "2.5.10", -1}, {"2.10", "2.9.9", 1}, {"2.5", "2.5.0", 0},
      {"2.5", "2.5.1", -1},  {"3", "2.99.99", 1},     {"", "0.0", 0},        {"1.0.0.1", "1", 1},
  };
  for (const auto& c : cases) {
    int got = tavrin::compareReleases(c.a, c.b);
    int sign = got < 0 ? -1 : (got > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(-sign, [&] { int r = tavrin::compareReleases(c.b, c.a); return r < 0 ? -1 : (r > 0 ? 1 : 0); }())
        << c.b << " vs " << c.a;
  }
}

TEST(Release, BrandNumberLowersTheFirstComponentAndDropsAZeroThird) {
  const std::pair<const char*, const char*> cases[] = {
      {"2.5.3", "1.5.3"}, {"2.0.0", "1.0"}, {"2.5.0", "1.5"}, {"3.1.2", "2.1.2"}, {"2.0.1", "1.0.1"},
  };
  for (const auto& [release, brand] : cases) EXPECT_EQ(tavrin::brandNumber(release), brand) << release;
  EXPECT_EQ(tavrin::brandText("2.5.3"), "Tavrin 1.5.3");
}

TEST(Release, TheBuiltReleaseComesFromVersionFile) {
  EXPECT_STREQ(tavrin::releaseNumber(), TAVRIN_RELEASE);
  EXPECT_EQ(tavrin::releaseParts(tavrin::releaseNumber()).size(), 3u);
}

}  // namespace
