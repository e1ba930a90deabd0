// The signed updater: asks the update server for the statement, checks the publisher's
// signature, downloads the setup, checks it against the signed digest before saving and
// after reading it back, and starts it silently on the program folder.
#include "Updater.h"

#include "App.h"

#include <shellapi.h>
#include <winhttp.h>

#include <cstring>
#include <string>
#include <vector>

#include "tavrin/text.h"
#include "tavrin/update.h"
#include "update_settings.h"

namespace desktop {
namespace {

// 30 * 1024 * 1024 bytes, the limit for each reply body.
constexpr size_t kMaxDownload = 31457280;
const std::wstring kFailed = L"update-failed:";

// Widens unit by unit without decoding, which is right for ASCII text only.
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// An empty error means success; otherwise body is empty and error is the text shown after kFailed.
struct Reply {
  std::wstring error;
  std::string body;
};

// Closes the WinHTTP handles in reverse order of opening.
struct HttpHandles {
  // Each stays null until opened, so an early return at any stage closes just what exists.
  HINTERNET session = nullptr, connection = nullptr, request = nullptr;
  ~HttpHandles() {
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
  }
};

std::wstring serverBase() {
  wchar_t value[512] = {};
  DWORD n = GetEnvironmentVariableW(L"OSTREL_UPDATE_SERVER", value, 512);
  // 0 means unset or empty; 512 or more is the size needed for a value that did not fit. Both fall
  // back to the built-in server.
  if (n > 0 && n < 512) return std::wstring(value, n);
  return kUpdateServer;
}

// Sends one POST without a body and collects the reply in memory. It opens its own session each
// time, so the info and file requests share nothing but the password.
Reply postUpdate(const wchar_t* path, const std::string& password) {
  std::wstring base = serverBase();
  wchar_t host[256] = {};
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  // A length of -1 with a null pointer asks for that part to be found within base instead of
  // copied; only the host goes to a buffer. A path in the base address is not used, as the request
  // takes its own.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(base.c_str(), 0, 0, &parts) || host[0] == 0 ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
    return {L"bad server address", {}};
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::wstring unreachable = L"could not reach the server (no internet?)";

  HttpHandles h;
  h.session = WinHttpOpen(L"Tavrin", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!h.session) return {unreachable, {}};
  h.connection = WinHttpConnect(h.session, host, parts.nPort, 0);
  if (!h.connection) return {unreachable, {}};
  h.request = WinHttpOpenRequest(h.connection, L"POST", path, nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 secure ? WINHTTP_FLAG_SECURE : 0);
  if (!h.request) return {unreachable, {}};
  WinHttpSetTimeouts(h.request, 10000, 10000, 15000, 60000);
  // The wait for the response headers has its own limit (90 s unless set): the receive one too.
  DWORD headersWait = 60000;
  WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersWait, sizeof headersWait);
  // The password travels as a header; its characters were limited to printable ASCII in route(),
  // so it cannot hold a line break that would start another header.
  std::wstring header = L"X-Room-Key: " + widen(password);
  if (!WinHttpSendRequest(h.request, header.c_str(), static_cast<DWORD>(header.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(h.request, nullptr))
    return {unreachable, {}};

  // The number flag makes WinHTTP write a DWORD instead of text, so size must be that of a DWORD.
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX))
    return {L"no answer from the server", {}};
  // 401 and 429 share one message: a wrong password and too many requests both end as a refusal.
  if (status == 401 || status == 429) return {L"the server refused the live-board password", {}};
  if (status != 200) return {L"the server has no update (" + std::to_wstring(status) + L")", {}};

  Reply reply;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(h.request, &available)) return {L"the download was cut off", {}};
    // Zero bytes available marks the end of the body, complete or not; the length check after the
    // loop tells which.
    if (available == 0) break;
    // Checked before the resize, so a reply that is too long is given up without the memory for it
    // being taken.
    if (reply.body.size() + available > kMaxDownload) return {L"the download is too large", {}};
    size_t at = reply.body.size();
    reply.body.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(h.request, &reply.body[at], available, &read)) return {L"the download was cut off", {}};
    // A read may bring less than was announced as available; the surplus zeros must go or they
    // would change the digest.
    reply.body.resize(at + read);
  }
  // A peer that closes early ends the data as if complete: the announced length tells.
  DWORD announced = 0;
  // The query above overwrote size, so it is set again. A reply without a content length makes
  // this query fail and is accepted as it is.
  size = sizeof announced;
  if (WinHttpQueryHeaders(h.request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                          &announced, &size, WINHTTP_NO_HEADER_INDEX) &&
      announced != reply.body.size())
    return {L"the download was cut off", {}};
  return reply;
}

// Gives the last part of the path in lower case for a comparison with plain names:
// "C:\Apps\Tavrin" gives "tavrin". Characters beyond ASCII become '?', which cannot occur in a
// folder name and so cannot match.
std::string folderName(const std::wstring& folder) {
  size_t slash = folder.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
  std::string narrow;
  for (wchar_t c : name) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return tavrin::asciiLower(narrow);
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Reads the product version from the version resource of the running program, packed as four
// 16-bit numbers in two DWORDs. Empty when there is no such resource.
std::string ownVersion() {
  wchar_t path[MAX_PATH] = {};
  if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return {};
  DWORD ignored = 0, size = GetFileVersionInfoSizeW(path, &ignored);
  if (!size) return {};
  std::vector<uint8_t> info(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoW(path, 0, size, info.data()) ||
      !VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
    return {};
  return tavrin::versionFromParts(HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                                  HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
}

// Runs the whole update on the calling thread and returns the text for the board: "update-started"
// or kFailed with a reason. The order matters: the signature is verified before the large
// download, whose digest it covers, and nothing is written to the update folder until that digest
// matches.
std::wstring runUpdate(const std::string& password) {
  const std::wstring folder = programFolder();
  const std::string name = folderName(folder);
  // Both the uninstaller and a known folder name are required, because the setup is pointed at
  // this very folder and will write there.
  if (!fileExists(folder + L"\\uninstall.exe") || (name != "tavrin" && name != "ostrel"))
    return kFailed + L"this copy of Tavrin was not installed with the Tavrin setup";

  // Where the program folder cannot be written, the setup asks for administrator rights.
  HANDLE probe = CreateFileW((folder + L"\\.update-check.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // The probe file deletes itself when its handle closes, so the test leaves nothing behind.
  const wchar_t* verb = probe == INVALID_HANDLE_VALUE ? L"runas" : L"open";
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);

  Reply info = postUpdate(L"/update/info", password);
  if (!info.error.empty()) return kFailed + info.error;
  auto statement = tavrin::parseUpdateStatement(info.body);
  if (!statement) return kFailed + L"the server's answer was not understood";
  const std::string own = ownVersion();
  // Compared before the signature and the download, so a copy that is up to date ends after one
  // small request.
  if (!tavrin::isNewerRelease(statement->release, own)) return kFailed + L"v" + widen(own) + L" is already the newest";
  // The signature covers release and digest together, so neither can be exchanged for that of
  // another release.
  if (!verifyPublisher(tavrin::updateSignedText(statement->release, statement->digest), statement->signature))
    return kFailed + L"the update is not signed by the Tavrin publisher. Nothing was installed";

  Reply file = postUpdate(L"/update/file", password);
  if (!file.error.empty()) return kFailed + file.error;
  if (!digestMatches(file.body, statement->digest))
    return kFailed + L"the download does not match the signed update. Nothing was installed";

  const std::wstring updateFolder = dataFolder() + L"\\update";
  const std::wstring setup = updateFolder + L"\\Tavrin-Setup.exe";
  const std::wstring unsaved = kFailed + L"could not save the download";
  // Fails when the folder is already there, which does no harm; a folder that is really missing
  // shows at CreateFileW.
  CreateDirectoryW(updateFolder.c_str(), nullptr);
  HANDLE out = CreateFileW(setup.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return unsaved;
  DWORD written = 0;
  BOOL wrote = WriteFile(out, file.body.data(), static_cast<DWORD>(file.body.size()), &written, nullptr);
  // Closed before the file is reopened, since the reading handle below does not share write
  // access.
  CloseHandle(out);
  if (!wrote || written != file.body.size()) return unsaved;
  // Held open with read sharing only until the setup has started: the checked file stays the one started.
  HANDLE in = CreateFileW(setup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return unsaved;
  // One byte more than expected, so a file that has grown gives a larger count instead of looking
  // equal.
  std::string back(file.body.size() + 1, '\0');
  DWORD got = 0;
  BOOL read = ReadFile(in, &back[0], static_cast<DWORD>(back.size()), &got, nullptr);
  if (!read || got != file.body.size() || std::memcmp(back.data(), file.body.data(), got) != 0) {
    CloseHandle(in);
    return kFailed + L"the saved download changed. Nothing was installed";
  }

  // The quotes enclose the whole /D= argument, which keeps a program folder with spaces in one
  // piece.
  std::wstring parameters = L"/S /run \"/D=" + folder + L"\"";
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  // NO_UI leaves error reports to the board; NOCLOSEPROCESS returns a process handle that must be
  // closed here.
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.hwnd = app().window;
  run.lpVerb = verb;
  run.lpFile = setup.c_str();
  run.lpParameters = parameters.c_str();
  run.lpDirectory = updateFolder.c_str();
  run.nShow = SW_HIDE;
  BOOL started = ShellExecuteExW(&run);
  // Read at once, because the CloseHandle calls that follow may replace the thread's last error.
  DWORD error = started ? 0 : GetLastError();
  CloseHandle(in);
  if (run.hProcess) CloseHandle(run.hProcess);
  // ERROR_CANCELLED is what a declined administrator prompt gives, so it gets its own text.
  if (!started)
    return kFailed + (error == ERROR_CANCELLED ? L"Windows permission was not given. Nothing was installed"
                                               : L"the setup would not start");
  return L"update-started";
}

namespace {

struct Job {
  std::string password;
};

// Owns the job from the start and frees it once the update has run, before the result is posted.
DWORD WINAPI updateThread(void* param) {
  Job* job = static_cast<Job*>(param);
  // ShellExecuteExW may hand the work to shell extensions that need COM, and this thread has none
  // until now.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::wstring result = runUpdate(job->password);
  CoUninitialize();
  delete job;
  // The text is copied to the heap because result ends with this thread, while the message is
  // handled later on the window's thread. Once posted, the copy belongs to the receiver.
  wchar_t* text = new wchar_t[result.size() + 1];
  std::memcpy(text, result.c_str(), (result.size() + 1) * sizeof(wchar_t));
  HWND window = app().window;
  // Without a delivered message nobody else would free the text or end the busy state, so both
  // happen here.
  if (!window || !PostMessageW(window, kUpdateResult, 0, reinterpret_cast<LPARAM>(text))) {
    delete[] text;
    app().updateBusy.exchange(false);
  }
  return 0;
}

}  // namespace

// Returns at once; true means only that the thread runs, and the outcome follows as kUpdateResult.
// On false no message comes, so the caller has to clear updateBusy itself.
bool startUpdate(const std::string& password) {
  Job* job = new Job{password};
  HANDLE thread = CreateThread(nullptr, 0, updateThread, job, 0, nullptr);
  if (!thread) {
    // No thread has taken the job over, so it is still ours to free.
    delete job;
    return false;
  }
  // Gives up the handle only; the thread runs on.
  CloseHandle(thread);
  return true;
}

}  // namespace desktop
