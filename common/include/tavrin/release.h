#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// The suite's own release number, from VERSION.
const char* releaseNumber();

// Components of a dotted release number; a part that is not a number stops the list.
std::vector<long> releaseParts(std::string_view release);

// Compares two releases component by component as numbers, a missing component counting
// as 0: negative when a < b, 0 when equal, positive when a > b.
int compareReleases(std::string_view a, std::string_view b);

// The number people see: the first component lowered by one and a zero third component
// left out ("2.5.3" -> "1.5.3", "2.0.0" -> "1.0").
std::string brandNumber(std::string_view release);

// "Tavrin " + brandNumber(release).
std::string brandText(std::string_view release);

}  // namespace tavrin
