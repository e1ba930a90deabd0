/*
 * Checks how installed files are written, replaced and cleaned up, without touching a disk. The
 * functions under test get a FakeFolder, which keeps names and contents in memory and imitates the
 * refusals Windows gives for files in use. Each test fills the folder, calls one function and
 * compares what is left, so a forgotten temporary copy fails a test just as a lost file does.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Files.h"

using namespace setup;

namespace {

// At a star it tries both ways: the star stands for nothing, or it swallows one character and is
// tried again. "a.old5" fits "a.old*" after the star has taken the 5. Case matters here, unlike on
// Windows.
bool glob(const wchar_t* n, const wchar_t* p) {
  if (*p == 0) return *n == 0;
  if (*p == L'*') return glob(n, p + 1) || (*n && glob(n + 1, p));
  return *n == *p && glob(n + 1, p + 1);
}
bool globMatch(const std::wstring& name, const std::wstring& pattern) { return glob(name.c_str(), pattern.c_str()); }

// One folder "F" as Windows treats it: a running program's file can be renamed but not
// deleted or replaced; a locked file can be neither.
class FakeFolder : public FileOps {
 public:
  std::map<std::wstring, std::string> files;  // name -> content
  // A name in running can still be moved but not written, replaced or removed; one in locked
  // cannot be moved either.
  std::set<std::wstring> running, locked, subfolders;
  bool diskFull = false, failSecondMove = false, removed = false;
  // A fixed tick makes the names of files moved aside predictable, as in "Tavrin.dll.old4242".
  uint64_t now = 4242;

  // Cuts off the folder, so "F\Tavrin.dll" becomes "Tavrin.dll", and fails the test when a path
  // points outside "F".
  static std::wstring name(const std::wstring& path) {
    EXPECT_EQ(path.substr(0, 2), L"F\\") << path;
    return path.substr(2);
  }
  bool pinned(const std::wstring& n) const { return running.count(n) || locked.count(n); }

  unsigned long write(const std::wstring& path, std::string_view data) override {
    std::wstring n = name(path);
    if (pinned(n)) return 32;
    // A full disk leaves half the data behind (one byte of "new"), so a test notices when the
    // broken file is not removed.
    files[n] = diskFull ? std::string(data.substr(0, data.size() / 2)) : std::string(data);
    return diskFull ? 112 : 0;
  }
  unsigned long moveReplacing(const std::wstring& from, const std::wstring& to) override {
    std::wstring a = name(from), b = name(to);
    if (!files.count(a)) return 2;
    // This refusal for a target in use is what forces writeInstalledFile to move the old file
    // aside.
    if (pinned(a) || pinned(b)) return 5;
    files[b] = files[a];
    files.erase(a);
    return 0;
  }
  unsigned long move(const std::wstring& from, const std::wstring& to) override {
    std::wstring a = name(from), b = name(to);
    if (!files.count(a)) return 2;
    if (files.count(b)) return 183;
    if (locked.count(a)) return 32;
    // Despite its name the flag goes by the file name, not by a count: a move from
    // "Tavrin.exe.new" fails, one from "Tavrin.exe" does not. The length test keeps the
    // subtraction from wrapping around.
    if (failSecondMove && a.size() > 4 && a.substr(a.size() - 4) == L".new") return 5;
    files[b] = files[a];
    files.erase(a);
    // A running program stays tied to its file, so the new name becomes pinned and the old one is
    // free again.
    if (running.erase(a)) running.insert(b);
    return 0;
  }
  unsigned long remove(const std::wstring& path) override {
    std::wstring n = name(path);
    if (!files.count(n)) return 2;
    if (pinned(n)) return 5;
    files.erase(n);
    return 0;
  }
  void removeFolder(const std::wstring& folder) override {
    EXPECT_EQ(folder, L"F");
    // Like Windows, which refuses to remove a folder with anything in it; the fake notes whether
    // the removal would have worked.
    removed = files.empty() && subfolders.empty();
  }
  std::vector<std::wstring> match(const std::wstring& folder, const std::wstring& pattern) override {
    EXPECT_EQ(folder, L"F");
    std::vector<std::wstring> out;
    for (const auto& [n, content] : files)
      if (globMatch(n, pattern)) out.push_back(n);
    return out;
  }
  uint64_t tick() override { return now; }

  std::set<std::wstring> names() const {
    std::set<std::wstring> out;
    for (const auto& [n, content] : files) out.insert(n);
    return out;
  }
};

}  // namespace

// The second write goes over an existing file that nobody uses, so it must be replaced directly
// and not reported as in use.
TEST(WriteInstalledFile, FreshAndReplacedFilesLeaveNoNewFile) {
  FakeFolder f;
  EXPECT_EQ(writeInstalledFile(f, L"F", L"Tavrin.dll", "one").error, 0u);
  WriteResult again = writeInstalledFile(f, L"F", L"Tavrin.dll", "two");
  EXPECT_EQ(again.error, 0u);
  EXPECT_FALSE(again.replacedInUse);
  EXPECT_EQ(f.files, (std::map<std::wstring, std::string>{{L"Tavrin.dll", "two"}}));
}

// The loaded file keeps its content under the name with the tick, while the new content takes over
// the plain name.
TEST(WriteInstalledFile, AFileInUseIsMovedAsideWithTheTick) {
  FakeFolder f;
  f.files[L"Tavrin.dll"] = "loaded";
  f.running.insert(L"Tavrin.dll");
  WriteResult r = writeInstalledFile(f, L"F", L"Tavrin.dll", "new");
  EXPECT_EQ(r.error, 0u);
  EXPECT_TRUE(r.replacedInUse);
  EXPECT_EQ(f.files, (std::map<std::wstring, std::string>{{L"Tavrin.dll", "new"}, {L"Tavrin.dll.old4242", "loaded"}}));
}

// The target is running in all three cases, so a direct replacement is refused each time. In the
// last one the old file has already been moved aside when the new one fails to take its name; the
// expected result therefore requires that it is moved back.
TEST(WriteInstalledFile, FailuresKeepTheInstalledFileAndRemoveTheNewOne) {
  struct Case {
    const char* what;
    bool locked, diskFull, failSecondMove;
    unsigned long error;
  } cases[] = {
      {"locked against moves", true, false, false, 32},
      {"disk full", false, true, false, 112},
      {"new file cannot take the name", false, false, true, 5},
  };
  for (const Case& c : cases) {
    FakeFolder f;
    f.files[L"Tavrin.exe"] = "installed";
    f.running.insert(L"Tavrin.exe");
    if (c.locked) f.locked.insert(L"Tavrin.exe");
    f.diskFull = c.diskFull;
    f.failSecondMove = c.failSecondMove;
    WriteResult r = writeInstalledFile(f, L"F", L"Tavrin.exe", "new");
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_FALSE(r.replacedInUse) << c.what;
    EXPECT_EQ(f.files, (std::map<std::wstring, std::string>{{L"Tavrin.exe", "installed"}})) << c.what;
  }
}

// After an installed name, ".old" may be followed by anything or nothing, but ".new" must be the
// end: "Tavrin.exe.new" goes and "Tavrin.html.new2" stays. A copy still running survives without
// disturbing the rest.
TEST(Leftovers, OnlyOldAndNewCopiesOfInstalledFiles) {
  FakeFolder f;
  for (const wchar_t* n : {L"Tavrin.dll", L"Tavrin.dll.old123", L"Tavrin.dll.old", L"Tavrin.exe.new", L"INSTALL.txt.old9",
                           L"Tavrin.html.new2", L"Tavrin.dllx", L"uninstall.exe", L"Ostrel.dll.old5"})
    f.files[n] = "x";
  f.files[L"Tavrin.exe.old77"] = "still running";
  f.running.insert(L"Tavrin.exe.old77");
  deleteLeftovers(f, L"F");
  EXPECT_EQ(f.names(), (std::set<std::wstring>{L"Tavrin.dll", L"Tavrin.html.new2", L"Tavrin.dllx", L"uninstall.exe",
                                               L"Ostrel.dll.old5", L"Tavrin.exe.old77"}));
}

// The plain clean-up removes the earlier product's files but leaves INSTALL.txt and uninstall.exe,
// which the current install uses too. The full one takes these as well, except an uninstaller that
// is the running program.
TEST(OldFiles, PlainAndFullCleanUp) {
  const std::set<std::wstring> start{L"Ostrel.dll",  L"Ostrel.dll.old5", L"Ostrel.html.new",  L"Zentor-SIM.exe",
                                     L"INSTALL.txt", L"INSTALL.txt.bak", L"uninstall.exe",    L"Tavrin.dll",
                                     L"Tavrin.exe",  L"notes.txt",       L"Zentor-SIM.exe.x"};
  struct Case {
    bool full;
    const wchar_t* self;
    std::set<std::wstring> left;
  } cases[] = {
      {false, L"C:\\elsewhere\\Tavrin-Setup.exe",
       {L"INSTALL.txt", L"INSTALL.txt.bak", L"uninstall.exe", L"Tavrin.dll", L"Tavrin.exe", L"notes.txt",
        L"Zentor-SIM.exe.x"}},
      {true, L"C:\\elsewhere\\Tavrin-Setup.exe", {L"Tavrin.dll", L"Tavrin.exe", L"notes.txt", L"Zentor-SIM.exe.x"}},
      // The running uninstaller is not deleted under itself (names compare ignoring case).
      {true, L"f\\UNINSTALL.EXE", {L"uninstall.exe", L"Tavrin.dll", L"Tavrin.exe", L"notes.txt", L"Zentor-SIM.exe.x"}},
  };
  for (const Case& c : cases) {
    FakeFolder f;
    for (const std::wstring& n : start) f.files[n] = "x";
    cleanOldFiles(f, L"F", c.full, c.self);
    EXPECT_EQ(f.names(), c.left);
    // Something is left in every case, so the folder must remain.
    EXPECT_FALSE(f.removed);
  }
}

TEST(OldFiles, AnOldFolderWithOnlyOldFilesGoesAway) {
  FakeFolder f;
  for (const wchar_t* n : {L"Ostrel.dll", L"Ostrel.html", L"Zentor-SIM.exe", L"INSTALL.txt", L"uninstall.exe"})
    f.files[n] = "x";
  cleanOldFiles(f, L"F", true, L"C:\\Setup.exe");
  EXPECT_TRUE(f.files.empty());
  EXPECT_TRUE(f.removed);
}

// A running program cannot be deleted, so it gives up its name and waits under the tick name for a
// later clean-up.
TEST(OldFiles, ARunningOldProgramIsMovedAside) {
  FakeFolder f;
  f.files[L"Zentor-SIM.exe"] = "running";
  f.running.insert(L"Zentor-SIM.exe");
  cleanOldFiles(f, L"F", false, L"");
  EXPECT_EQ(f.names(), (std::set<std::wstring>{L"Zentor-SIM.exe.old4242"}));
}
