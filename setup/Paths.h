// Folder names and the setup's command line: pure text work, built for Windows and natively.
#pragma once
#include <string>
#include <vector>

namespace setup {

// Case-insensitive comparison of paths and switches (ordinal, as Windows compares names).
bool sameText(const std::wstring& a, const std::wstring& b);

// Trailing backslashes removed while the text is at least 4 characters long.
std::wstring stripTrailingSlashes(std::wstring path);
// The text after the last backslash (the whole text when there is none).
std::wstring lastComponent(const std::wstring& path);
// Folder + "\" + name, with no second backslash when the folder already ends in one.
std::wstring joinPath(const std::wstring& folder, const std::wstring& name);
// The folder part of a file path (empty when there is no backslash).
std::wstring folderOf(const std::wstring& path);
// The same folder, written with or without trailing backslashes, in any letter case.
bool sameFolder(const std::wstring& a, const std::wstring& b);
// True when path is root itself or lies inside it (ignoring case; "/" counts as "\").
bool isInside(const std::wstring& path, const std::wstring& root);

// Always a folder named Tavrin: "X\Tavrin" stays, "X\Ostrel" becomes "X\Tavrin", anything
// else gets "\Tavrin" added.
std::wstring normaliseInstallFolder(std::wstring path);

struct Options {
  bool uninstall = false;
  bool silent = false;
  bool run = false;
  std::wstring folder;  // from the last "/D=", as the install takes it; empty when none
};

// Every argument after the program name, in order; unknown arguments are ignored.
Options parseArguments(const std::vector<std::wstring>& args);

// The delayed command that removes uninstall.exe and the install folder, or empty when a
// path holds a character cmd would act on inside quotes.
std::wstring selfDeleteCommand(const std::wstring& uninstallPath, const std::wstring& folder);

}  // namespace setup
