// The desktop window's start-up clean-up in a prepared prefix: data folders moved into
// place or sent to the Recycle Bin, and the earlier product's files removed.
#include "support.h"

#include <cstdio>

#include "Migration.h"
#include "check.h"

namespace {

const wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrin";
const wchar_t kStorage[] = L"\\WebView2\\EBWebView\\Default\\Local Storage\\leveldb\\000003.log";
// Root of this run's test data, set in wmain before the checks use it. The process id in its name
// keeps two runs apart.
std::wstring base;

// Changes the last-write time alone. t counts 100 ns units as a FILETIME does and is split into
// its low and high 32 bits. The file must exist, since OPEN_EXISTING creates nothing.
void setTime(const std::wstring& path, uint64_t t) {
  HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
  SetFileTime(f, nullptr, nullptr, &ft);
  CloseHandle(f);
}

// A data folder with board storage and window.dat written at the given time.
void dataFolder(const std::wstring& d, const std::string& board, uint64_t time) {
  t::write(d + kStorage, board);
  t::write(d + L"\\window.dat", std::string(44, 'p'));
  // The times are set after both writes, because writing would stamp the files with the current
  // time. window.dat is made 10000 units, or 1 ms, older, so the storage file is the newer of the
  // two.
  setTime(d + kStorage, time);
  setTime(d + L"\\window.dat", time - 10000);
}

void dataFolders() {
  // A day is 86400 seconds of 10,000,000 units each, which gives 864000000000.
  const uint64_t day = 864000000000ULL, t0 = 133000000000000000ULL;
  struct Case {
    const char* name;
    bool hasOld, hasNew;
    uint64_t oldTime, newTime;
    const char* board;  // what Local\Tavrin holds afterwards
  } cases[] = {
      {"only the old folder", true, false, t0, 0, "old"},
      {"the old folder holds newer storage", true, true, t0 + day, t0, "old"},
      {"equal times", true, true, t0, t0, "new"},
      {"the new folder is newer", true, true, t0, t0 + day, "new"},
      {"only the new folder", false, true, 0, t0, "new"},
  };
  // Wine's Recycle Bin is the freedesktop trash under XDG_DATA_HOME.
  wchar_t xdg[1024] = {};
  GetEnvironmentVariableW(L"XDG_DATA_HOME", xdg, 1024);
  // Z: is Wine's usual drive for the Unix root, so /home/x becomes Z:\home\x once the slashes are
  // turned.
  std::wstring trash = std::wstring(L"Z:") + xdg + L"/Trash/files";
  for (wchar_t& ch : trash) ch = ch == L'/' ? L'\\' : ch;
  int i = 0;
  for (const Case& c : cases) {
    // The trash keeps what earlier cases sent there, so each case measures its growth from this
    // count.
    const size_t binned = t::names(trash).size();
    const std::wstring local = base + L"\\local" + std::to_wstring(++i);
    CreateDirectoryW(local.c_str(), nullptr);
    if (c.hasOld) dataFolder(local + L"\\Quenby", "old", c.oldTime);
    if (c.hasNew) dataFolder(local + L"\\Tavrin", "new", c.newTime);
    migration::migrateDataFolder(local);
    CHECK(t::read(local + L"\\Tavrin" + kStorage) == c.board, "%s: the data folder holds the %s board", c.name,
          t::read(local + L"\\Tavrin" + kStorage).c_str());
    CHECK(t::read(local + L"\\Tavrin\\window.dat") == std::string(44, 'p'), "%s: window.dat", c.name);
    CHECK(!t::exists(local + L"\\Quenby"), "%s: the old folder stayed", c.name);
    // A case with both folders has one loser, so the trash grows by one entry. With a single
    // folder it must not grow.
    CHECK(t::names(trash).size() == binned + (c.hasOld && c.hasNew ? 1 : 0), "%s: Recycle Bin holds %u, had %u", c.name,
          static_cast<unsigned>(t::names(trash).size()), static_cast<unsigned>(binned));
  }
  // A data folder held open by another program stays where it is and is used there.
  const std::wstring local = base + L"\\held";
  CreateDirectoryW(local.c_str(), nullptr);
  dataFolder(local + L"\\Quenby", "old", t0);
  // Share mode 0 refuses other opens of window.dat for as long as this handle is open.
  HANDLE held = CreateFileW((local + L"\\Quenby\\window.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  migration::migrateDataFolder(local);
  bool moved = t::exists(local + L"\\Tavrin");
  CloseHandle(held);
  std::printf("   (a folder with a file open %s moved under Wine)\n", moved ? "was" : "was not");
  // Both outcomes pass as long as exactly one of the two folders exists: after a move Quenby must
  // be gone, without one it must still be there.
  CHECK(moved != t::exists(local + L"\\Quenby"), "the data folder is lost or doubled");
  // An empty path has to be survived; no result is checked.
  migration::migrateDataFolder(L"");
}

// Each case gets its own program folder and its own Ostrel folder, both holding old files. What
// may be deleted then depends on uninstall.exe in the program folder and on the recorded OldFolder
// value.
void oldFiles() {
  struct Case {
    const char* name;
    bool installed;
    std::wstring oldFolder;  // "" none, "=" the program folder in other letter case
    bool foreignFile;
  } cases[] = {
      {"a copy without uninstall.exe", false, L"", false},
      {"installed, nothing recorded", true, L"", false},
      {"the recorded folder is the program folder", true, L"=", false},
      {"the recorded folder holds only old files", true, L"old", false},
      {"the recorded folder holds a user's file", true, L"old", true},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::wstring program = base + L"\\prog" + std::to_wstring(++i) + L"\\Tavrin";
    const std::wstring old = base + L"\\prog" + std::to_wstring(i) + L"\\Ostrel";
    for (const wchar_t* f : {L"Ostrel.dll", L"Ostrel.dll.old42", L"Ostrel.html", L"Zentor-SIM.exe.new", L"Tavrin.dll",
                             L"INSTALL.txt"})
      t::write(program + L"\\" + f, "x");
    if (c.installed) t::write(program + L"\\uninstall.exe", "x");
    for (const wchar_t* f : {L"Ostrel.dll", L"Zentor-SIM.exe", L"INSTALL.txt", L"uninstall.exe"}) t::write(old + L"\\" + f, "x");
    if (c.foreignFile) t::write(old + L"\\notes.txt", "mine");
    // The Ostrel folder is made in every case, recorded or not, so the last branch below can show
    // that an unrecorded one is left alone.
    std::wstring recorded = c.oldFolder == L"=" ? program : c.oldFolder.empty() ? L"" : old;
    if (c.oldFolder == L"=") CharUpperW(recorded.data());
    // The key outlives a case, so the value of the case before has to go first.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"OldFolder");
    if (!recorded.empty()) t::setString(kKey, L"OldFolder", recorded);

    migration::cleanOldFiles(program);

    // The lists are compared element by element, so they are written in the sorted order expected
    // from the folder listing.
    const std::vector<std::wstring> untouched{L"INSTALL.txt", L"Ostrel.dll", L"Ostrel.dll.old42", L"Ostrel.html",
                                              L"Tavrin.dll", L"Zentor-SIM.exe.new"};
    std::vector<std::wstring> left = t::names(program);
    if (!c.installed) {
      CHECK(left == untouched, "%s: files were deleted", c.name);
    } else {
      // The extra parentheses keep the commas of the braced list from splitting the macro's
      // arguments.
      CHECK((left == std::vector<std::wstring>{L"INSTALL.txt", L"Tavrin.dll", L"uninstall.exe"}), "%s: program folder",
            c.name);
    }
    std::vector<std::wstring> v = t::values(kKey);
    bool valueKept = false;
    // t::values returns lines such as OldFolder=sz:C:\x, so finding the name at position 0
    // identifies the value whatever it holds.
    for (const auto& x : v) valueKept = valueKept || x.rfind(L"OldFolder=", 0) == 0;
    // Folder and value go together: both vanish when nothing but old files was there, and both
    // stay when a user's file remains.
    if (c.oldFolder == L"old" && !c.foreignFile) {
      CHECK(!t::exists(old), "%s: the folder stayed", c.name);
      CHECK(!valueKept, "%s: OldFolder stayed", c.name);
    } else if (c.oldFolder == L"old") {
      CHECK(t::names(old) == std::vector<std::wstring>{L"notes.txt"}, "%s: old folder", c.name);
      CHECK(valueKept, "%s: OldFolder was deleted", c.name);
    } else {
      // Four is the number of files written into the Ostrel folder above.
      CHECK(t::names(old).size() == 4, "%s: an unrecorded folder was touched", c.name);
      CHECK(valueKept == !recorded.empty(), "%s: OldFolder changed", c.name);
    }
  }
  RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
}

}  // namespace

int wmain() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  base = std::wstring(temp) + L"migration-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(base.c_str(), nullptr);
  std::printf("-- data folders\n");
  dataFolders();
  std::printf("-- old files\n");
  oldFiles();
  t::removeTree(base);
  return CHECK_DONE();
}
