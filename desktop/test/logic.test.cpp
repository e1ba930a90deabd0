// The desktop window's text rules: which address shows, what counts as the board, the
// title, the hand-over, the folder script, the placement record, the message dispatcher
// and the PDC key plan.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BoardAddress.h"
#include "Messages.h"
#include "PdcKeys.h"
#include "Placement.h"

using namespace desktop;

TEST(BoardAddress, StartChoosesArgumentThenLinkThenFile) {
  const std::wstring file = L"file:///C:/Tavrin/Tavrin.html";
  struct Case {
    std::wstring arg;
    bool link;
    std::wstring local, want;
  } cases[] = {
      {L"http://127.0.0.1:17852/", false, file, L"http://127.0.0.1:17852/"},
      {L"HTTP://127.0.0.1:17852/", false, file, L"HTTP://127.0.0.1:17852/"},
      {L"http://127.0.0.1:9000/x", true, file, L"http://127.0.0.1:9000/x"},
      {L"C:\\Tavrin\\Tavrin.html", false, file, file},
      {L"C:\\Tavrin\\Tavrin.html", true, file, L"http://127.0.0.1:17852/"},
      {L"http://127.0.0.2:17852/", false, file, file},
      {L"https://127.0.0.1:17852/", true, L"", L"http://127.0.0.1:17852/"},
      {L"", false, L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseBoardAddress(c.arg, c.link, c.local), c.want) << c.arg.c_str();
}

// An http board is matched by scheme, host and whole port, with any path: 17853 fails, and so does
// the cut-off 178. A file board must be the same file, ignoring case and whatever follows ? or #
// on either side. about:blank passes only in lower case.
TEST(BoardAddress, BoardPagesByOriginOrByFile) {
  struct Case {
    std::wstring board, u;
    bool want;
  } cases[] = {
      {L"http://127.0.0.1:17852/", L"http://127.0.0.1:17852/", true},
      {L"http://127.0.0.1:17852/", L"HTTP://127.0.0.1:17852/index.html?x#y", true},
      {L"http://127.0.0.1:17852/", L"http://127.0.0.1:17853/", false},
      {L"http://127.0.0.1:17852/", L"http://127.0.0.1:178", false},
      {L"http://127.0.0.1:17852/", L"https://127.0.0.1:17852/", false},
      {L"http://127.0.0.1:17852/", L"about:blank", true},
      {L"http://127.0.0.1:17852/", L"ABOUT:BLANK", false},
      {L"file:///C:/T/Tavrin.html", L"file:///c:/t/TAVRIN.HTML?a#b", true},
      {L"file:///C:/T/Tavrin.html#x", L"file:///C:/T/Tavrin.html", true},
      {L"file:///C:/T/Tavrin.html", L"file:///C:/T/Other.html", false},
      {L"file:///C:/T/Tavrin.html", L"file:///C:/T/Tavrin.html.evil", false},
      {L"file:///C:/T/Tavrin.html", L"https://example.com/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isBoardAddress(c.u, c.board), c.want) << c.board.c_str() << " " << c.u.c_str();
}

TEST(BoardAddress, TitleOutsideTargetsAndHandover) {
  EXPECT_EQ(windowTitle(L"Http://127.0.0.1:17852/"), L"Tavrin  -  EuroScope link");
  EXPECT_EQ(windowTitle(L"file:///C:/T/Tavrin.html"), L"Tavrin");
  for (auto t : {L"https://example.com", L"HTTP://x", L"mailto:a@b"}) EXPECT_TRUE(opensOutside(t)) << t;
  for (auto t : {L"ftp://x/", L"javascript:alert(1)", L"file:///C:/x", L"about:blank"}) EXPECT_FALSE(opensOutside(t)) << t;

  // 26 characters: 23 of address, two written zeros and the literal's own. The zeros at the end
  // must not reach the address.
  const wchar_t data[] = L"http://127.0.0.1:17852/\0\0";
  EXPECT_EQ(handoverAddress(data, sizeof data), L"http://127.0.0.1:17852/");
  EXPECT_EQ(handoverAddress(data, 4 * sizeof(wchar_t) + 1), L"http");  // whole characters only
  // One byte is less than a character, so nothing is read.
  EXPECT_EQ(handoverAddress(data, 1), L"");
  EXPECT_EQ(handoverAddress(L"\0\0", 2 * sizeof(wchar_t)), L"");
  // Only the parts after ? and # differ, so it is the same page and the board is not loaded again.
  EXPECT_FALSE(handoverNavigates(L"http://127.0.0.1:17852/?a", L"http://127.0.0.1:17852/#b"));
  EXPECT_TRUE(handoverNavigates(L"HTTP://127.0.0.1:17852/", L"http://127.0.0.1:17852/"));  // case counts
  EXPECT_FALSE(handoverNavigates(L"", L"http://127.0.0.1:17852/"));
}

TEST(BoardAddress, FolderScriptEscapesAndDropsControls) {
  // Backslashes and quotes get a backslash, so a folder name cannot end the script's string early.
  EXPECT_EQ(folderScript(L"C:\\Users\\a \"b\"\\Tavrin"), L"window.TAVRIN_DIR=\"C:\\\\Users\\\\a \\\"b\\\"\\\\Tavrin\";");
  // Newline and tab vanish, giving xyz, while the accented letter stays as it is.
  EXPECT_EQ(folderScript(L"C:\\x\ny\tz\u00e9"), L"window.TAVRIN_DIR=\"C:\\\\xyz\u00e9\";");
}

TEST(Placement, ReadsOnlyWholeRecords) {
  Placement p;
  p.flags = 2, p.showCmd = 3, p.minX = -1, p.minY = -1, p.maxX = -8, p.maxY = -8;
  p.left = -1700, p.top = 20, p.right = -100, p.bottom = 970;
  auto bytes = writePlacement(p);
  std::string s(bytes.begin(), bytes.end());
  // Little-endian 32-bit numbers: the length 44 (0x2C), flags 2, showCmd 3. Eight coordinates
  // follow, so 11 numbers of 4 bytes make the 44. The explicit 12 is needed because the literal
  // contains zeros.
  EXPECT_EQ(s.substr(0, 12), std::string("\x2C\0\0\0\x02\0\0\0\x03\0\0\0", 12));
  auto back = readPlacement(s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->left, -1700);
  EXPECT_EQ(back->bottom, 970);
  EXPECT_EQ(back->maxX, -8);
  EXPECT_EQ(back->showCmd, 3);

  // Still 44 bytes long, but the record claims 40, so the stated length is checked as well as the
  // real one.
  std::string wrongLength = s;
  wrongLength[0] = 40;
  // Empty, one byte short, one byte too long and a wrong stated length are each refused whole.
  for (const std::string& bad : {std::string(), s.substr(0, 43), s + "x", wrongLength}) EXPECT_FALSE(readPlacement(bad));

  // A minimized window (2) comes back as normal (1), so the state is not restored as minimized.
  p.showCmd = 2;
  EXPECT_EQ(readPlacement(std::string(writePlacement(p).data(), kPlacementBytes))->showCmd, 1);
}

// exit-done and pdc-send must match exactly, in case and without a trailing blank. The
// update-install: prefix may have any case, but its value keeps its own. Values of 1 to 64
// characters pass; 65, none, a blank or a non-ASCII letter give UpdateRefused, not None, so the
// request is still recognised.
TEST(Messages, RouteEveryText) {
  struct Case {
    std::wstring text;
    BoardRequest want;
    std::string value;
  } cases[] = {
      {L"exit-done", BoardRequest::ExitDone, ""},
      {L"EXIT-DONE", BoardRequest::None, ""},
      {L"pdc-send", BoardRequest::PdcSend, ""},
      {L"PDC-SEND", BoardRequest::None, ""},
      {L"pdc-send ", BoardRequest::None, ""},
      {L"update-install:abc123", BoardRequest::UpdateInstall, "abc123"},
      {L"UPDATE-INSTALL:Key!~", BoardRequest::UpdateInstall, "Key!~"},
      {L"update-install:" + std::wstring(64, L'k'), BoardRequest::UpdateInstall, std::string(64, 'k')},
      {L"update-install:" + std::wstring(65, L'k'), BoardRequest::UpdateRefused, ""},
      {L"update-install:", BoardRequest::UpdateRefused, ""},
      {L"update-install:a b", BoardRequest::UpdateRefused, ""},
      {L"update-install:caf\u00e9", BoardRequest::UpdateRefused, ""},
      {L"pdc-sent", BoardRequest::None, ""},
      {L"", BoardRequest::None, ""},
      {L"hello", BoardRequest::None, ""},
  };
  for (const auto& c : cases) {
    Routed r = route(c.text);
    EXPECT_EQ(r.request, c.want) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(r.value, c.value);
  }
  // An empty reason means success; any other text follows the pdc-failed: prefix.
  EXPECT_EQ(pdcAnswer(L""), L"pdc-sent");
  EXPECT_EQ(pdcAnswer(L"EuroScope window not found"), L"pdc-failed:EuroScope window not found");
}

TEST(PdcKeys, PlainKeysOnlyAndStopAtTheFirstThatIsNot) {
  // Layouts as VkKeyScanW answers them: '.' on VK_OEM_PERIOD, letters on their own keys.
  std::map<wchar_t, short> us{{L'.', 0xBE}, {L'p', 0x50}, {L'd', 0x44}, {L'c', 0x43}};
  // Each call changes a fresh copy of the US layout, so cases do not affect each other. at()
  // throws for a character outside the layout, so asking for any key but these four fails the
  // test.
  auto with = [&](std::map<wchar_t, short> changes) {
    auto layout = us;
    for (auto [c, k] : changes) layout[c] = k;
    return pdcKeys([layout](wchar_t c) { return layout.at(c); });
  };
  PdcKeys plain = with({});
  EXPECT_TRUE(plain.complete);
  // The keys come in typing order, each as the low byte of the layout's answer.
  EXPECT_EQ(plain.keys, (std::vector<uint8_t>{0xBE, 0x50, 0x44, 0x43}));

  // The high byte holds the modifiers: 1 Shift, 2 Ctrl, 4 Alt. So 0x443 is key 0x43 with Alt, and
  // -1 means that the layout lacks the character.
  struct Case {
    std::map<wchar_t, short> change;
    size_t typed;
  } cases[] = {
      {{{L'.', 0x1BE}}, 0},  // "." needs Shift: nothing typed
      {{{L'd', 0x244}}, 2},  // "d" needs Ctrl: ".p" typed
      {{{L'c', 0x443}}, 3},  // Alt
      {{{L'p', -1}}, 1},     // no key at all
  };
  for (const auto& c : cases) {
    PdcKeys k = with(c.change);
    // The keys before the refused one are kept, and complete tells the caller that the plan stops
    // short.
    EXPECT_FALSE(k.complete);
    EXPECT_EQ(k.keys.size(), c.typed);
  }
}
