#pragma once
#include <string_view>

namespace tavrin {

// Exactly four octal digits.
bool isSquawk(std::string_view text);

}  // namespace tavrin
