#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// ASCII-only case changes; other bytes pass through unchanged.
std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);

// Splits at any of the separator characters; runs of separators make no empty words.
std::vector<std::string> splitWords(std::string_view s, std::string_view separators = " \t\r\n");

// Two texts equal but for case (Windows' ordinal comparison on Windows, as file names compare).
bool sameNoCase(const std::wstring& a, const std::wstring& b);

// Leading and trailing blanks (space, tab, CR, LF) removed.
std::string_view trim(std::string_view s);

}  // namespace tavrin
