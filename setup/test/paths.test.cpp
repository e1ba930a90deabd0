/*
 * Pins down the path and command-line rules that decide where the setup installs and what it may
 * delete. The cases are plain text comparisons in which no folder has to exist, so most are tables
 * of input and expected result.
 */
#include <gtest/gtest.h>

#include "Paths.h"

using namespace setup;

// A folder already named Tavrin is kept with its spelling, a last part named Ostrel is replaced,
// and anything else gets Tavrin appended. "D:\Tavrin2" shows that the whole name must match.
TEST(InstallFolder, AlwaysEndsInAFolderNamedTavrin) {
  struct Case {
    const wchar_t* picked;
    const wchar_t* folder;
  } cases[] = {
      {L"D:\\Apps", L"D:\\Apps\\Tavrin"},
      {L"D:\\Apps\\Tavrin\\", L"D:\\Apps\\Tavrin"},
      {L"D:\\Apps\\tAVRIN\\\\\\", L"D:\\Apps\\tAVRIN"},
      {L"D:\\Games\\Ostrel", L"D:\\Games\\Tavrin"},
      {L"D:\\Games\\OSTREL\\", L"D:\\Games\\Tavrin"},
      {L"C:\\Ostrel", L"C:\\Tavrin"},
      {L"C:\\", L"C:\\Tavrin"},
      {L"C:\\\\", L"C:\\Tavrin"},
      {L"D:\\Tavrin2", L"D:\\Tavrin2\\Tavrin"},
      {L"\\\\server\\share\\tools", L"\\\\server\\share\\tools\\Tavrin"},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseInstallFolder(c.picked), c.folder) << c.picked;
}

// Switches ignore case and unknown ones are skipped. The last folder given wins, but an empty
// "/D=" does not erase an earlier one.
TEST(CommandLine, EveryArgumentInOrder) {
  struct Case {
    std::vector<std::wstring> args;
    bool uninstall, silent, run;
    const wchar_t* folder;
  } cases[] = {
      {{}, false, false, false, L""},
      {{L"/s", L"/RUN"}, false, true, true, L""},
      {{L"/Uninstall", L"/S"}, true, true, false, L""},
      {{L"/D=C:\\Apps"}, false, false, false, L"C:\\Apps\\Tavrin"},
      {{L"/d=C:\\One", L"/D=C:\\Two\\Tavrin\\"}, false, false, false, L"C:\\Two\\Tavrin"},
      // The earlier product's folder is taken as it is: its files are cleaned up there.
      {{L"/D=C:\\Games\\Ostrel\\"}, false, false, false, L"C:\\Games\\Ostrel"},
      {{L"/D=", L"/X", L"S", L"/Silent", L"/D"}, false, false, false, L""},
      {{L"/D=C:\\Apps", L"/D="}, false, false, false, L"C:\\Apps\\Tavrin"},
  };
  for (const Case& c : cases) {
    Options o = parseArguments(c.args);
    EXPECT_EQ(o.uninstall, c.uninstall);
    EXPECT_EQ(o.silent, c.silent);
    EXPECT_EQ(o.run, c.run);
    EXPECT_EQ(o.folder, c.folder);
  }
}

// Case and trailing backslashes make no difference, but a longer name or a parent folder is a
// different folder.
TEST(Folders, SameFolderWrittenAnotherWay) {
  EXPECT_TRUE(sameFolder(L"C:\\Apps\\Tavrin\\", L"c:\\apps\\TAVRIN"));
  EXPECT_TRUE(sameFolder(L"C:\\", L"C:\\\\"));
  EXPECT_FALSE(sameFolder(L"C:\\Apps\\Tavrin", L"C:\\Apps\\Tavrin2"));
  EXPECT_FALSE(sameFolder(L"C:\\Apps\\Tavrin", L"C:\\Apps"));
}

// A match has to end at a path separator, so "C:\WindowsApps" is not inside "C:\Windows". A folder
// counts as inside itself, nothing is inside an empty folder, and forward slashes work like
// backslashes.
TEST(Folders, InsideAFolderIgnoringCase) {
  EXPECT_TRUE(isInside(L"C:\\Windows\\Tavrin", L"c:\\windows"));
  EXPECT_TRUE(isInside(L"C:\\WINDOWS\\System32\\Tavrin", L"C:\\Windows\\"));
  EXPECT_TRUE(isInside(L"C:\\Windows", L"C:\\Windows"));
  EXPECT_FALSE(isInside(L"C:\\WindowsApps\\Tavrin", L"C:\\Windows"));
  EXPECT_FALSE(isInside(L"D:\\Windows\\Tavrin", L"C:\\Windows"));
  EXPECT_FALSE(isInside(L"C:\\Win", L"C:\\Windows"));
  EXPECT_FALSE(isInside(L"C:\\Tavrin", L""));
  EXPECT_TRUE(isInside(L"C:/Windows/System32/Tavrin", L"C:\\Windows"));
}

// Without the quotes cmd would split the command at the "&" in the folder name. The ping only
// passes time until the uninstaller has ended.
TEST(SelfDelete, QuotesBothPaths) {
  EXPECT_EQ(selfDeleteCommand(L"C:\\A & B\\Tavrin\\uninstall.exe", L"C:\\A & B\\Tavrin"),
            L"cmd.exe /c ping -n 3 127.0.0.1 >nul & del /f /q \"C:\\A & B\\Tavrin\\uninstall.exe\" & rmdir "
            L"\"C:\\A & B\\Tavrin\"");
}

TEST(SelfDelete, RefusesPathsCmdWouldRewrite) {
  // cmd expands %NAME% and !NAME! even inside quotes; a quote would end the argument.
  for (const wchar_t* folder : {L"C:\\%TEMP%\\Tavrin", L"C:\\x!PATH!\\Tavrin", L"C:\\a\" & calc & \"\\Tavrin",
                                L"C:\\a\nb\\Tavrin", L""}) {
    EXPECT_EQ(selfDeleteCommand(std::wstring(folder) + L"\\uninstall.exe", folder), L"") << folder;
    // Here the program path is harmless, so the refusal must come from the folder argument alone.
    EXPECT_EQ(selfDeleteCommand(L"C:\\Tavrin\\uninstall.exe", folder), L"") << folder;
  }
}
