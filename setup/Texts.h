// What the setup says and records: dialog texts, brand versions and the Uninstall values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace setup {

// "Tavrin 1.5.3" for 2.5.3, "Tavrin 1.4" for 2.4.0; "an earlier version" below 2 or
// without a dot.
std::wstring brandVersion(const std::wstring& release);

// Main instruction of the first dialog for the installed release (empty: none).
std::wstring firstInstruction(const std::wstring& installed, const std::wstring& own);
std::wstring firstContent(const std::wstring& folder);
std::wstring lastInstruction(const std::wstring& own);
std::wstring lastContent(const std::wstring& pluginPath, bool replacedInUse, const std::wstring& own);
std::wstring folderErrorContent(const std::wstring& folder, const std::wstring& systemText);
std::wstring writeErrorContent(const std::wstring& name, const std::wstring& folder, const std::wstring& systemText);
std::wstring confirmRemoveContent(const std::wstring& folder);

struct RegValue {
  std::wstring name;
  bool dword = false;
  std::wstring text;
  uint32_t number = 0;
};

// The values of the Tavrin Uninstall key ("OldFolder" aside) for an install folder.
std::vector<RegValue> uninstallValues(const std::wstring& folder, const std::wstring& release, uint64_t payloadBytes);

}  // namespace setup
