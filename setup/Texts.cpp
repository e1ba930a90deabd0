/*
 * Builds the wording of the setup's dialogs and the values of its Uninstall key. Version texts go
 * through brandVersion, which turns the internal release number into the one users see. The
 * functions only return strings and values; showing and storing them is left to the callers.
 */
#include "Texts.h"

#include <cwchar>

namespace setup {

namespace {
// The leading decimal number of s from pos, or -1 when there is none.
long numberAt(const std::wstring& s, size_t pos) {
  // Checking the first digit separately lets -1 mean no number, while 0 remains a real result.
  if (pos >= s.size() || s[pos] < L'0' || s[pos] > L'9') return -1;
  long n = 0;
  for (; pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9'; ++pos) {
    n = n * 10 + (s[pos] - L'0');
    if (n > 1000000000L) return -1;
  }
  return n;
}
}  // namespace

std::wstring brandVersion(const std::wstring& release) {
  size_t dot = release.find(L'.');
  long major = numberAt(release, 0);
  // A major number below 2 has no branded counterpart, and the -1 for a missing number falls under
  // the same test.
  if (dot == std::wstring::npos || major < 2) return L"an earlier version";
  long minor = numberAt(release, dot + 1);
  // The brand runs one major number behind the release: 2.5.3 becomes Tavrin 1.5.3.
  std::wstring out = L"Tavrin " + std::to_wstring(major - 1) + L"." + (minor < 0 ? L"" : std::to_wstring(minor));
  size_t dot2 = release.find(L'.', dot + 1);
  if (dot2 != std::wstring::npos) {
    long patch = numberAt(release, dot2 + 1);
    // A zero patch is dropped, so 3.0.0 reads Tavrin 2.0.
    if (patch > 0) out += L"." + std::to_wstring(patch);
  }
  return out;
}

std::wstring firstInstruction(const std::wstring& installed, const std::wstring& own) {
  if (installed.empty()) return L"Install " + brandVersion(own);
  // The raw release strings are compared, so any difference is worded as an update, whichever is
  // newer.
  if (installed != own) return L"Update " + brandVersion(installed) + L" to " + brandVersion(own);
  return L"Install " + brandVersion(own) + L" again";
}

std::wstring firstContent(const std::wstring& folder) {
  return L"Tavrin: the EuroScope plug-in, Zentor-SIM (electronic flight strips) and the TMU (flow times).\n\n"
         L"Install folder:\n" +
         folder;
}

std::wstring lastInstruction(const std::wstring& own) { return brandVersion(own) + L" is installed"; }

std::wstring lastContent(const std::wstring& pluginPath, bool replacedInUse, const std::wstring& own) {
  std::wstring text = L"To link it to EuroScope:\n  1. OTHER SET > Plug-ins > Load\n  2. Choose this file:\n" + pluginPath +
                      L"\n  3. Type  .tavrin  in the EuroScope command line.\n\n"
                      L"Tavrin also opens on its own from the Start menu.";
  // A program that already loaded the old file keeps running it, so replacing the file on disk is
  // not enough.
  if (replacedInUse)
    text += L"\n\nEuroScope still has the old plug-in loaded. Unload it and load it again, or restart EuroScope, to use " +
            brandVersion(own) + L".";
  return text;
}

std::wstring folderErrorContent(const std::wstring& folder, const std::wstring& systemText) {
  return L"The folder could not be made:\n" + folder + L"\n\n" + systemText;
}

std::wstring writeErrorContent(const std::wstring& name, const std::wstring& folder, const std::wstring& systemText) {
  return L"Could not write " + name + L" in\n" + folder + L"\n\n" + systemText;
}

std::wstring confirmRemoveContent(const std::wstring& folder) {
  return L"This removes the plug-in, Zentor - SIM, the TMU and the Training Environment from\n" + folder +
         L"\n\nYour board settings are kept.";
}

std::vector<RegValue> uninstallValues(const std::wstring& folder, const std::wstring& release, uint64_t payloadBytes) {
  // The quotes keep a folder with spaces together as one program path; the switch after them is
  // one that parseArguments recognises.
  const std::wstring uninstaller = L"\"" + folder + L"\\uninstall.exe\" /uninstall";
  // The two helpers fill the same record, with the flag telling whether the text or the number
  // counts.
  auto text = [](const wchar_t* name, std::wstring value) { return RegValue{name, false, std::move(value), 0}; };
  auto number = [](const wchar_t* name, uint32_t value) { return RegValue{name, true, {}, value}; };
  // A later run reads DisplayVersion and InstallLocation back to find this copy. EstimatedSize is
  // in kilobytes, so the shift divides by 1024: a payload of 5242880 bytes gives 5120 + 400 =
  // 5520.
  return {
      text(L"DisplayName", L"Tavrin"),
      text(L"DisplayVersion", release),
      text(L"Publisher", L"Tavrin"),
      text(L"DisplayIcon", folder + L"\\Tavrin.exe"),
      text(L"InstallLocation", folder),
      text(L"UninstallString", uninstaller),
      text(L"QuietUninstallString", uninstaller + L" /S"),
      number(L"EstimatedSize", static_cast<uint32_t>((payloadBytes >> 10) + 400)),
      number(L"NoModify", 1),
      number(L"NoRepair", 1),
  };
}

}  // namespace setup
