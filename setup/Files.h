// Replacing installed files that may be in use, and clearing what earlier versions left.
// The rules run over FileOps so that they are the same on Windows and in the unit tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// Windows error codes the rules look at.
constexpr unsigned long kFileNotFound = 2, kPathNotFound = 3;

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Each returns 0 on success or the system's error code.
  virtual unsigned long write(const std::wstring& path, std::string_view data) = 0;  // create always, no sharing
  virtual unsigned long moveReplacing(const std::wstring& from, const std::wstring& to) = 0;
  virtual unsigned long move(const std::wstring& from, const std::wstring& to) = 0;
  virtual unsigned long remove(const std::wstring& path) = 0;
  virtual void removeFolder(const std::wstring& folder) = 0;  // only when empty
  // Names of the files (not folders) in folder matching a pattern with "*".
  virtual std::vector<std::wstring> match(const std::wstring& folder, const std::wstring& pattern) = 0;
  virtual uint64_t tick() = 0;
};

// The files the setup installs, in the order it writes them (resources 101 to 104).
const std::vector<std::wstring>& installedFiles();
// The earlier product's program files.
const std::vector<std::wstring>& oldProductFiles();

struct WriteResult {
  unsigned long error = 0;  // 0: written
  bool replacedInUse = false;
};

// Writes folder\name through name.new; a file in use is moved aside as name.old<tick>.
WriteResult writeInstalledFile(FileOps& ops, const std::wstring& folder, const std::wstring& name,
                               std::string_view data);

// Deletes the file, or moves it aside when it cannot be deleted.
void deleteOrMove(FileOps& ops, const std::wstring& path);

// Deletes name.old* and name.new of every installed file in folder.
void deleteLeftovers(FileOps& ops, const std::wstring& folder);

// The earlier product's files in folder; with full, also the read-me, the uninstaller
// (unless runningSelf names it) and the folder itself when it is empty then.
void cleanOldFiles(FileOps& ops, const std::wstring& folder, bool full, const std::wstring& runningSelf);

}  // namespace setup
