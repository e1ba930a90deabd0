// Start-up clean-up: the data folder of earlier releases is moved into place, and what the
// earlier product left in the program folder and the previous install folder is removed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace migration {

// Which data folder gives way when both exist, from their newest-write times.
enum class Loser { newFolder, oldFolder };
Loser pickLoser(uint64_t oldNewest, uint64_t newNewest);

// Whether the recorded previous install folder is another folder to clean.
bool isOtherFolder(const std::wstring& oldFolder, const std::wstring& programFolder);

// File patterns of the earlier product, with their ".old" and ".new" leftovers.
const std::vector<std::wstring>& oldFilePatterns();

#ifdef _WIN32
// Runs once when the first window starts, before COM and the window exist.
void runLegacyCleanUp();

// The two steps, for a given Local AppData folder and program folder.
void migrateDataFolder(const std::wstring& localAppData);
void cleanOldFiles(const std::wstring& programFolder);
#endif

}  // namespace migration
