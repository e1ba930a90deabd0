/*
 * Turns the board's texts into requests and the typing result back into a text. It keeps no state,
 * so the caller alone decides whether a request may run now.
 */
#include "Messages.h"

namespace desktop {
namespace {

constexpr std::wstring_view kUpdatePrefix = L"update-install:";

// Only s is folded, so the prefix must be lower case.
bool startsNoCase(std::wstring_view s, std::wstring_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    wchar_t c = s[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Routed route(std::wstring_view text) {
  if (text == L"exit-done") return {BoardRequest::ExitDone, {}};
  if (startsNoCase(text, kUpdatePrefix)) {
    std::wstring_view password = text.substr(kUpdatePrefix.size());
    bool valid = !password.empty() && password.size() <= 64;
    // Printable ASCII without the space: each character fits one byte, so the narrowing below
    // loses nothing. The password keeps its case.
    for (wchar_t c : password) valid = valid && c >= 0x21 && c <= 0x7E;
    if (!valid) return {BoardRequest::UpdateRefused, {}};
    return {BoardRequest::UpdateInstall, std::string(password.begin(), password.end())};
  }
  if (text == L"pdc-send") return {BoardRequest::PdcSend, {}};
  return {};
}

std::wstring pdcAnswer(std::wstring_view failure) {
  return failure.empty() ? std::wstring(L"pdc-sent") : L"pdc-failed:" + std::wstring(failure);
}

}  // namespace desktop
