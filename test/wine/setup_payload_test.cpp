// The setup carries Tavrin.dll, Tavrin.html, Tavrin.exe and INSTALL.txt as RCDATA 101 to
// 104, each byte for byte the file it was built from.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "check.h"

namespace {
// A file that cannot be opened yields an empty string rather than an error, so the caller has to
// check for emptiness itself. Binary mode keeps Windows from turning CR LF into LF, which would
// break a byte for byte comparison.
std::string readFile(const wchar_t* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  CHECK(argc == 6, "usage: setup_payload_test setup.exe dll html exe install.txt");
  if (argc != 6) return 2;
  // Mapped as data, the setup does not run and its imports are not resolved; the handle serves for
  // resource lookups alone.
  HMODULE setup = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  CHECK(setup != nullptr, "cannot open the setup as a data file, error %lu", GetLastError());
  if (!setup) return CHECK_DONE();
  for (int id = 101; id <= 104; ++id) {
    HRSRC res = FindResourceW(setup, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    CHECK(res != nullptr, "no RCDATA %d", id);
    if (!res) continue;
    DWORD size = SizeofResource(setup, res);
    const char* data = static_cast<const char*>(LockResource(LoadResource(setup, res)));
    // Resource 101 pairs with argv[2], the dll, and 104 with argv[5], the install text, so the
    // argument order must follow the ids.
    std::string expected = readFile(argv[id - 99]);
    CHECK(size > 0, "RCDATA %d is empty", id);
    CHECK(!expected.empty(), "source file of RCDATA %d is missing or empty", id);
    // The explicit size keeps zero bytes inside the data from ending the string early.
    CHECK(data && std::string(data, size) == expected, "RCDATA %d differs from its file (%lu vs %u bytes)", id,
          static_cast<unsigned long>(size), static_cast<unsigned>(expected.size()));
  }
  FreeLibrary(setup);
  return CHECK_DONE();
}
