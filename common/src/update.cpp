#include "tavrin/update.h"

#include "tavrin/release.h"

namespace tavrin {
namespace {

bool validRelease(std::string_view s) {
  if (s.empty() || s.size() > 19 || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.') {
      if (s[i + 1] == '.') return false;  // the last character is not a dot, so i + 1 is in range
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool decodeLowerHex(std::string_view s, std::vector<uint8_t>& out) {
  if (s.size() % 2) return false;
  out.clear();
  out.reserve(s.size() / 2);
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = hexValue(s[i]), lo = hexValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

std::optional<UpdateStatement> parseUpdateStatement(std::string_view body) {
  std::string_view lines[3];
  size_t pos = 0;
  for (auto& line : lines) {
    size_t lf = body.find('\n', pos);
    if (lf == std::string_view::npos) return std::nullopt;
    line = body.substr(pos, lf - pos);
    pos = lf + 1;
  }
  // A trailing LF ends the third line; a fourth line, empty or not, needs something after it.
  if (pos >= body.size()) return std::nullopt;
  UpdateStatement st;
  if (!validRelease(lines[0])) return std::nullopt;
  std::vector<uint8_t> digest;
  if (lines[1].size() != 64 || !decodeLowerHex(lines[1], digest)) return std::nullopt;
  if (!decodeLowerHex(lines[2], st.signature)) return std::nullopt;
  st.release = std::string(lines[0]);
  st.digest = std::string(lines[1]);
  return st;
}

std::string updateSignedText(std::string_view release, std::string_view digest) {
  std::string text = "Ostrel update\n";
  text.append(release);
  text += '\n';
  text.append(digest);
  return text;
}

std::string lowerHex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::string versionFromParts(unsigned major, unsigned minor, unsigned build, unsigned revision) {
  std::string v = std::to_string(major);
  v += '.';
  v += std::to_string(minor);
  if (build || revision) {
    v += '.';
    v += std::to_string(build);
  }
  if (revision) {
    v += '.';
    v += std::to_string(revision);
  }
  return v;
}

bool isNewerRelease(std::string_view offered, std::string_view own) { return compareReleases(offered, own) > 0; }

}  // namespace tavrin
