#include "Access.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <charconv>

namespace relay {
namespace {

bool threeNumbers(std::string_view v, long (&out)[3]) {
  const char *p = v.data(), *end = v.data() + v.size();
  for (int i = 0; i < 3; ++i) {
    if (p == end || *p < '0' || *p > '9') return false;
    auto [next, ec] = std::from_chars(p, end, out[i]);
    if (ec != std::errc() || next - p > 6) return false;
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return false;
      ++p;
    }
  }
  return p == end;
}

std::string base64url(const unsigned char *data, size_t n) {
  static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned bits = 0;
  int have = 0;
  for (size_t i = 0; i < n; ++i) {
    bits = (bits << 8) | data[i];
    have += 8;
    while (have >= 6) {
      have -= 6;
      out += abc[(bits >> have) & 63];
    }
  }
  if (have > 0) out += abc[(bits << (6 - have)) & 63];
  return out;
}

std::string signature(std::string_view payload, std::string_view secret) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char *>(payload.data()), payload.size(), mac, &len);
  return base64url(mac, len);
}

bool passId(std::string_view id) {
  if (id.empty() || id.size() > 32) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

}  // namespace

bool keyMatches(std::string_view given, std::string_view key) { return RoomKey(key).matches(given); }

RoomKey::RoomKey(std::string_view key) {
  static_assert(sizeof hash_ == SHA256_DIGEST_LENGTH);
  SHA256(reinterpret_cast<const unsigned char *>(key.data()), key.size(), hash_);
}

bool RoomKey::matches(std::string_view given) const {
  unsigned char a[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char *>(given.data()), given.size(), a);
  return CRYPTO_memcmp(a, hash_, sizeof a) == 0;
}

bool isVersion(std::string_view ver) {
  long n[3];
  return threeNumbers(ver, n);
}

bool versionAtLeast(std::string_view ver, std::string_view min) {
  long v[3], m[3];
  if (!threeNumbers(ver, v) || !threeNumbers(min, m)) return false;
  for (int i = 0; i < 3; ++i)
    if (v[i] != m[i]) return v[i] > m[i];
  return true;
}

std::string makePass(std::string_view id, int64_t expiry, std::string_view secret) {
  std::string payload = std::string(id) + "." + std::to_string(expiry);
  return payload + "." + signature(payload, secret);
}

std::string passHolder(std::string_view pass, std::string_view secret, int64_t nowSeconds) {
  if (pass.size() > 200 || secret.empty()) return {};
  auto last = pass.rfind('.');
  if (last == std::string_view::npos) return {};
  auto payload = pass.substr(0, last);
  auto dot = payload.find('.');
  if (dot == std::string_view::npos) return {};
  auto id = payload.substr(0, dot);
  auto expiry = payload.substr(dot + 1);
  int64_t until = 0;
  auto [end, ec] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), until);
  if (!passId(id) || ec != std::errc() || end != expiry.data() + expiry.size()) return {};
  auto expected = signature(payload, secret);
  auto given = pass.substr(last + 1);
  if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0) return {};
  if (until <= nowSeconds) return {};
  return std::string(id);
}

bool Origins::allows(std::string_view origin) const {
  for (const auto &o : allowed)
    if (o == origin) return true;
  return false;
}

}  // namespace relay
