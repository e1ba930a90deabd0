#include "tavrin/values.h"

#include <gtest/gtest.h>

namespace {

TEST(Values, SquawksAreFourOctalDigits) {
  for (const char* ok : {"0000", "7777", "2341"}) EXPECT_TRUE(tavrin::isSquawk(ok)) << ok;
  for (const char* bad : {"2348", "234", "23410", "", "12a4", " 234"})
    EXPECT_FALSE(tavrin::isSquawk(bad)) << bad;
  EXPECT_FALSE(tavrin::isSquawk(std::string_view("23\0" "4", 4)));
}

}  // namespace
