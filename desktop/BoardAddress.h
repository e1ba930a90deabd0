// Board addresses: which address a start shows, which pages count as the board, the title.
// Pure text rules, shared by the window, the web-message check and the hand-over.
#pragma once
#include <string>
#include <string_view>

namespace desktop {

inline constexpr std::wstring_view kLinkAddress = L"http://127.0.0.1:17852/";

// True when the command line argument names a served board ("http://127.0.0.1:", any case).
bool isLinkArgument(std::wstring_view arg);

// The address a start shows: the argument when it names a served board, else the link when
// it answers, else the local board file (possibly empty).
std::wstring chooseBoardAddress(std::wstring_view arg, bool linkAnswers, std::wstring_view localBoard);

// The address without its query and fragment (everything from the first '?' or '#').
std::wstring_view withoutQuery(std::wstring_view address);

// Whether a page at `u` is the board now showing at `board`; web messages from anything
// else are dropped and navigations to anything else leave the window.
bool isBoardAddress(std::wstring_view u, std::wstring_view board);

// True when `address` begins with "http://" in any case.
bool isHttp(std::wstring_view address);

// "Tavrin", or "Tavrin  -  EuroScope link" while the served board shows.
std::wstring windowTitle(std::wstring_view board);

// Navigations the system browser or mail program takes once the window has refused them.
bool opensOutside(std::wstring_view target);

// The address a hand-over carries: the whole characters of cbData with trailing zeros dropped.
std::wstring handoverAddress(const wchar_t* data, unsigned long bytes);

// Whether a handed-over address must be navigated to (it differs apart from query/fragment).
bool handoverNavigates(std::wstring_view received, std::wstring_view board);

// The start-up script that gives the board the program folder.
std::wstring folderScript(std::wstring_view programFolder);

// The script run at the first close; "true" as its result means the board says goodbye.
inline constexpr std::wstring_view kExitScript =
    L"typeof window.ostrelExit === 'function' && window.ostrelExit() === true";

}  // namespace desktop
