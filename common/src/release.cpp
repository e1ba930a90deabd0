#include "tavrin/release.h"

#include <charconv>

#include "release_number.h"

namespace tavrin {

const char* releaseNumber() { return TAVRIN_RELEASE; }

std::vector<long> releaseParts(std::string_view release) {
  std::vector<long> parts;
  size_t pos = 0;
  while (pos <= release.size()) {
    size_t dot = release.find('.', pos);
    std::string_view piece = release.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    long value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() || value < 0) break;
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  return parts;
}

int compareReleases(std::string_view a, std::string_view b) {
  auto pa = releaseParts(a), pb = releaseParts(b);
  size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
  for (size_t i = 0; i < n; ++i) {
    long x = i < pa.size() ? pa[i] : 0;
    long y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::string brandNumber(std::string_view release) {
  auto parts = releaseParts(release);
  if (parts.empty()) return std::string(release);
  if (parts[0] > 0) parts[0] -= 1;
  if (parts.size() == 3 && parts[2] == 0) parts.pop_back();
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '.';
    out += std::to_string(parts[i]);
  }
  if (parts.size() == 1) out += ".0";
  return out;
}

std::string brandText(std::string_view release) { return "Tavrin " + brandNumber(release); }

}  // namespace tavrin
