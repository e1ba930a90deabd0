#include "tavrin/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, SplitWordsDropsRunsOfSeparators) {
  using V = std::vector<std::string>;
  EXPECT_EQ(tavrin::splitWords(".czwg   browser"), (V{".czwg", "browser"}));
  EXPECT_EQ(tavrin::splitWords(" \t\r\n"), V{});
  EXPECT_EQ(tavrin::splitWords("\ta\r\nb c\n"), (V{"a", "b", "c"}));
}

TEST(Text, CaseChangesTouchOnlyAsciiLetters) {
  EXPECT_EQ(tavrin::asciiLower(".TAVRIN Open \xC3\x89"), ".tavrin open \xC3\x89");
  EXPECT_EQ(tavrin::asciiUpper("cywg_twr-1"), "CYWG_TWR-1");
  EXPECT_EQ(tavrin::trim("  x y \r\n"), "x y");
  EXPECT_EQ(tavrin::trim(" \t "), "");
}

}  // namespace
