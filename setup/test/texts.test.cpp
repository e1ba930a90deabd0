/*
 * Pins the exact wording the setup program shows and the values it registers for uninstalling. The
 * version people see is worked out from the release string, and the dialog texts are expected to
 * carry that form, while the uninstall values keep the release string itself. A change of wording
 * therefore has to be made here as well.
 */
#include <gtest/gtest.h>

#include "Texts.h"

using namespace setup;

// The first number drops by one and the rest stays: 12.10.7 becomes 11.10.7. A first number below
// 2, one with no dot after it, or text that is no number gives the general phrase instead.
TEST(Brand, VersionPeopleSee) {
  struct Case {
    const wchar_t* release;
    const wchar_t* brand;
  } cases[] = {
      {L"2.5.3", L"Tavrin 1.5.3"}, {L"2.4.0", L"Tavrin 1.4"},         {L"2.0.0", L"Tavrin 1.0"},
      {L"2.4", L"Tavrin 1.4"},     {L"12.10.7", L"Tavrin 11.10.7"},   {L"1.9.2", L"an earlier version"},
      {L"0.3", L"an earlier version"}, {L"3", L"an earlier version"}, {L"", L"an earlier version"},
      {L"beta.1", L"an earlier version"},
  };
  for (const Case& c : cases) EXPECT_EQ(brandVersion(c.release), c.brand) << c.release;
}

// The first argument is the installed release, empty when there is none; the second is the one
// being installed.
TEST(FirstDialog, InstructionByInstalledRelease) {
  EXPECT_EQ(firstInstruction(L"", L"2.5.3"), L"Install Tavrin 1.5.3");
  EXPECT_EQ(firstInstruction(L"2.5.3", L"2.5.3"), L"Install Tavrin 1.5.3 again");
  EXPECT_EQ(firstInstruction(L"2.4.0", L"2.5.3"), L"Update Tavrin 1.4 to Tavrin 1.5.3");
  EXPECT_EQ(firstInstruction(L"1.9.2", L"2.5.3"), L"Update an earlier version to Tavrin 1.5.3");
  // Exact text: "2.5.3.0" is another release string.
  EXPECT_EQ(firstInstruction(L"2.5.3.0", L"2.5.3"), L"Update Tavrin 1.5.3 to Tavrin 1.5.3");
}

TEST(LastDialog, AddsTheUnloadSentenceOnlyWhenAFileWasInUse) {
  // The text for a file in use must be this one with a paragraph added, so it serves as the prefix
  // below.
  const std::wstring plain = lastContent(L"C:\\T\\Tavrin.dll", false, L"2.5.3");
  EXPECT_EQ(plain,
            L"To link it to EuroScope:\n  1. OTHER SET > Plug-ins > Load\n  2. Choose this file:\nC:\\T\\Tavrin.dll\n"
            L"  3. Type  .tavrin  in the EuroScope command line.\n\nTavrin also opens on its own from the Start menu.");
  EXPECT_EQ(lastContent(L"C:\\T\\Tavrin.dll", true, L"2.5.3"),
            plain + L"\n\nEuroScope still has the old plug-in loaded. Unload it and load it again, or restart "
                    L"EuroScope, to use Tavrin 1.5.3.");
  EXPECT_EQ(lastInstruction(L"2.5.3"), L"Tavrin 1.5.3 is installed");
}

TEST(UninstallKey, EveryValue) {
  // The size is 1023 bytes over 5 MiB, one short of another KiB. The expected number is 5 * 1024 +
  // 400 = 5520, so those bytes add nothing.
  const auto values = uninstallValues(L"C:\\Apps\\Tavrin", L"2.5.3", 5u * 1024 * 1024 + 1023);
  struct Expected {
    const wchar_t* name;
    bool dword;
    const wchar_t* text;
    uint32_t number;
  } expected[] = {
      {L"DisplayName", false, L"Tavrin", 0},
      {L"DisplayVersion", false, L"2.5.3", 0},
      {L"Publisher", false, L"Tavrin", 0},
      {L"DisplayIcon", false, L"C:\\Apps\\Tavrin\\Tavrin.exe", 0},
      {L"InstallLocation", false, L"C:\\Apps\\Tavrin", 0},
      {L"UninstallString", false, L"\"C:\\Apps\\Tavrin\\uninstall.exe\" /uninstall", 0},
      {L"QuietUninstallString", false, L"\"C:\\Apps\\Tavrin\\uninstall.exe\" /uninstall /S", 0},
      {L"EstimatedSize", true, L"", 5 * 1024 + 400},
      {L"NoModify", true, L"", 1},
      {L"NoRepair", true, L"", 1},
  };
  // Stops the test on a different count, as the loop would otherwise index past the end of the
  // expected rows. Rows are compared by position, so their order matters too.
  ASSERT_EQ(values.size(), std::size(expected));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].name, expected[i].name);
    EXPECT_EQ(values[i].dword, expected[i].dword) << expected[i].name;
    EXPECT_EQ(values[i].text, expected[i].text);
    EXPECT_EQ(values[i].number, expected[i].number) << expected[i].name;
  }
}
