#include "JsonWriter.h"

#include <charconv>
#include <cmath>

namespace tavrin {

JsonWriter::JsonWriter(size_t expectedBytes)
    : buffer(new char[kHeadRoom + expectedBytes]),  // uninitialised: every byte sent is written first
      at(buffer.get() + kHeadRoom),
      end(buffer.get() + kHeadRoom + expectedBytes) {}

void JsonWriter::grow(size_t n) {
  size_t used = static_cast<size_t>(at - buffer.get());
  size_t capacity = static_cast<size_t>(end - buffer.get());
  size_t wanted = capacity * 2 > used + n ? capacity * 2 : used + n;
  std::unique_ptr<char[]> bigger(new char[wanted]);
  std::memcpy(bigger.get(), buffer.get(), used);
  buffer = std::move(bigger);
  at = buffer.get() + used;
  end = buffer.get() + wanted;
}

namespace {
// "00" to "99".
struct DigitPairs {
  char text[200] = {};
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kPairs;

void pair(char* out, uint32_t n) { std::memcpy(out, kPairs.text + 2 * n, 2); }

// Exactly six digits of n (under a million).
void sixDigits(char* out, uint32_t n) {
  uint32_t high = n / 10000, rest = n % 10000;
  pair(out, high);
  pair(out + 2, rest / 100);
  pair(out + 4, rest % 100);
}
}  // namespace

// Short numbers (those a flight has) by the size they are, two digits at a time.
char* json::unsignedDigits(char* out, uint32_t n) {
  if (n < 100) {
    if (n < 10) {
      *out = static_cast<char>('0' + n);
      return out + 1;
    }
    pair(out, n);
    return out + 2;
  }
  if (n < 10000) {
    uint32_t high = n / 100, low = n % 100;
    if (high < 10) {
      *out = static_cast<char>('0' + high);
      pair(out + 1, low);
      return out + 3;
    }
    pair(out, high);
    pair(out + 2, low);
    return out + 4;
  }
  if (n < 100000) {
    uint32_t high = n / 10000, rest = n % 10000;
    *out = static_cast<char>('0' + high);
    pair(out + 1, rest / 100);
    pair(out + 3, rest % 100);
    return out + 5;
  }
  int count = n < 1000000 ? 6 : n < 100000000 ? (n < 10000000 ? 7 : 8) : (n < 1000000000 ? 9 : 10);
  char* end = out + count;
  char* at = end;
  while (n >= 100) {
    at -= 2;
    pair(at, n % 100);
    n /= 100;
  }
  if (n >= 10) pair(at - 2, n);
  else at[-1] = static_cast<char>('0' + n);
  return end;
}

char* json::wideInteger(char* out, int64_t n) { return std::to_chars(out, out + kIntegerRoom, n).ptr; }

namespace {
// |a| in millionths, rounded to the nearest with ties to even as the general conversion
// rounds, from the double's exact binary value; false from 2^33 up (left to that conversion).
bool toMillionths(double a, uint64_t& out) {
  uint64_t bits;
  std::memcpy(&bits, &a, 8);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (exponent == 0) {  // zero and the subnormals
    out = 0;
    return true;
  }
  uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int shift = 1075 - exponent;  // |a| = mantissa / 2^shift
  if (shift <= 20) return false;
  if (shift >= 74) {  // below a half millionth: the product is under 2^73
    out = 0;
    return true;
  }
  // mantissa * 10^6 (under 2^73) as hi:lo.
  uint64_t low = (mantissa & 0xFFFFFFFFu) * 1000000u;
  uint64_t high = (mantissa >> 32) * 1000000u;
  uint64_t lo = (high << 32) + low;
  uint64_t hi = (high >> 32) + (lo < low ? 1 : 0);
  uint64_t whole, restHi, restLo, halfHi, halfLo;
  if (shift < 64) {
    whole = (hi << (64 - shift)) | (lo >> shift);
    restHi = 0;
    restLo = lo & ((uint64_t{1} << shift) - 1);
    halfHi = 0;
    halfLo = uint64_t{1} << (shift - 1);
  } else {
    whole = hi >> (shift - 64);
    restHi = shift == 64 ? 0 : hi & ((uint64_t{1} << (shift - 64)) - 1);
    restLo = lo;
    halfHi = shift == 64 ? 0 : uint64_t{1} << (shift - 65);
    halfLo = shift == 64 ? uint64_t{1} << 63 : 0;
  }
  bool above = restHi != halfHi ? restHi > halfHi : restLo > halfLo;
  bool tie = restHi == halfHi && restLo == halfLo;
  out = whole + ((above || (tie && (whole & 1))) ? 1 : 0);
  return true;
}
}  // namespace

char* json::coordinate(char* out, double v) {
  if (!(v >= -1e12 && v <= 1e12)) v = 0;
  uint64_t millionths = 0;
  if (toMillionths(v, millionths)) {
    if (std::signbit(v)) *out++ = '-';
    uint64_t whole = millionths / 1000000;
    out = whole <= UINT32_MAX ? unsignedDigits(out, static_cast<uint32_t>(whole))
                              : std::to_chars(out, out + kIntegerRoom, whole).ptr;
    *out++ = '.';
    sixDigits(out, static_cast<uint32_t>(millionths % 1000000));
    return out + 6;
  }
  auto res = std::to_chars(out, out + kCoordinateRoom, v, std::chars_format::fixed, 6);
  if (res.ec != std::errc()) return json::literal(out, "0.000000");
  return res.ptr;
}

Answer JsonWriter::answer() && {
  // The head of a 200 JSON answer is about 260 bytes: it fits the room.
  std::string head = responseHead(200, "application/json", body().size());
  char* from = buffer.get() + kHeadRoom - head.size();
  std::memcpy(from, head.data(), head.size());
  std::string_view whole(from, static_cast<size_t>(at - from));
  std::shared_ptr<const char[]> kept(buffer.release());
  return Answer(std::move(kept), whole);
}

}  // namespace tavrin
