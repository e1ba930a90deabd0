/*
 * Finds EuroScope profiles and replaces old plug-in paths in their text. The folder listing is
 * passed in as a function and the content as a string, so no file is opened here.
 */
#include "Profiles.h"

#include "Paths.h"
#include "tavrin/text.h"

namespace setup {

bool isProfileName(const std::wstring& name) {
  // Five characters means at least one before the extension, so a file named just .prf does not
  // count.
  return name.size() >= 5 && sameText(name.substr(name.size() - 4), L".prf");
}

namespace {
void walk(const std::wstring& folder, int depth, const FolderLister& list, std::vector<std::wstring>& out) {
  if (depth < 0) return;
  for (const DirEntry& e : list(folder)) {
    // Following the dot entries would walk the same folders again until the depth ran out.
    if (e.name == L"." || e.name == L".." || e.reparse) continue;
    if (e.folder) walk(joinPath(folder, e.name), depth - 1, list, out);
    else if (isProfileName(e.name)) out.push_back(joinPath(folder, e.name));
  }
}
}  // namespace

std::vector<std::wstring> findProfiles(const std::wstring& root, const FolderLister& list) {
  std::vector<std::wstring> out;
  walk(root, kProfileDepth, list, out);
  return out;
}

bool editableProfile(uint64_t size, const std::string& content) {
  // A NUL byte means this is not a text profile; splicing paths into it could break it.
  return size >= 1 && size <= kMaxProfileBytes && content.size() == size && content.find('\0') == std::string::npos;
}

int rewriteProfile(std::string& content, const std::vector<std::string>& oldPaths, const std::string& newPath) {
  std::string lower = tavrin::asciiLower(content);
  const std::string lowerNew = tavrin::asciiLower(newPath);
  int count = 0;
  for (const std::string& old : oldPaths) {
    // An empty needle would match at every position.
    if (old.empty()) continue;
    const std::string needle = tavrin::asciiLower(old);
    // The search resumes behind the inserted path, so a new path that contains the old one is not
    // replaced again.
    for (size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, at + newPath.size())) {
      content.replace(at, needle.size(), newPath);
      // Both strings must change alike, because positions found in lower are used in content.
      lower.replace(at, needle.size(), lowerNew);
      ++count;
    }
  }
  return count;
}

}  // namespace setup
