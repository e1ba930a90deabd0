// EuroScope profiles (".prf") that name the earlier plug-in are pointed at the new one.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace setup {

// Profiles of 4 MiB or more are left alone.
constexpr uint64_t kMaxProfileBytes = 4194303;
// Levels of folders below a search root that are still looked into.
constexpr int kProfileDepth = 6;

struct DirEntry {
  std::wstring name;
  bool folder = false;
  bool reparse = false;  // junctions and links are never followed
};
using FolderLister = std::function<std::vector<DirEntry>(const std::wstring& folder)>;

bool isProfileName(const std::wstring& name);

// The profiles under root, at most kProfileDepth folder levels down.
std::vector<std::wstring> findProfiles(const std::wstring& root, const FolderLister& list);

// Whether a profile of this size and content may be edited at all (text, under 4 MiB).
bool editableProfile(uint64_t size, const std::string& content);

// Replaces every occurrence of each old path (ignoring ASCII case) by the new path; the
// rest of the bytes stay as they were. Returns the number of replacements.
int rewriteProfile(std::string& content, const std::vector<std::string>& oldPaths, const std::string& newPath);

}  // namespace setup
