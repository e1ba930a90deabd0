// The placement file window.dat: the Windows WINDOWPLACEMENT record, 44 bytes little-endian.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace desktop {

struct Placement {
  int32_t flags = 0;
  int32_t showCmd = 1;
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr size_t kPlacementBytes = 44;

// The record in a file's bytes; nothing unless exactly 44 bytes with the length field 44.
std::optional<Placement> readPlacement(std::string_view bytes);

// The 44 bytes to write; a minimised show command is stored as normal.
std::array<char, kPlacementBytes> writePlacement(const Placement& p);

}  // namespace desktop
