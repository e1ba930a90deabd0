// The setup. It carries the suite as resources 101 to 104; installing them comes on top.
#include <windows.h>

#include <string>

#include "tavrin/release.h"

namespace {

bool hasPayload(HINSTANCE instance) {
  for (int id = 101; id <= 104; ++id) {
    HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    if (!res || SizeofResource(instance, res) == 0) return false;
  }
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  const std::string brand = tavrin::brandText(tavrin::releaseNumber());
  const std::wstring title(brand.begin(), brand.end());
  if (!hasPayload(instance)) {
    MessageBoxW(nullptr, L"This setup is damaged: part of the suite is missing from it.", title.c_str(),
                MB_ICONERROR | MB_OK);
    return 2;
  }
  const std::wstring args = commandLine ? commandLine : L"";
  if (args.find(L"/S") == std::wstring::npos)
    MessageBoxW(nullptr, (title + L" setup").c_str(), title.c_str(), MB_ICONINFORMATION | MB_OK);
  return 0;
}
