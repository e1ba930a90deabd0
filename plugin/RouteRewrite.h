// Putting a SID or STAR with its runway into a filed route (no host calls).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// 2 or 3 characters: two digits, then optionally L, R or C.
bool isRunwayDesignator(std::string_view text);

// "N0450F350", "M082F370": N/M/K, 4 digits (3 after M), A/F/M/S, a digit, longer than 6.
bool isSpeedLevelGroup(std::string_view token);

// A procedure or procedure/runway token ("KARIS3", "KARIS3/36", "CYWG/36", "AMBIL5A").
bool isProcedureToken(std::string_view token, std::string_view airport,
                      const std::vector<std::string>& knownNames);

// The route with its end procedure tokens replaced by procedure "/" runway (departure: at
// the start, after any speed and level group is dropped; arrival: at the end).
std::string rewriteRoute(std::string_view route, bool departure, std::string_view airport,
                         std::string_view procedure, std::string_view runway,
                         const std::vector<std::string>& knownNames);

}  // namespace tavrin
