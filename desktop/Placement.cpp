/*
 * Converts between the placement struct and its file bytes. Both directions use the same offsets
 * in steps of four, so a field moved in one must be moved in the other.
 */
#include "Placement.h"

namespace desktop {
namespace {

// Assembles the bytes by shifting, lowest first, so the result does not depend on the machine: 2C
// 00 00 00 gives 44. The caller must ensure that at + 4 lies within b.
int32_t get(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

void put(std::array<char, kPlacementBytes>& b, size_t at, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::optional<Placement> readPlacement(std::string_view b) {
  // The size is tested first, which keeps each get() within the bytes.
  if (b.size() != kPlacementBytes || get(b, 0) != static_cast<int32_t>(kPlacementBytes)) return std::nullopt;
  Placement p;
  p.flags = get(b, 4);
  p.showCmd = get(b, 8);
  p.minX = get(b, 12), p.minY = get(b, 16), p.maxX = get(b, 20), p.maxY = get(b, 24);
  p.left = get(b, 28), p.top = get(b, 32), p.right = get(b, 36), p.bottom = get(b, 40);
  return p;
}

std::array<char, kPlacementBytes> writePlacement(const Placement& p) {
  std::array<char, kPlacementBytes> b{};
  put(b, 0, static_cast<int32_t>(kPlacementBytes));
  put(b, 4, p.flags);
  // 2 is SW_SHOWMINIMIZED and 1 SW_SHOWNORMAL; stored as it is, the next start would come up
  // minimised.
  put(b, 8, p.showCmd == 2 ? 1 : p.showCmd);
  put(b, 12, p.minX), put(b, 16, p.minY), put(b, 20, p.maxX), put(b, 24, p.maxY);
  put(b, 28, p.left), put(b, 32, p.top), put(b, 36, p.right), put(b, 40, p.bottom);
  return b;
}

}  // namespace desktop
