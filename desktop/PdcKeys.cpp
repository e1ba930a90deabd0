/*
 * Maps the command's characters to virtual keys in order, stopping at the first without a key or
 * needing Shift, Ctrl or Alt.
 */
#include "PdcKeys.h"

namespace desktop {

PdcKeys pdcKeys(const std::function<short(wchar_t)>& lookup) {
  PdcKeys out;
  for (wchar_t c : kPdcCommand) {
    short k = lookup(c);
    if (k == -1 || (static_cast<unsigned short>(k) & 0x700) != 0) return out;
    out.keys.push_back(static_cast<uint8_t>(k & 0xFF));
  }
  out.complete = true;
  return out;
}

}  // namespace desktop
