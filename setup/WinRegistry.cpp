/*
 * Keeps the setup's record in the current user's part of the registry, where no administrator
 * rights are needed. A later uninstall reads back the folders that writeUninstallKey stored.
 */
#include "Texts.h"
#include "Win.h"

namespace setup {

const wchar_t kTavrinKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrin";
const wchar_t kOstrelKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ostrel";

std::wstring readRegString(const wchar_t* key, const wchar_t* name) {
  wchar_t buffer[1024] = {};  // 2048 bytes
  DWORD bytes = sizeof buffer;
  // Text that does not fit, terminator included, is an error and gives an empty result, not a
  // shortened path.
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) return {};
  return buffer;
}

void writeUninstallKey(const std::wstring& folder, const std::wstring& release, uint64_t payloadBytes,
                       const std::wstring& oldFolder) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kTavrinKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  for (const RegValue& v : uninstallValues(folder, release, payloadBytes)) {
    if (v.dword) {
      DWORD n = v.number;
      RegSetValueExW(key, v.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
    } else {
      // The size is in bytes and includes the terminator: "1.5" takes (3 + 1) * 2 = 8.
      RegSetValueExW(key, v.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.c_str()),
                     static_cast<DWORD>((v.text.size() + 1) * sizeof(wchar_t)));
    }
  }
  if (oldFolder.empty()) {
    // A value left by an earlier install would make uninstall clean up a folder that no longer
    // applies.
    RegDeleteValueW(key, L"OldFolder");
  } else {
    RegSetValueExW(key, L"OldFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(oldFolder.c_str()),
                   static_cast<DWORD>((oldFolder.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
}

// RegDeleteKeyW fails on a key that has subkeys.
void deleteUninstallKey(const wchar_t* key) { RegDeleteKeyW(HKEY_CURRENT_USER, key); }

}  // namespace setup
