#include "tavrin/values.h"

namespace tavrin {

bool isSquawk(std::string_view text) {
  if (text.size() != 4) return false;
  for (char c : text)
    if (c < '0' || c > '7') return false;
  return true;
}

}  // namespace tavrin
