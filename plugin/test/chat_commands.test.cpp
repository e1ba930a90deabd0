/*
 * Types chat lines into compileCommand and checks three effects: the lines said back, the shell
 * calls made and the read-only flag. The Chat fixture replaces the platform's shell with a
 * recorder, so no browser or program is started, and uses a temporary folder as the plug-in's
 * folder. Whether Tavrin.exe exists there, and what the fake shell returns, decides between the
 * program and the browser. The Lifecycle tests at the end need no fixture: they call the token,
 * folder, start message and file loading functions directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ChatCommands.h"
#include "Lifecycle.h"
#include "Platform.h"

using namespace tavrin;

namespace {

// The defaulted comparison lets a test compare whole lists of calls, which also checks their
// number and order.
struct ShellCall {
  std::string file, params, dir;
  bool operator==(const ShellCall&) const = default;
};

const char* kBrowserMsg = "Opening http://127.0.0.1:17852/";
const char* kStatus = ". Commands: .tavrin, .tavrin browser, .tavrin readonly on, .tavrin readonly off";

// `said` and `shell` hold the effects of the latest line only, while `readOnly` and `shellResult`
// last from one line to the next within a test.
struct Chat : ::testing::Test {
  std::vector<std::string> said;
  std::vector<ShellCall> shell;
  // Above 32, so by default every shell call counts as a successful start.
  intptr_t shellResult = 42;
  bool readOnly = false;
  std::filesystem::path folder;

  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder. Tests
    // within one process share the name, so each must leave nothing behind.
    folder = std::filesystem::temp_directory_path() / ("tavrin-chat-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    platform::setShellHandler([this](const std::string& f, const std::string& p, const std::string& d) {
      shell.push_back({f, p, d});
      return shellResult;
    });
  }
  void TearDown() override {
    // The handler holds `this`, so it has to go before the fixture does.
    platform::setShellHandler(nullptr);
    // Also takes away the Tavrin.exe of withProgram(); left in place, it would make a later test
    // find a program it expects to be absent.
    std::filesystem::remove_all(folder);
  }
  // The file only has to exist: the shell is faked, so its two bytes are never run.
  void withProgram() { std::ofstream(folder / "Tavrin.exe") << "MZ"; }
  std::string program() const { return folder.string() + "/Tavrin.exe"; }

  // Empties both logs first, so a test can type several lines and check each on its own. The
  // result tells whether the line was taken as one of ours.
  bool type(const std::string& line, bool running = true) {
    said.clear();
    shell.clear();
    ChatContext context{running, readOnly, 17852, folder.string(), [this](const std::string& t) { said.push_back(t); }};
    return compileCommand(line, context);
  }
};

}  // namespace

TEST_F(Chat, OnlyOurCommandsAreTaken) {
  // The command word must match in full, dot included, and come first: a longer word such as
  // .tavrinx is left alone, and so are blank lines.
  for (const char* line : {".tavrinx", "tavrin", "", "   \t", ".tavrin2 open", ".czwgbrowser", "x .tavrin"}) {
    EXPECT_FALSE(type(line)) << line;
    EXPECT_TRUE(said.empty()) << line;
    EXPECT_TRUE(shell.empty()) << line;
  }
}

TEST_F(Chat, OpenWithoutTheProgramGoesToTheBrowser) {
  // The three command names work alike, in upper or lower case. Tabs, line ends and repeated
  // spaces around the words do not matter, and words after "open" are ignored.
  for (const char* line : {".TAVRIN", ".Ostrel OPEN", ".tavrin open now", "\t.czwg\r\n", ".czwg   browser"}) {
    EXPECT_TRUE(type(line)) << line;
    EXPECT_EQ(said, std::vector<std::string>{kBrowserMsg}) << line;
    EXPECT_EQ(shell, (std::vector<ShellCall>{{"http://127.0.0.1:17852/", "", ""}})) << line;
  }
}

TEST_F(Chat, OpenStartsTheProgramBesideThePlugIn) {
  withProgram();
  EXPECT_TRUE(type(".tavrin"));
  EXPECT_EQ(said, std::vector<std::string>{"Opening Tavrin."});
  // The program gets the address as its parameter and its own folder as the working directory; a
  // browser call passes the address as the file and leaves the other two empty.
  EXPECT_EQ(shell, (std::vector<ShellCall>{{program(), "http://127.0.0.1:17852/", folder.string()}}));

  // "browser" never starts the program.
  EXPECT_TRUE(type(".tavrin browser"));
  EXPECT_EQ(said, std::vector<std::string>{kBrowserMsg});
  EXPECT_EQ(shell, (std::vector<ShellCall>{{"http://127.0.0.1:17852/", "", ""}}));

  // A refused start (32 or below) falls back to the browser, whatever the browser answers.
  shellResult = 32;
  // The fake gives 32 for the browser as well, yet the line still counts as taken and the message
  // is the browser's.
  EXPECT_TRUE(type(".ostrel open"));
  EXPECT_EQ(said, std::vector<std::string>{kBrowserMsg});
  EXPECT_EQ(shell, (std::vector<ShellCall>{{program(), "http://127.0.0.1:17852/", folder.string()},
                                           {"http://127.0.0.1:17852/", "", ""}}));
}

TEST_F(Chat, NothingOpensWhileTheLinkIsStopped) {
  // The program is there on purpose: with the link stopped, even an available program must not be
  // started.
  withProgram();
  for (const char* line : {".tavrin", ".tavrin browser", ".czwg open"}) {
    EXPECT_TRUE(type(line, false)) << line;
    EXPECT_EQ(said, std::vector<std::string>{"The link is not running."}) << line;
    EXPECT_TRUE(shell.empty()) << line;
  }
}

TEST_F(Chat, ReadOnlySwitch) {
  struct Case {
    const char* line;
    bool before, after;
  };
  // "on", "yes" and "1" switch it on. The last two rows ask for the state already in force, which
  // must stay as it is and still be answered.
  const Case cases[] = {
      {".tavrin readonly on", false, true},   {".tavrin readonly yes", false, true},
      {".tavrin readonly 1", false, true},    {".TAVRIN READONLY OFF", true, false},
      {".czwg readonly off now", true, false}, {".ostrel readonly Off", false, false},
      {".tavrin readonly on", true, true},
  };
  for (const Case& c : cases) {
    readOnly = c.before;
    EXPECT_TRUE(type(c.line)) << c.line;
    EXPECT_EQ(readOnly, c.after) << c.line;
    EXPECT_EQ(said, std::vector<std::string>{c.after ? "Read-only: the board cannot change anything."
                                                     : "The board can make changes."})
        << c.line;
    EXPECT_TRUE(shell.empty());
  }
}

// An unknown word, or "readonly" with no value, must only report. The flag is checked after each
// line, so a bare "readonly" cannot act as a toggle.
TEST_F(Chat, AnythingElseShowsTheStatus) {
  struct Case {
    const char* line;
    bool running, readOnly;
    std::string text;
  };
  const Case cases[] = {
      {".tavrin readonly", true, false, std::string("Link running") + kStatus},
      {".tavrin status", true, true, std::string("Link running, read-only") + kStatus},
      {".czwg help me", false, false, std::string("Link stopped") + kStatus},
      {".ostrel readonly", false, true, std::string("Link stopped, read-only") + kStatus},
  };
  for (const Case& c : cases) {
    readOnly = c.readOnly;
    EXPECT_TRUE(type(c.line, c.running)) << c.line;
    EXPECT_EQ(readOnly, c.readOnly) << c.line;
    EXPECT_EQ(said, std::vector<std::string>{c.text}) << c.line;
  }
}

// A set drops duplicates, so 50 entries after 50 rounds mean that no token came twice.
TEST(Lifecycle, TokensAre32LowercaseHexAndNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string token;
    ASSERT_TRUE(makeToken(token));
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(Lifecycle, FolderOfAPath) {
  struct Case {
    const char* path;
    const char* folder;
  };
  // The cut is at the last separator of either kind, so C:/x\y/Tavrin.dll gives C:/x\y. With no
  // separator, or only a leading one, the folder is empty.
  const Case cases[] = {
      {"C:\\EuroScope\\Plugins\\Tavrin.dll", "C:\\EuroScope\\Plugins"},
      {"C:/x\\y/Tavrin.dll", "C:/x\\y"},
      {"/opt/tavrin/libtavrin.so", "/opt/tavrin"},
      {"Tavrin.dll", ""},
      {"", ""},
      {"\\Tavrin.dll", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
  EXPECT_FALSE(pluginFolder().empty());
}

TEST(Lifecycle, StartMessages) {
  EXPECT_EQ(startMessage(true, ""), "Tavrin 1.5.3 ready. Type .tavrin to open Tavrin.");
  EXPECT_EQ(startMessage(false, "port 17852 is already in use"), "Could not start: port 17852 is already in use.");
}

TEST(Lifecycle, FileLoaderReadsRawBytes) {
  auto path = std::filesystem::temp_directory_path() / ("tavrin-raw-" + std::to_string(::getpid()));
  // The length is given because of the NUL inside: without it the string would end after four
  // bytes. The CR LF pair and 0x1a are bytes that a text-mode read on Windows would change or stop
  // at.
  const std::string bytes("a\r\nb\0c\x1a\xff", 8);
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(path, std::ios::binary) << bytes;
  // Old content shows whether the loader replaces the string or appends to it.
  std::string got = "old";
  EXPECT_TRUE(fileLoader(path.string())(got));
  EXPECT_EQ(got, bytes);
  std::filesystem::remove(path);
  EXPECT_FALSE(fileLoader(path.string())(got));
}
