// Every Windows deliverable carries the release in its version resource and has icon 1.
#include <windows.h>

#include <string>
#include <vector>

#include "check.h"
#include "tavrin/release.h"

namespace {

// Looks in the 040904B0 string table alone, so strings stored under another language and code page
// count as absent. A missing entry gives an empty string, which then fails the caller's
// comparison. VerQueryValueW returns a pointer into info, and the text is copied out so the result
// does not depend on that buffer.
std::wstring queryString(const std::vector<char>& info, const wchar_t* name) {
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  wchar_t* value = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &len) || !value) return L"";
  return std::wstring(value);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CHECK(argc >= 3, "usage: version_resources_test release file...");
  if (argc < 3) return 2;
  std::wstring release = argv[1];
  // Narrowing character by character is enough for a release made of digits and dots.
  std::string narrow(release.begin(), release.end());
  auto parts = tavrin::releaseParts(narrow);
  CHECK(parts.size() == 3, "release %s is not three numbers", narrow.c_str());
  if (parts.size() != 3) return CHECK_DONE();
  for (int i = 2; i < argc; ++i) {
    const wchar_t* path = argv[i];
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    CHECK(size > 0, "%ls has no version resource", path);
    // One file without a version resource is recorded as a failure, and the remaining files are
    // still examined.
    if (!size) continue;
    std::vector<char> info(size);
    CHECK(GetFileVersionInfoW(path, 0, size, info.data()), "%ls: version resource unreadable", path);
    // The root block "\\" gives the fixed binary header. The pointer leads into info, so info must
    // stay alive and unresized while fixed is used.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    CHECK(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) && fixed, "%ls: no fixed info",
          path);
    if (fixed) {
      // Each 32-bit field packs two 16-bit numbers. For release 1.4.2 the MS field must be
      // 0x00010004, giving 1 and 4, and the high word of LS must be 2. The low word of LS is not
      // compared.
      CHECK(HIWORD(fixed->dwFileVersionMS) == parts[0] && LOWORD(fixed->dwFileVersionMS) == parts[1] &&
                HIWORD(fixed->dwFileVersionLS) == parts[2],
            "%ls: file version %u.%u.%u", path, HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
            HIWORD(fixed->dwFileVersionLS));
      CHECK(fixed->dwProductVersionMS == fixed->dwFileVersionMS, "%ls: product version differs", path);
    }
    CHECK(queryString(info, L"FileVersion") == release, "%ls: FileVersion is '%ls'", path,
          queryString(info, L"FileVersion").c_str());
    CHECK(queryString(info, L"ProductVersion") == release, "%ls: ProductVersion differs", path);
    CHECK(queryString(info, L"ProductName") == L"Tavrin", "%ls: ProductName differs", path);

    // Opening the file as data lets the icon lookup work on an exe or a DLL without running its
    // code.
    HMODULE image = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    CHECK(image != nullptr, "%ls: cannot open as data file", path);
    if (image) {
      // Resource type 14 is the icon group, the directory that refers to the single images, and
      // the lookup is by the number 1, not by a name.
      CHECK(FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr, "%ls: no icon group 1", path);
      FreeLibrary(image);
    }
  }
  return CHECK_DONE();
}
