/*
 * Checks two decisions of the migration code: which of two data folders is given up, judged by
 * their newest times, and whether a recorded folder differs from the program folder.
 */
#include <gtest/gtest.h>

#include "Migration.h"

using namespace migration;

// A tie goes to the new folder: with 100 and 100, or 0 and 0, the old one is the loser.
TEST(Migration, TheOldFolderWinsOnlyWithNewerBoardStorage) {
  struct Case {
    uint64_t oldNewest, newNewest;
    Loser loser;
  } cases[] = {
      {200, 100, Loser::newFolder},
      {100, 100, Loser::oldFolder},
      {100, 200, Loser::oldFolder},
      {0, 0, Loser::oldFolder},
      {1, 0, Loser::newFolder},
  };
  for (const Case& c : cases) EXPECT_EQ(pickLoser(c.oldNewest, c.newNewest), c.loser) << c.oldNewest << " " << c.newNewest;
}

// Letter case and trailing backslashes do not make another folder, nor does an empty path.
TEST(Migration, RecordedFolderIsCleanedOnlyWhenItIsAnotherOne) {
  EXPECT_TRUE(isOtherFolder(L"C:\\Games\\Ostrel", L"C:\\Apps\\Tavrin"));
  EXPECT_FALSE(isOtherFolder(L"c:\\APPS\\tavrin", L"C:\\Apps\\Tavrin"));
  EXPECT_FALSE(isOtherFolder(L"", L"C:\\Apps\\Tavrin"));
  EXPECT_FALSE(isOtherFolder(L"C:\\Apps\\Tavrin\\", L"C:\\Apps\\Tavrin"));
  EXPECT_FALSE(isOtherFolder(L"c:\\apps\\tavrin\\\\", L"C:\\Apps\\Tavrin"));
}
