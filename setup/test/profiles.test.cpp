/*
 * Checks how profile files are found, judged editable and rewritten to name a new plug-in path.
 * Texts and the folder tree are made up in memory, and the tests share no state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <map>

#include "Profiles.h"

using namespace setup;

// The third case lists its old paths in the reverse of their order in the text. The last has an
// empty old path, which must match nothing, and two copies that touch, which count as 2.
TEST(Profiles, OldPluginPathReplacedInAnyCaseAndNothingElseChanges) {
  struct Case {
    std::string before;
    std::vector<std::string> old;
    std::string after;
    int count;
  } cases[] = {
      {"Plugins\tPlugin0\tC:\\Apps\\Ostrel\\Ostrel.dll\r\nEnd\r\n", {"C:\\Apps\\Ostrel\\Ostrel.dll"},
       "Plugins\tPlugin0\tC:\\Apps\\Tavrin\\Tavrin.dll\r\nEnd\r\n", 1},
      {"P\tc:\\APPS\\ostrel\\OSTREL.DLL\nQ\tC:\\Apps\\Ostrel\\Ostrel.dll", {"C:\\Apps\\Ostrel\\Ostrel.dll"},
       "P\tC:\\Apps\\Tavrin\\Tavrin.dll\nQ\tC:\\Apps\\Tavrin\\Tavrin.dll", 2},
      {"A=D:\\Old\\Ostrel.dll;B=C:\\Apps\\Ostrel\\Ostrel.dll", {"C:\\Apps\\Ostrel\\Ostrel.dll", "D:\\Old\\Ostrel.dll"},
       "A=C:\\Apps\\Tavrin\\Tavrin.dll;B=C:\\Apps\\Tavrin\\Tavrin.dll", 2},
      {"\xC4\xD6 C:\\Other\\Ostrel.dll \xE4", {"C:\\Apps\\Ostrel\\Ostrel.dll"}, "\xC4\xD6 C:\\Other\\Ostrel.dll \xE4", 0},
      // Only ASCII letters fold: a path with \xC4 does not match one with \xE4.
      {"X \\\xC4pps\\Ostrel.dll", {"\\\xE4pps\\Ostrel.dll"}, "X \\\xC4pps\\Ostrel.dll", 0},
      {"C:\\Apps\\Ostrel\\Ostrel.dllC:\\Apps\\Ostrel\\Ostrel.dll", {"", "C:\\Apps\\Ostrel\\Ostrel.dll"},
       "C:\\Apps\\Tavrin\\Tavrin.dllC:\\Apps\\Tavrin\\Tavrin.dll", 2},
  };
  for (const Case& c : cases) {
    // The text is edited in place, so a copy is passed and the case stays whole for the failure
    // message.
    std::string content = c.before;
    EXPECT_EQ(rewriteProfile(content, c.old, "C:\\Apps\\Tavrin\\Tavrin.dll"), c.count) << c.before;
    EXPECT_EQ(content, c.after);
  }
}

TEST(Profiles, SearchGoesOnAfterTheInsertedPath) {
  // The new path holds the old one: it must not be replaced again and again.
  std::string content = "x C:\\T\\Ostrel.dll y";
  EXPECT_EQ(rewriteProfile(content, {"C:\\T\\Ostrel.dll"}, "C:\\T\\Ostrel.dll.bak\\C:\\T\\Ostrel.dll"), 1);
  EXPECT_EQ(content, "x C:\\T\\Ostrel.dll.bak\\C:\\T\\Ostrel.dll y");
}

// The limit is 4 * 1024 * 1024 = 4194304 bytes: one byte less passes, the exact figure does not.
// Empty text, a NUL byte, or a size that differs from the length read also rule a file out.
TEST(Profiles, OnlyTextUnderFourMebibytesIsEdited) {
  struct Case {
    uint64_t size;
    std::string content;
    bool editable;
  } cases[] = {
      {0, "", false},
      {1, "x", true},
      {4194303, std::string(4194303, 'a'), true},
      {4194304, std::string(4194304, 'a'), false},
      {5, std::string("ab\0cd", 5), false},
      {10, "short", false},  // the read stopped early
  };
  for (const Case& c : cases) EXPECT_EQ(editableProfile(c.size, c.content), c.editable) << c.size;
}

// A folder named like a profile is not a result, nor is a bare ".prf". Level six is still
// searched, level seven is not.
TEST(Profiles, FoundSixFolderLevelsDownNeverThroughLinks) {
  std::map<std::wstring, std::vector<DirEntry>> tree{
      {L"R", {{L"."}, {L".."}, {L"top.prf"}, {L"a.prf"}, {L".prf"}, {L"prf"}, {L"X.PRF"}, {L"x.prf.bak"},
              {L"1", true}, {L"link", true, true}, {L"dir.prf", true}}},
      {L"R\\link", {{L"linked.prf"}}},
      {L"R\\dir.prf", {}},
      {L"R\\1", {{L"2", true}}},
      {L"R\\1\\2", {{L"3", true}}},
      {L"R\\1\\2\\3", {{L"4", true}}},
      {L"R\\1\\2\\3\\4", {{L"5", true}}},
      {L"R\\1\\2\\3\\4\\5", {{L"five.prf"}, {L"6", true}}},
      {L"R\\1\\2\\3\\4\\5\\6", {{L"7", true}, {L"six.prf"}}},
      {L"R\\1\\2\\3\\4\\5\\6\\7", {{L"seven.prf"}}},
  };
  std::vector<std::wstring> listed;
  auto list = [&](const std::wstring& folder) {
    listed.push_back(folder);
    // A folder without an entry reads as empty, because the map's operator[] creates one.
    return tree[folder];
  };
  EXPECT_EQ(findProfiles(L"R", list),
            (std::vector<std::wstring>{L"R\\top.prf", L"R\\a.prf", L"R\\X.PRF", L"R\\1\\2\\3\\4\\5\\five.prf",
                                       L"R\\1\\2\\3\\4\\5\\6\\six.prf"}));
  // The result alone would not show a folder that was listed and then ignored, so the calls are
  // counted too.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), L"R\\1\\2\\3\\4\\5\\6\\7"), 0);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), L"R\\link"), 0);
}
