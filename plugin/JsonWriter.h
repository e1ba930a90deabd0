// One JSON document written by plain appends into one buffer that becomes the whole HTTP
// answer without a copy: kHeadRoom bytes stay free at its front for the head.
#pragma once
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <string_view>

#include "Http.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
// The top bit of each of eight bytes that kPlain does not carry as it is. Each byte's low
// seven bits plus a constant below 0x80 carry into its top bit only, never into the next
// byte, so a byte's answer depends on it alone.
constexpr uint64_t escapeBits(uint64_t w) {
  uint64_t low = w & ~kHigh;
  uint64_t fine = (low + kOnes * 0x60)              // top bit set: 0x20 or above
                  & ((low ^ (kOnes * '"')) + ~kHigh)  // top bit set: not the quote
                  & ((low ^ (kOnes * '\\')) + ~kHigh)
                  & ((low ^ (kOnes * '<')) + ~kHigh);
  return (w | (low + kOnes) | ~fine) & kHigh;  // 0x80 and above, 0x7F, or one of the above
}
constexpr bool needsEscape(uint64_t w) { return escapeBits(w) != 0; }
// Each byte value, at each place among plain ones or among escape bytes, is marked exactly
// when kPlain does not carry it.
constexpr bool wordTestAgreesWithTable() {
  for (uint64_t around : {kOnes * 'A', kOnes * '"', kOnes * 0x1F, kOnes * 0xFF, kOnes * 0x7E, kOnes * 0x20})
    for (int b = 0; b < 256; ++b)
      for (int place = 0; place < 8; ++place) {
        uint64_t word = (around & ~(uint64_t{0xFF} << (8 * place))) | (uint64_t(b) << (8 * place));
        bool marked = (escapeBits(word) >> (8 * place + 7)) & 1;
        if (marked == kPlain.plain[b]) return false;
      }
  return true;
}
static_assert(wordTestAgreesWithTable());

// The place of the first byte escapeBits marked.
static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
inline unsigned firstPlace(uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)) / 8; }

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

// Room a string's inside of n bytes may take at `out`: every byte escaped, and whole words
// stored past the end of what is kept.
constexpr size_t insideRoom(size_t n) { return n * 6 + 16; }

// Texts under eight bytes: the first and last four bytes as one word (they may overlap),
// or for 1-3 bytes the first, middle and last; those with an escape byte by byte.
[[gnu::always_inline]] inline char* shortCopy(char* out, const char* p, size_t n) {
  if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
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
  for (const char* last = p + n; p != last; ++p) out = put(out, *p);
  return out;
}

// The last bytes of a text of eight or more, from `p` (under 16 left), escaped: each step
// stores a word whole (the text's last eight, shifted, when fewer are left) and keeps it up to
// its first escape byte.
[[gnu::noinline]] inline char* wordTail(char* out, const char* p, const char* last) {
  while (p != last) {
    auto keep = static_cast<size_t>(last - p);
    uint64_t word;
    if (keep >= 8) {
      std::memcpy(&word, p, 8);
      keep = 8;
    } else {
      std::memcpy(&word, last - 8, 8);
      word >>= 8 * (8 - keep);
    }
    std::memcpy(out, &word, 8);
    uint64_t bits = escapeBits(word) & (kHigh >> (8 * (8 - keep)));
    if (bits == 0) {
      out += keep;
      p += keep;
      continue;
    }
    unsigned plain = firstPlace(bits);
    out = put(out + plain, p[plain]);
    p += plain + 1;
  }
  return out;
}

// Writes `n` bytes of a string's inside from `p` to `out`, escaped, eight bytes at a time;
// returns the end of what was written (up to insideRoom(n) bytes at `out` may be overwritten).
inline char* wordCopy(char* out, const char* p, size_t n) {
  if (n < 8) return shortCopy(out, p, n);
  const char* last = p + n;
  uint64_t word;
  while (last - p >= 16) {
    std::memcpy(&word, p, 8);
    std::memcpy(out, &word, 8);
    uint64_t bits = escapeBits(word);
    if (bits == 0) {
      out += 8;
      p += 8;
      continue;
    }
    unsigned plain = firstPlace(bits);
    out = put(out + plain, p[plain]);
    p += plain + 1;
  }
  return wordTail(out, p, last);
}

#ifdef __SSE2__
// The top bit of each of 16 bytes that kPlain does not carry (bit i for byte i).
[[gnu::always_inline]] inline unsigned escapeMask(__m128i v) {
  // As signed bytes, those below 0x20 and those from 0x80 on are below 0x20.
  __m128i low = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
  __m128i odd = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, odd)));
}

// A read past the end of a text that stays in its memory page cannot fault, but the
// sanitizers would report it.
#define TAVRIN_READS_IN_PAGE __attribute__((no_sanitize("address", "thread")))

// Whether 16 bytes from `p` lie in one memory page, so reading them cannot fault even past
// the end of what `p` points into.
inline bool inOnePage(const char* p) { return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - 16; }

// wordCopy's rule sixteen bytes at a time, from 16 bytes on. The last bytes are read as 16
// from where they start when those lie in one page (the bytes past the end are not used),
// else the long way.
[[gnu::noinline]] TAVRIN_READS_IN_PAGE inline char* vectorLong(char* out, const char* p, size_t n) {
  const char* last = p + n;
  for (;;) {
    while (last - p >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      unsigned mask = escapeMask(v);
      if (mask == 0) {
        out += 16;
        p += 16;
        continue;
      }
      auto plain = static_cast<unsigned>(__builtin_ctz(mask));
      out = put(out + plain, p[plain]);
      p += plain + 1;
    }
    if (p == last) return out;
    if (!inOnePage(p)) return wordTail(out, p, last);
    auto keep = static_cast<unsigned>(last - p);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    unsigned mask = escapeMask(v) & ((1u << keep) - 1);
    if (mask == 0) return out + keep;
    auto plain = static_cast<unsigned>(__builtin_ctz(mask));
    out = put(out + plain, p[plain]);
    p += plain + 1;
  }
}

// wordCopy's rule sixteen bytes at a time: under 16 as two overlapping halves of 4 or 8.
[[gnu::always_inline]] inline char* vectorCopy(char* out, const char* p, size_t n) {
  if (n >= 16) return vectorLong(out, p, n);
  if (n >= 8) {
    __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8));
    if (escapeMask(_mm_unpacklo_epi64(lo, hi)) == 0) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), lo);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 8), hi);
      return out + n;
    }
    return wordTail(out, p, p + n);
  }
  if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(head)), _mm_cvtsi32_si128(static_cast<int>(tail)));
    if ((escapeMask(both) & 0xFFu) == 0) {  // the upper bytes are zeros
      std::memcpy(out, &head, 4);
      std::memcpy(out + n - 4, &tail, 4);
      return out + n;
    }
  }
  return shortCopy(out, p, n);
}

// A NUL-ended text's inside in one pass, when it is under 16 bytes, needs no escape and its
// 16 bytes can be read without leaving its memory page (so the read past its end cannot
// fault): the bytes are stored whole (16 at `out`) and the end of the inside is answered.
// Otherwise null: the text goes the long way (its length first).
[[gnu::always_inline]] TAVRIN_READS_IN_PAGE inline char* shortText(char* out, const char* t) {
  if (t == nullptr || !inOnePage(t)) return nullptr;
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  unsigned escapes = escapeMask(v);  // the NUL among them
  if ((escapes & (0u - escapes) & nul) == 0) return nullptr;  // the first is not the NUL
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
  return out + __builtin_ctz(nul);
}
#endif

// A string's inside: sixteen bytes at a time where the build has SSE2, else eight.
[[gnu::always_inline]] inline char* insideCopy(char* out, const char* p, size_t n) {
#ifdef __SSE2__
  return vectorCopy(out, p, n);
#else
  return wordCopy(out, p, n);
#endif
}

// A run of bytes known when compiling (a member's name with its punctuation), one copy.
template <size_t N>
[[gnu::always_inline]] inline char* literal(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

constexpr size_t kIntegerRoom = 24;
char* unsignedDigits(char* out, uint32_t n);
char* wideInteger(char* out, int64_t n);
// n in decimal; at most 20 bytes.
inline char* integer(char* out, int64_t n) {
  if (n >= 0 && n <= INT64_C(0xFFFFFFFF)) return unsignedDigits(out, static_cast<uint32_t>(n));
  if (n < 0 && n >= -INT64_C(0xFFFFFFFF)) {
    *out = '-';
    return unsignedDigits(out + 1, static_cast<uint32_t>(-n));
  }
  return wideInteger(out, n);
}
constexpr size_t kCoordinateRoom = 48;
// "%.6f"; far-out values and NaN as 0.
char* coordinate(char* out, double v);
inline char* boolean(char* out, bool b) {
  std::memcpy(out, b ? "true " : "false", 5);  // 5 bytes either way; "true" keeps 4
  return out + (b ? 4 : 5);
}
// One character's string inside (up to 6 bytes); NUL, space and "?" mean unknown and are empty.
inline char* character(char* out, char c) { return c == '\0' || c == ' ' || c == '?' ? out : put(out, c); }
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
    char* out = place(json::insideRoom(text.size()) + 2);
    *out++ = '"';
    out = json::insideCopy(out, text.data(), text.size());
    *out++ = '"';
    at = out;
  }
  void integer(int64_t n) { at = json::integer(place(json::kIntegerRoom), n); }
  void boolean(bool b) { at = json::boolean(place(5), b); }
  // "%.6f"; far-out values and NaN as 0.
  void coordinate(double v) { at = json::coordinate(place(json::kCoordinateRoom), v); }
  // One character as a string; NUL, space and "?" mean unknown and are "".
  void character(char c) {
    char* out = place(8);
    *out++ = '"';
    out = json::character(out, c);
    *out++ = '"';
    at = out;
  }

  // Writing in place: the end of what is written so far, with at least n bytes free after it.
  char* place(size_t n) {
    room(n);
    return at;
  }
  // Takes what was written up to `to` and gives the place for n more.
  char* place(char* to, size_t n) {
    written(to);
    return place(n);
  }
  // Takes what was written up to `to`.
  void written(char* to) {
    assert(to >= at && to <= end);
    at = to;
  }
  // The body's length so far, and going back to it (dropping what came after).
  size_t mark() const { return static_cast<size_t>(at - buffer.get()); }
  void rewind(size_t mark) { at = buffer.get() + mark; }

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
