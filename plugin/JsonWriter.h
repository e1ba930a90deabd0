// One JSON document written by plain appends into one buffer that becomes the whole HTTP
// answer without a copy: kHeadRoom bytes stay free at its front for the head.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "Http.h"

namespace tavrin {

namespace json {
inline constexpr char kHex[] = "0123456789abcdef";

// Bytes a JSON string carries as they are; NUL is not one, so a scan stops at a text's end.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int b = 0x20; b < 0x7F; ++b) plain[b] = b != '"' && b != '\\' && b != '<';
  }
};
inline constexpr PlainBytes kPlain;

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHigh = 0x8080808080808080u;
// Whether any of eight bytes is one that kPlain does not carry as it is. Each byte's low
// seven bits plus a constant below 0x80 carry into its top bit only, never into the next byte.
constexpr bool needsEscape(uint64_t w) {
  uint64_t low = w & ~kHigh;
  uint64_t fine = (low + kOnes * 0x60)              // top bit set: 0x20 or above
                  & ((low ^ (kOnes * '"')) + ~kHigh)  // top bit set: not the quote
                  & ((low ^ (kOnes * '\\')) + ~kHigh)
                  & ((low ^ (kOnes * '<')) + ~kHigh);
  return ((w | (low + kOnes) | ~fine) & kHigh) != 0;  // 0x80 and above, 0x7F, or one of the above
}
// Each byte value, at each place among plain ones, is found exactly when kPlain does not carry it.
constexpr bool wordTestAgreesWithTable() {
  for (int b = 0; b < 256; ++b)
    for (int place = 0; place < 8; ++place) {
      uint64_t word = kOnes * 'A';
      word = (word & ~(uint64_t{0xFF} << (8 * place))) | (uint64_t(b) << (8 * place));
      if (needsEscape(word) == kPlain.plain[b]) return false;
    }
  return true;
}
static_assert(wordTestAgreesWithTable());

// One byte of a string, escaped where it must be; returns the end of what was written.
inline char* put(char* out, char c) {
  auto b = static_cast<unsigned char>(c);
  if (kPlain.plain[b]) {
    *out = c;
    return out + 1;
  }
  if (b == '"' || b == '\\') {
    out[0] = '\\';
    out[1] = c;
    return out + 2;
  }
  const char esc[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
  std::memcpy(out, esc, 6);
  return out + 6;
}
// Writes `n` bytes of a string's inside from `p` to `out`, escaped; returns the end of what
// was written. Short texts and the ends of long ones are checked as whole words (the same
// bytes may be looked at twice), so a text without escapes is copied a word at a time.
[[gnu::always_inline]] inline char* plainCopy(char* out, const char* p, size_t n) {
  const char* last = p + n;
  if (n >= 8) {
    uint64_t word;
    while (last - p >= 8) {
      std::memcpy(&word, p, 8);
      if (!needsEscape(word)) {
        std::memcpy(out, &word, 8);
        out += 8;
        p += 8;
        continue;
      }
      for (const char* stop = p + 8; p != stop; ++p) out = put(out, *p);
    }
    if (p == last) return out;
    // The last eight bytes: when none needs an escape, those before the tail were written
    // unchanged just before `out`, so the word goes over them again.
    auto tail = static_cast<size_t>(last - p);
    std::memcpy(&word, last - 8, 8);
    if (!needsEscape(word)) {
      std::memcpy(out - (8 - tail), &word, 8);
      return out + tail;
    }
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, last - 4, 4);
    if (!needsEscape(head | (uint64_t{tail} << 32))) {
      std::memcpy(out, &head, 4);
      std::memcpy(out + n - 4, &tail, 4);
      return out + n;
    }
  } else if (n > 0) {
    if (kPlain.plain[static_cast<unsigned char>(p[0])] && kPlain.plain[static_cast<unsigned char>(p[n / 2])] &&
        kPlain.plain[static_cast<unsigned char>(p[n - 1])]) {
      out[0] = p[0];
      out[n / 2] = p[n / 2];
      out[n - 1] = p[n - 1];
      return out + n;
    }
  }
  for (; p != last; ++p) out = put(out, *p);
  return out;
}
}  // namespace json

class JsonWriter {
 public:
  // Room for `expectedBytes` of body; more is taken as needed.
  explicit JsonWriter(size_t expectedBytes);

  template <size_t N>
  void raw(const char (&text)[N]) {
    raw(std::string_view(text, N - 1));
  }
  void raw(std::string_view text) {
    room(text.size());
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  void raw(char c) {
    room(1);
    *at++ = c;
  }
  // A JSON string literal: quote and backslash escaped; bytes below 0x20, 0x7F and above,
  // and "<" as \u00XX (lowercase hex). A host text ends at its NUL; null is the empty text.
  [[gnu::always_inline]] void string(const char* text) { string(text ? std::string_view(text) : std::string_view()); }
  [[gnu::always_inline]] void string(std::string_view text) {
    room(text.size() * 6 + 2);  // every byte escaped, and the quotes
    char* out = at;
    *out++ = '"';
    at = json::plainCopy(out, text.data(), text.size());
    *at++ = '"';
  }
  void integer(int64_t n);
  void boolean(bool b) {
    if (b) raw("true");
    else raw("false");
  }
  // "%.6f"; far-out values and NaN as 0.
  void coordinate(double v);
  // One character as a string; NUL, space and "?" mean unknown and are "".
  void character(char c) {
    room(8);
    char* out = at;
    *out++ = '"';
    if (c != '\0' && c != ' ' && c != '?') out = json::put(out, c);
    *out++ = '"';
    at = out;
  }

  std::string_view body() const {
    return std::string_view(buffer.get() + kHeadRoom, static_cast<size_t>(at - buffer.get()) - kHeadRoom);
  }
  // The 200 "application/json" answer of the body: the head goes into the room before it.
  Answer answer() &&;

 private:
  void room(size_t n) {
    if (static_cast<size_t>(end - at) < n) grow(n);
  }
  void grow(size_t n);

  std::unique_ptr<char[]> buffer;
  char* at = nullptr;
  char* end = nullptr;
};

}  // namespace tavrin
