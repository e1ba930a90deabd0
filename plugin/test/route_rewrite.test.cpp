#include <gtest/gtest.h>

#include "RouteRewrite.h"

using namespace tavrin;

namespace {

struct RouteCase {
  const char* route;
  bool departure;
  const char* airport;
  const char* procedure;
  const char* runway;
  const char* expected;
};

const std::vector<std::string> kKnown = {"KENPA", "GRIDS7", "ZZ1"};

TEST(RewriteRoute, Table) {
  const RouteCase cases[] = {
      // departures
      {"CYWG N0450F350 KARIS3 KARIS DCT YQT", true, "CYWG", "KARIS3", "36", "KARIS3/36 KARIS DCT YQT"},
      {"CYWG N0450F350 KARIS3 KARIS DCT YQT", true, "CYWG", "", "", "KARIS DCT YQT"},
      {"KARIS DCT YQT", true, "CYWG", "", "36", "CYWG/36 KARIS DCT YQT"},
      {"KARIS3/18 KARIS DCT YQT", true, "CYWG", "KARIS3", "36", "KARIS3/36 KARIS DCT YQT"},
      {"M082F370 KARIS DCT YQT", true, "CYWG", "KARIS3", "", "KARIS3 KARIS DCT YQT"},
      {"KARIS3.KARIS DCT YQT", true, "CYWG", "PODRA2", "31", "PODRA2/31 KARIS DCT YQT"},
      {"KARIS.KARIS3 DCT YQT", true, "CYWG", "PODRA2", "31", "PODRA2/31 KARIS DCT YQT"},
      {"KARIS3. DCT", true, "CYWG", "", "", "DCT"},  // a token left empty is dropped
      {"  KARIS3\t\tKARIS\r\nDCT  ", true, "CYWG", "KARIS3", "36", "KARIS3/36 KARIS DCT"},
      {"", true, "CYWG", "KARIS3", "36", "KARIS3/36"},
      {"", true, "CYWG", "", "", ""},
      {"KENPA DCT YQT", true, "CYWG", "GRIDS7", "", "GRIDS7 DCT YQT"},  // a known name
      {"DCT KARIS3 YQT", true, "CYWG", "KARIS3", "36", "KARIS3/36 DCT KARIS3 YQT"},
      {"N0450F350 CYWG KARIS3", true, "CYWG", "", "", ""},
      // a speed and level group is only dropped at the start of a departure
      {"YQT DCT N0450F350", false, "CYWG", "", "18", "YQT DCT N0450F350 CYWG/18"},
      // arrivals
      {"YQT DCT AMBIL AMBIL5 CYWG", false, "CYWG", "AMBIL5", "18", "YQT DCT AMBIL AMBIL5/18"},
      {"YQT DCT AMBIL.AMBIL5", false, "CYWG", "", "18", "YQT DCT AMBIL CYWG/18"},
      {"YQT DCT AMBIL5.AMBIL", false, "CYWG", "", "", "YQT DCT AMBIL"},
      {"YQT DCT AMBIL AMBIL5/36", false, "CYWG", "AMBIL5", "", "YQT DCT AMBIL AMBIL5"},
      {"N0450F350 YQT DCT", false, "CYWG", "AMBIL5", "18R", "N0450F350 YQT DCT AMBIL5/18R"},
      {"YQT CYWG/", false, "CYWG", "", "", "YQT CYWG/"},  // "/" with no runway is not a procedure
      {"YQT /18", false, "CYWG", "", "", "YQT /18"},      // "/" first is not a procedure
  };
  for (const RouteCase& c : cases) {
    EXPECT_EQ(rewriteRoute(c.route, c.departure, c.airport, c.procedure, c.runway, kKnown), c.expected)
        << "route \"" << c.route << "\" " << (c.departure ? "dep" : "arr") << " " << c.procedure
        << "|" << c.runway;
  }
}

TEST(IsProcedureToken, Table) {
  struct Case {
    const char* token;
    bool expected;
  };
  const Case cases[] = {
      {"KARIS3", true},    {"KARIS3A", true},   {"KARIS3AB", false}, {"KAR1", true},
      {"KA1", false},      {"KARISAB1", false}, {"KARISA1", true},   {"KARIS", false},
      {"KARIS3x1", true},  {"KARIS3x", false},  {"KARIS3xAB", true}, {"KARIS3a", false},
      {"KARIS33", false},  {"karis3", false},   {"CYWG", true},      {"CYXE", false},
      {"KENPA", true},     {"ZZ1", true},       {"KARIS3/36", true}, {"ANY/18L", true},
      {"ANY/18X", false},  {"ANY/180", false},  {"ANY/", false},     {"/36", false},
      {"A/36/1", false},   {"N0450F350", false}, {"DCT", false},     {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isProcedureToken(c.token, "CYWG", kKnown), c.expected) << c.token;
}

TEST(IsSpeedLevelGroup, Table) {
  struct Case {
    const char* token;
    bool expected;
  };
  const Case cases[] = {
      {"N0450F350", true}, {"M082F370", true},  {"K0830S1130", true}, {"N0450A045", true},
      {"N0450M0350", true}, {"N045F350", false}, {"M0820F370", false}, {"N0450X350", false},
      {"N0450F", false},   {"N0450FA", false},  {"X0450F350", false}, {"M082F3", false},
      {"n0450f350", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSpeedLevelGroup(c.token), c.expected) << c.token;
}

TEST(IsRunwayDesignator, Table) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {{"36", true},   {"18L", true}, {"18R", true}, {"18C", true},
                        {"18X", false}, {"1", false},  {"180", false}, {"3A", false},
                        {"18LL", false}, {"", false},  {"l8", false}};
  for (const Case& c : cases) EXPECT_EQ(isRunwayDesignator(c.text), c.expected) << c.text;
}

}  // namespace
