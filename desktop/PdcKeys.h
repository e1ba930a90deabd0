// Which keys type ".pdc" on the current keyboard layout.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace desktop {

inline constexpr std::wstring_view kPdcCommand = L".pdc";
inline constexpr std::wstring_view kNoPlainKey = L"keyboard layout has no plain key for .pdc";

struct PdcKeys {
  std::vector<uint8_t> keys;  // virtual keys of the characters that can be typed, in order
  bool complete = false;      // false: the character after the last key has no plain key
};

// `lookup` answers as VkKeyScanW does: low byte the key, bits 0x100/0x200/0x400 the
// modifiers, -1 when there is none.
PdcKeys pdcKeys(const std::function<short(wchar_t)>& lookup);

}  // namespace desktop
