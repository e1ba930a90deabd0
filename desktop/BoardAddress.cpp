#include "BoardAddress.h"

namespace desktop {
namespace {

wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool startsNoCase(std::wstring_view s, std::wstring_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(s[i]) != lower(prefix[i])) return false;
  return true;
}

bool equalNoCase(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && startsNoCase(a, b); }

}  // namespace

bool isLinkArgument(std::wstring_view arg) { return startsNoCase(arg, L"http://127.0.0.1:"); }

std::wstring chooseBoardAddress(std::wstring_view arg, bool linkAnswers, std::wstring_view localBoard) {
  if (isLinkArgument(arg)) return std::wstring(arg);
  if (linkAnswers) return std::wstring(kLinkAddress);
  return std::wstring(localBoard);
}

std::wstring_view withoutQuery(std::wstring_view address) {
  size_t cut = address.find_first_of(L"?#");
  return cut == std::wstring_view::npos ? address : address.substr(0, cut);
}

bool isHttp(std::wstring_view address) { return startsNoCase(address, L"http://"); }

bool isBoardAddress(std::wstring_view u, std::wstring_view board) {
  if (u == L"about:blank") return true;
  if (isHttp(board)) {
    size_t slash = board.size() > 7 ? board.find(L'/', 7) : std::wstring_view::npos;
    std::wstring_view origin = slash == std::wstring_view::npos ? board : board.substr(0, slash + 1);
    return startsNoCase(u, origin);
  }
  return equalNoCase(withoutQuery(u), withoutQuery(board));
}

std::wstring windowTitle(std::wstring_view board) {
  return isHttp(board) ? L"Tavrin  -  EuroScope link" : L"Tavrin";
}

bool opensOutside(std::wstring_view target) {
  return startsNoCase(target, L"https://") || startsNoCase(target, L"http://") || startsNoCase(target, L"mailto:");
}

std::wstring handoverAddress(const wchar_t* data, unsigned long bytes) {
  if (!data || bytes < 2) return {};
  std::wstring s(data, bytes / sizeof(wchar_t));  // UTF-16 units on Windows
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

bool handoverNavigates(std::wstring_view received, std::wstring_view board) {
  return !received.empty() && withoutQuery(received) != withoutQuery(board);
}

std::wstring folderScript(std::wstring_view programFolder) {
  std::wstring out = L"window.TAVRIN_DIR=\"";
  for (wchar_t c : programFolder) {
    if (c < 32) continue;
    if (c == L'\\' || c == L'"') out += L'\\';
    out += c;
  }
  out += L"\";";
  return out;
}

}  // namespace desktop
