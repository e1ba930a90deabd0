// The real setup under Wine: silent and interactive installs, updates over 2.4.0 and over
// the earlier product, files in use, refused folders, damaged setups, removal.
//   setup_install_test Tavrin-Setup.exe tavrin-sim.exe scenario.json OtherPlugIn.dll damaged-setup.exe
#include "support.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "check.h"

namespace {

const wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrin";
const wchar_t kOldKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ostrel";
// The order is that of resources 101 to 104 in the setup. checkInstalled compares kFiles[i] with
// payload[i], so names and resource ids have to change together.
const wchar_t* const kFiles[] = {L"Tavrin.dll", L"Tavrin.html", L"Tavrin.exe", L"INSTALL.txt"};

std::wstring setupExe, simExe, scenario, otherDll, damagedExe, self;
// The install folder under test is folder, at Programs\Tavrin below local. The board's data lies
// in local\Tavrin, outside it, which is why removing the install can be checked against data that
// stays.
std::wstring local, programs, desktop, roaming, documents, downloads, folder;
std::string payload[4];

// Keeps the low byte of each character, so it fits ASCII paths; other text comes out changed.
std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
// Makes text for the %s of a message. Eight buffers are used in turn, so up to eight results can
// stand in one call; the ninth overwrites the first. Do not keep the pointer.
const char* n(const std::wstring& w) {
  static std::string keep[8];
  static int i = 0;
  keep[i = (i + 1) % 8] = narrow(w);
  return keep[i].c_str();
}

// Gives the setup's exit code, or a negative number from t::finish when it did not start or did
// not end in time, so a comparison with the expected code catches those too.
long silent(const std::wstring& args) { return t::run(setupExe, L"/S " + args); }

// Reads the expected file contents out of the setup itself, so the checks follow whatever build is
// passed in. Loading it as a data file runs none of its code.
void loadPayload() {
  HMODULE m = LoadLibraryExW(setupExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  for (int i = 0; i < 4; ++i) {
    HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(101 + i), MAKEINTRESOURCEW(10));
    // The bytes are copied because the resource pointer is into the loaded module and ends with
    // FreeLibrary.
    payload[i] = std::string(static_cast<const char*>(LockResource(LoadResource(m, r))), SizeofResource(m, r));
  }
  FreeLibrary(m);
}

// Builds the full list of registry values in the name=type:value form of t::values. EstimatedSize
// is in KB: a payload of 3,000,000 bytes gives 2929 after the shift, plus 400, so 3329.
// loadPayload must have run, or the size would be 400.
std::vector<std::wstring> expectedValues(const std::wstring& f) {
  uint64_t bytes = 0;
  for (const std::string& p : payload) bytes += p.size();
  std::vector<std::wstring> v{
      L"DisplayName=sz:Tavrin",
      L"DisplayVersion=sz:2.5.3",
      L"Publisher=sz:Tavrin",
      L"DisplayIcon=sz:" + f + L"\\Tavrin.exe",
      L"InstallLocation=sz:" + f,
      L"UninstallString=sz:\"" + f + L"\\uninstall.exe\" /uninstall",
      L"QuietUninstallString=sz:\"" + f + L"\\uninstall.exe\" /uninstall /S",
      L"EstimatedSize=dword:" + std::to_wstring((bytes >> 10) + 400),
      L"NoModify=dword:1",
      L"NoRepair=dword:1",
  };
  // Sorted because checkInstalled compares whole lists; it sorts the values it read in the same
  // way.
  std::sort(v.begin(), v.end());
  return v;
}

// The common check after a successful install: files byte for byte, uninstall.exe as a copy of the
// setup, the exact registry values and the Start menu shortcut. A non-empty oldFolder means the
// setup must also have recorded that folder for later cleaning.
void checkInstalled(const char* when, const std::wstring& f, const std::wstring& oldFolder = L"") {
  for (int i = 0; i < 4; ++i)
    CHECK(t::read(f + L"\\" + kFiles[i]) == payload[i], "%s: %s differs from the setup's resource", when, n(kFiles[i]));
  CHECK(t::read(f + L"\\uninstall.exe") == t::read(setupExe), "%s: uninstall.exe is not the setup", when);
  std::vector<std::wstring> got = t::values(kKey);
  std::sort(got.begin(), got.end());
  std::vector<std::wstring> want = expectedValues(f);
  // The comma keeps the sort under the if as well; the added line has to find its place before the
  // comparison.
  if (!oldFolder.empty()) want.push_back(L"OldFolder=sz:" + oldFolder), std::sort(want.begin(), want.end());
  // Whole lists are compared, so an extra value or a wrong type fails just as a missing value
  // does.
  CHECK(got == want, "%s: Uninstall values differ (%u values)", when, static_cast<unsigned>(got.size()));
  if (got != want)
    for (const auto& v : got) std::printf("  got %s\n", n(v));
  std::wstring work;
  CHECK(t::linkTarget(programs + L"\\Tavrin.lnk", &work) == f + L"\\Tavrin.exe", "%s: Start menu shortcut", when);
  CHECK(work == f, "%s: shortcut working folder %s", when, n(work));
}

// Brings back the state before a first install: no keys, no Programs folder, no shortcuts. The
// board's data in local\Tavrin is not touched.
void resetAll() {
  RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kOldKey);
  t::removeTree(local + L"\\Programs");
  for (const std::wstring& place : {programs, desktop}) {
    DeleteFileW((place + L"\\Tavrin.lnk").c_str());
    DeleteFileW((place + L"\\Ostrel.lnk").c_str());
  }
}

void refusedFolders() {
  struct Case {
    std::wstring args;
    long code;
    std::wstring mustNotExist;
  } cases[] = {
      {L"/D=C:\\windows\\system32", 2, L"C:\\windows\\system32\\Tavrin"},
      {L"/D=C:\\WINDOWS", 2, L"C:\\windows\\Tavrin"},
      {L"/D=C:/windows/system32", 2, L"C:\\windows\\system32\\Tavrin"},
      {L"/D=C:\\users\\..\\windows\\.\\fonts", 2, L"C:\\windows\\fonts\\Tavrin"},
      {L"/D=relative\\folder", 2, L"relative"},
      {L"/D=Q:\\nowhere", 2, L"Q:\\nowhere"},
      {L"\"/D=" + local + L"\\file.txt\\sub\"", 2, local + L"\\file.txt\\sub"},
  };
  // Has to exist before the loop, because the last case asks for a folder below this file, which
  // cannot be made.
  t::write(local + L"\\file.txt", "a file, not a folder");
  for (const Case& c : cases) {
    CHECK(silent(c.args) == c.code, "%s: exit code", n(c.args));
    CHECK(!t::exists(c.mustNotExist), "%s: %s was made", n(c.args), n(c.mustNotExist));
  }
  // Holds because this step runs before any install, right after resetAll removed the key.
  CHECK(!t::keyExists(kKey), "a refused install registered itself");
  DeleteFileW((local + L"\\file.txt").c_str());
}

void damagedSetup() {
  // A setup built without resource 103: the files before it are written, then exit code 3.
  const std::wstring target = local + L"\\dmg\\Tavrin";
  CHECK(t::run(damagedExe, L"/S /D=" + target) == 3, "damaged setup: exit code");
  CHECK(t::exists(target + L"\\Tavrin.html") && !t::exists(target + L"\\Tavrin.exe"),
        "damaged setup: the files before the missing one are written, none after");
  // With the files incomplete, no Uninstall entry may appear, so registration has to come after
  // the files.
  CHECK(!t::keyExists(kKey), "damaged setup registered itself");
  // A file that cannot be written: exit code 4.
  const std::wstring blocked = local + L"\\w4\\Tavrin";
  // CreateDirectoryW makes one level at a time, hence the three calls. The last one puts a folder
  // at Tavrin.html.new, so no file of that name can be created there.
  CreateDirectoryW((local + L"\\w4").c_str(), nullptr);
  CreateDirectoryW(blocked.c_str(), nullptr);
  CreateDirectoryW((blocked + L"\\Tavrin.html.new").c_str(), nullptr);
  CHECK(silent(L"/D=" + blocked) == 4, "unwritable file: exit code");
  t::removeTree(local + L"\\dmg");
  t::removeTree(local + L"\\w4");
}

// Starts without a key or shortcuts and leaves behind the install that the following update steps
// build on.
void freshSilentInstall() {
  CHECK(silent(L"") == 0, "silent install: exit code");
  checkInstalled("silent install", folder);
  std::wstring work;
  CHECK(t::linkTarget(desktop + L"\\Tavrin.lnk", &work) == folder + L"\\Tavrin.exe", "first install: desktop shortcut");
}

void updateOver240() {
  // Turns the current install into an older one. Two values also get the wrong type, NoModify as a
  // string and DisplayIcon as a number; the comparison in checkInstalled includes the type, so
  // both must be written anew.
  t::setString(kKey, L"DisplayVersion", L"2.4.0");
  t::setString(kKey, L"NoModify", L"wrong type");
  t::setDword(kKey, L"DisplayIcon", 7);
  // Plays a user who deleted the desktop shortcut; the update must not bring it back.
  DeleteFileW((desktop + L"\\Tavrin.lnk").c_str());
  for (const wchar_t* left : {L"Tavrin.dll.old999", L"Tavrin.exe.new", L"INSTALL.txt.old1", L"Tavrin.html.old"})
    t::write(folder + L"\\" + left, "left over");
  CHECK(silent(L"") == 0, "update over 2.4.0: exit code");
  checkInstalled("update over 2.4.0", folder);
  CHECK(!t::exists(desktop + L"\\Tavrin.lnk"), "a silent update made a desktop shortcut the user did not have");
  std::vector<std::wstring> left = t::names(folder);
  // Five files are the four of kFiles and uninstall.exe, so all four leftovers written above must
  // be gone.
  CHECK(left.size() == 5, "update over 2.4.0: leftovers stayed (%u files)", static_cast<unsigned>(left.size()));
}

void recordedFolderWithBackslash() {
  // The recorded folder written another way is still this folder: nothing of it is cleaned away.
  t::setString(kKey, L"InstallLocation", folder + L"\\");
  CHECK(silent(L"") == 0, "update over a recorded folder with a backslash: exit code");
  // The list checked here has InstallLocation without the backslash and no OldFolder, so the setup
  // must write the path back in its plain form and not take it for an earlier folder.
  checkInstalled("update over a recorded folder with a backslash", folder);
}

void updateWhileInUse() {
  // A desktop window of the install folder is asked to close and the file is replaced.
  CopyFileW(self.c_str(), (folder + L"\\Tavrin.exe").c_str(), FALSE);
  // The Tavrin.exe started here is a copy of this test program; --window makes it open a window of
  // class TavrinDesktop and run until that is closed.
  t::Started window = t::start(folder + L"\\Tavrin.exe", L"--window");
  // Polls for up to 10 seconds, since the process needs time to create its window.
  for (int i = 0; i < 100 && !FindWindowW(L"TavrinDesktop", nullptr); ++i) Sleep(100);
  CHECK(FindWindowW(L"TavrinDesktop", nullptr), "the stand-in desktop window did not open");
  CHECK(silent(L"") == 0, "update with the desktop window open: exit code");
  // desktopWindow returns 0 once its message loop ends. A window that is still open gives -1 after
  // 2 seconds.
  CHECK(t::finish(window, 2000) == 0, "the desktop window was not closed");
  CHECK(t::names(folder, L"Tavrin.exe.old*").empty(), "a closed desktop window's file was moved aside");

  // The simulator holds an older Tavrin.dll loaded and a Tavrin.exe runs: both are moved aside.
  CopyFileW(otherDll.c_str(), (folder + L"\\Tavrin.dll").c_str(), FALSE);
  CopyFileW(self.c_str(), (folder + L"\\Tavrin.exe").c_str(), FALSE);
  // Read before the update, so that the files moved aside can be recognised by their content
  // afterwards.
  const std::string oldDll = t::read(folder + L"\\Tavrin.dll"), oldExe = t::read(folder + L"\\Tavrin.exe");
  t::Started sim = t::start(simExe, L"--scenario \"" + scenario + L"\" --plugin \"" + folder +
                                        L"\\Tavrin.dll\" --control-port 0 --manual-clock");
  t::Started running = t::start(folder + L"\\Tavrin.exe", L"--hold");
  // A fixed wait for the simulator to load the plug-in. The failed delete on the next line then
  // proves that the DLL is really held; without that the update would not meet a file in use.
  Sleep(3000);
  CHECK(!DeleteFileW((folder + L"\\Tavrin.dll").c_str()), "the simulator does not hold Tavrin.dll");
  CHECK(silent(L"") == 0, "update with files in use: exit code");
  checkInstalled("update with files in use", folder);
  std::vector<std::wstring> dllAside = t::names(folder, L"Tavrin.dll.old*"), exeAside = t::names(folder, L"Tavrin.exe.old*");
  CHECK(dllAside.size() == 1 && t::read(folder + L"\\" + dllAside[0]) == oldDll, "the loaded plug-in was not moved aside");
  CHECK(exeAside.size() == 1 && t::read(folder + L"\\" + exeAside[0]) == oldExe, "the running program was not moved aside");
  // The part after .old must be digits and not empty: Tavrin.dll.old42 passes, Tavrin.dll.old or
  // Tavrin.dll.oldx does not.
  for (const auto& v : dllAside) {
    const std::wstring digits = v.substr(std::wstring(L"Tavrin.dll.old").size());
    CHECK(!digits.empty() && digits.find_first_not_of(L"0123456789") == std::wstring::npos, "aside name %s", n(v));
  }
  // Windows lists file moves put off until the next start in this value. Its mere presence counts,
  // whoever wrote it, so the prefix must not have it beforehand. A key that cannot be opened
  // counts as nothing pending.
  HKEY sm;
  bool pending = false;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &sm) ==
      ERROR_SUCCESS) {
    pending = RegQueryValueExW(sm, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(sm);
  }
  CHECK(!pending, "the update asked for a reboot");
  // Both processes have to end first, as the next update can delete the moved files only when
  // nothing holds them.
  t::kill(sim);
  t::kill(running);
  CHECK(silent(L"") == 0, "next update: exit code");
  CHECK(t::names(folder, L"*.old*").empty(), "the next update left the moved files");
}

void interactiveInstall() {
  // Cancel at the first dialog changes nothing.
  t::Started s = t::start(setupExe, L"");
  HWND d = t::waitDialog(s.pid, L"Install Tavrin 1.5.3 again");
  CHECK(d && t::press(d, L"Cancel"), "first dialog (same release) not shown");
  // Exit code 1 stands for a cancelled install, apart from the codes 2 to 4 of the failures above.
  CHECK(t::finish(s, 10000) == 1, "cancel: exit code");

  // Takes one file away so that the install has something to restore; checkInstalled at the end
  // looks for it.
  DeleteFileW((folder + L"\\Tavrin.html").c_str());
  s = t::start(setupExe, L"");
  d = t::waitDialog(s.pid, L"Install folder:\n" + folder);
  // Testing d first matters: with a null parent EnumChildWindows goes through the top-level
  // windows, so the press could reach something else. It also makes a dialog that never came count
  // as a failure.
  CHECK(d && t::press(d, L"Install"), "first dialog not shown");
  d = t::waitDialog(s.pid, L"Tavrin 1.5.3 is installed");
  CHECK(d != nullptr, "last dialog not shown");
  CHECK(d && t::texts(d).find(folder + L"\\Tavrin.dll") != std::wstring::npos, "last dialog lacks the plug-in path");
  CHECK(d && t::press(d, L"Close"), "last dialog has no Close");
  CHECK(t::finish(s, 20000) == 0, "interactive install: exit code");
  checkInstalled("interactive install", folder);
}

void runAfterInstall() {
  CHECK(silent(L"/run") == 0, "/run: exit code");
  std::vector<DWORD> started;
  // Looks every 100 ms for up to 10 seconds, as the program may start after the setup has ended.
  for (int i = 0; i < 100 && started.empty(); ++i, Sleep(100)) started = t::processesOf(folder + L"\\Tavrin.exe");
  CHECK(!started.empty(), "/run did not start Tavrin.exe");
  for (DWORD pid : started) {
    HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    // Terminating does not take effect at once, so the wait keeps the next step from meeting a
    // Tavrin.exe still in use. SYNCHRONIZE above is the right needed for that wait.
    if (p) TerminateProcess(p, 0), WaitForSingleObject(p, 5000), CloseHandle(p);
  }
}

// Runs the removal twice against a held Tavrin.exe: silently, where it must give up with 2, and
// with dialogs, where the user can free the file and try again. The board data written first must
// survive both.
void uninstallWithFileInUse() {
  t::write(local + L"\\Tavrin\\window.dat", std::string(44, 'w'));
  t::write(local + L"\\Tavrin\\WebView2\\EBWebView\\Default\\Local Storage\\leveldb\\000003.log", "board");
  CopyFileW(self.c_str(), (folder + L"\\Tavrin.exe").c_str(), FALSE);
  t::Started running = t::start(folder + L"\\Tavrin.exe", L"--hold");
  Sleep(500);
  const std::wstring uninstaller = folder + L"\\uninstall.exe";
  CHECK(t::run(uninstaller, L"/uninstall /S") == 2, "silent removal with a file in use: exit code");
  // After the failed attempt everything needed to start the removal again must still be there; the
  // second attempt below relies on it.
  CHECK(t::keyExists(kKey) && t::exists(uninstaller) && t::exists(programs + L"\\Tavrin.lnk"),
        "a removal cut short took the key, the uninstaller or the shortcuts");

  t::Started s = t::start(uninstaller, L"/uninstall");
  HWND d = t::waitDialog(s.pid, L"Your board settings are kept.");
  CHECK(d && t::press(d, L"Remove"), "confirmation not shown");
  d = t::waitDialog(s.pid, L"Tavrin is in use");
  CHECK(d != nullptr, "in-use dialog not shown");
  // Killed while the dialog is open, so that Try again finds the file free.
  t::kill(running);
  CHECK(d && t::press(d, L"Try again"), "in-use dialog has no Try again");
  d = t::waitDialog(s.pid, L"Tavrin has been removed");
  CHECK(d && t::press(d, L"OK"), "done dialog not shown");
  CHECK(t::finish(s, 20000) == 0, "removal: exit code");
  CHECK(!t::keyExists(kKey), "the Uninstall key stayed");
  CHECK(!t::exists(programs + L"\\Tavrin.lnk") && !t::exists(desktop + L"\\Tavrin.lnk"), "shortcuts stayed");
  for (const wchar_t* f : kFiles) CHECK(!t::exists(folder + L"\\" + f), "%s stayed", n(f));
  // The delayed command removes uninstall.exe and the folder.
  for (int i = 0; i < 150 && t::exists(folder); ++i) Sleep(100);
  // The wait before this lasts up to 15 seconds, because the uninstaller's process has ended
  // before the folder is gone.
  CHECK(!t::exists(folder), "the install folder stayed after the removal");
  CHECK(t::read(local + L"\\Tavrin\\window.dat") == std::string(44, 'w'), "window.dat was not kept");
  CHECK(t::exists(local + L"\\Tavrin\\WebView2\\EBWebView\\Default\\Local Storage\\leveldb\\000003.log"),
        "the board's storage was not kept");
}

void uninstallFromElsewhere() {
  CHECK(silent(L"") == 0, "install before removal from elsewhere");
  // Leaves the uninstaller nothing but its own location to find the folder by.
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"InstallLocation");
  // Without InstallLocation the folder of the running uninstaller is removed, at once.
  CHECK(t::run(folder + L"\\uninstall.exe", L"/uninstall /S") == 0, "silent removal: exit code");
  for (int i = 0; i < 150 && t::exists(folder); ++i) Sleep(100);
  CHECK(!t::exists(folder), "without InstallLocation the uninstaller's own folder stayed");
  CHECK(silent(L"") == 0, "install again");
  CHECK(t::run(setupExe, L"/uninstall /S") == 0, "removal by the setup itself: exit code");
  // No waiting here: the setup runs from outside the folder, so no running file holds it and it
  // must be gone when the process ends.
  CHECK(!t::exists(folder), "removal from elsewhere left the folder");
}

// Sets up an install of the earlier product with shortcuts and EuroScope profiles, updates it and
// checks what was carried over, rewritten or left. foreignFile adds a user's file that must keep
// the old folder alive; byCommandLine leaves the old registry key out and names the folder with
// /D= instead.
void updateOverEarlierProduct(bool foreignFile, bool byCommandLine) {
  resetAll();
  const std::wstring old = local + L"\\Programs\\Ostrel";
  // The last two names are leftovers rather than product files; they must disappear as well, even
  // when notes.txt stays.
  for (const wchar_t* f : {L"Ostrel.dll", L"Ostrel.html", L"Zentor-SIM.exe", L"INSTALL.txt", L"uninstall.exe",
                           L"Ostrel.dll.old5", L"INSTALL.txt.bak"})
    t::write(old + L"\\" + f, "earlier product");
  if (foreignFile) t::write(old + L"\\notes.txt", "mine");
  // Found through the earlier product's key, or named on the command line as its folder.
  if (!byCommandLine) {
    t::setString(kOldKey, L"InstallLocation", old);
    t::setString(kOldKey, L"DisplayVersion", L"1.9.2");
  }
  // Plain text instead of real shortcuts is enough, since the checks ask whether these files
  // exist. The one on the desktop is why a new desktop shortcut is expected at the end.
  t::write(desktop + L"\\Ostrel.lnk", "link");
  t::write(programs + L"\\Ostrel.lnk", "link");

  // Profiles: the old path in another case is rewritten; the rest stay byte for byte.
  const std::string oldPath = narrow(old) + "\\Ostrel.dll";
  std::string mixed = oldPath;
  // Raises ASCII letters by hand: a is 97 and becomes 65. The path then differs from the real one
  // in letter case alone.
  for (char& c : mixed) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  // The bytes E4 and F6 are not valid UTF-8 here, so an edit that decoded the file and wrote it
  // back as UTF-8 would damage them and fail the comparison.
  const std::string before = "Settings\tbig\t\xE4\xF6\r\nPlugins\tPlugin0\t" + mixed + "\r\nPlugins\tPlugin1\t" + oldPath + "\r\n";
  const std::string after = "Settings\tbig\t\xE4\xF6\r\nPlugins\tPlugin0\t" + narrow(folder) + "\\Tavrin.dll\r\nPlugins\tPlugin1\t" +
                            narrow(folder) + "\\Tavrin.dll\r\n";
  // edited tells whether the file must end up as after or keep its content. The cases mark the
  // limits: six folders deep is rewritten and seven is not, .PRF counts like .prf, and .txt does
  // not. A path to another Ostrel.dll, a file above 4194304 bytes and one with a zero byte stay as
  // they are. The length given for the binary tail is needed, as the text would otherwise end at
  // its first zero.
  struct Profile {
    std::wstring path;
    std::string content;
    bool edited;
  } profiles[] = {
      {roaming + L"\\EuroScope\\CZWG\\Winnipeg.prf", before, true},
      {downloads + L"\\1\\2\\3\\4\\5\\6\\six.PRF", before, true},
      {documents + L"\\1\\2\\3\\4\\5\\6\\7\\seven.prf", before, false},
      {documents + L"\\other.prf", "Plugins\tPlugin0\tC:\\Elsewhere\\Ostrel.dll\r\n", false},
      {desktop + L"\\big.prf", before + std::string(4194304, ' '), false},
      {documents + L"\\binary.prf", before + std::string("\0\1", 2), false},
      {documents + L"\\notes.txt", before, false},
  };
  for (const Profile& p : profiles) t::write(p.path, p.content);

  // The quotes enclose the whole argument, so a path with spaces stays in one piece. Even when /D=
  // names the Ostrel folder, the install is expected in folder, next to it.
  CHECK(silent(byCommandLine ? L"\"/D=" + old + L"\"" : L"") == 0, "update over the earlier product: exit code");
  // OldFolder is expected only when the user's file keeps the earlier folder in place.
  checkInstalled("update over the earlier product", folder, foreignFile ? old : L"");
  for (const Profile& p : profiles)
    CHECK(t::read(p.path) == (p.edited ? after : p.content), "profile %s %s", n(p.path), p.edited ? "not rewritten" : "touched");
  CHECK(!t::keyExists(kOldKey), "the earlier product's key stayed");
  CHECK(!t::exists(desktop + L"\\Ostrel.lnk") && !t::exists(programs + L"\\Ostrel.lnk"), "Ostrel.lnk stayed");
  CHECK(t::linkTarget(desktop + L"\\Tavrin.lnk") == folder + L"\\Tavrin.exe", "the desktop shortcut did not carry over");
  if (foreignFile) {
    CHECK(t::names(old) == std::vector<std::wstring>{L"notes.txt"}, "the old folder kept more than the user's file");
  } else {
    CHECK(!t::exists(old), "the earlier product's folder stayed");
  }
  // The files go one by one, because Desktop and Documents themselves have to stay; the trees made
  // for the test are removed after that.
  for (const Profile& p : profiles) DeleteFileW(p.path.c_str());
  t::removeTree(documents + L"\\1");
  t::removeTree(downloads + L"\\1");
  t::removeTree(roaming + L"\\EuroScope");
}

// WM_CLOSE goes to DefWindowProcW, which destroys the window. WM_DESTROY then posts the quit
// message, GetMessageW returns 0 and the process ends with code 0.
LRESULT CALLBACK closeOnRequest(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, m, wp, lp);
}

// Stand-in desktop window: a TavrinDesktop window that ends when asked to close.
int desktopWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = closeOnRequest;
  wc.lpszClassName = L"TavrinDesktop";
  RegisterClassW(&wc);
  // Without WS_VISIBLE the window is never shown, yet FindWindowW finds it by its class.
  CreateWindowW(L"TavrinDesktop", L"Tavrin", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The helper modes come before the argument check, because copies of this program are started as
  // Tavrin.exe with a single argument. The hold ends by itself after two minutes, should nobody
  // kill it.
  if (argc == 2 && std::wstring(argv[1]) == L"--hold") return Sleep(120000), 0;
  if (argc == 2 && std::wstring(argv[1]) == L"--window") return desktopWindow();
  // For looking at the dialogs: waits for one that shows a text and presses a button.
  if (argc == 4 && std::wstring(argv[1]) == L"--press") {
    // Process id 0 accepts the dialog of any process, and the wait lasts up to a minute.
    HWND d = t::waitDialog(0, argv[2], 60000);
    return d && t::press(d, argv[3]) ? 0 : 1;
  }
  CHECK(argc == 6, "usage: setup_install_test setup.exe sim.exe scenario.json other.dll damaged-setup.exe");
  // The check above only records the failure; the steps cannot run without all five paths.
  if (argc != 6) return 2;
  // t::linkTarget creates a COM object, which fails on a thread where COM is not initialised.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Turns a Unix path into one for Wine: /tmp/a.exe becomes Z:\tmp\a.exe. A path that already has
  // a drive just gets its slashes turned.
  auto windowsPath = [](std::wstring p) {
    if (!p.empty() && p[0] == L'/') p = L"Z:" + p;
    std::replace(p.begin(), p.end(), L'/', L'\\');
    return p;
  };
  setupExe = windowsPath(argv[1]), simExe = windowsPath(argv[2]), scenario = windowsPath(argv[3]);
  otherDll = windowsPath(argv[4]), damagedExe = windowsPath(argv[5]);
  wchar_t me[MAX_PATH];
  self = std::wstring(me, GetModuleFileNameW(nullptr, me, MAX_PATH));
  local = t::known(FOLDERID_LocalAppData), programs = t::known(FOLDERID_Programs), desktop = t::known(FOLDERID_Desktop);
  roaming = t::known(FOLDERID_RoamingAppData), documents = t::known(FOLDERID_Documents);
  downloads = t::known(FOLDERID_Profile) + L"\\Downloads";
  folder = local + L"\\Programs\\Tavrin";
  // Needs setupExe from above, and has to run before any step that calls checkInstalled.
  loadPayload();
  resetAll();
  // The order is part of the test. The first two steps need a prefix without an install, the third
  // makes one, and those up to the uninstall work on what the step before left. The last three
  // call resetAll themselves and can stand anywhere after that.
  struct Step {
    const char* name;
    void (*run)();
  } steps[] = {
      {"refused folders", refusedFolders},
      {"damaged setup", damagedSetup},
      {"fresh silent install", freshSilentInstall},
      {"update over 2.4.0", updateOver240},
      {"recorded folder with a backslash", recordedFolderWithBackslash},
      {"update while in use", updateWhileInUse},
      {"interactive install", interactiveInstall},
      {"run after install", runAfterInstall},
      {"uninstall with a file in use", uninstallWithFileInUse},
      {"uninstall from elsewhere", uninstallFromElsewhere},
      {"update over the earlier product", [] { updateOverEarlierProduct(false, false); }},
      {"update over the earlier product, folder kept", [] { updateOverEarlierProduct(true, false); }},
      {"update into the earlier product's folder named by /D=", [] { updateOverEarlierProduct(false, true); }},
  };
  for (const Step& s : steps) {
    std::printf("-- %s\n", s.name);
    // Flushed so that the step's name is visible even if the step hangs or crashes.
    std::fflush(stdout);
    s.run();
  }
  resetAll();
  return CHECK_DONE();
}
