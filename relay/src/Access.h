// Who may use the relay: the room key, the board's version, the sign-in pass and the
// allow list, and the browser origins that may call it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

// Compares hashes of both, so the time taken says nothing about the key.
bool keyMatches(std::string_view given, std::string_view key);

// The room key kept as its hash, so that each request hashes only the key it gives.
class RoomKey {
 public:
  explicit RoomKey(std::string_view key);
  bool matches(std::string_view given) const;

 private:
  unsigned char hash_[32];
};

// True when `ver` is three dotted numbers not below `min` (also three dotted numbers).
bool versionAtLeast(std::string_view ver, std::string_view min);
bool isVersion(std::string_view ver);

// A pass is "ID.EXPIRY.SIGNATURE": an id of 1 to 32 of A-Z a-z 0-9 _ -, the Unix second it
// expires, and base64url (no padding) HMAC-SHA-256 under the pass secret of "ID.EXPIRY".
std::string makePass(std::string_view id, int64_t expiry, std::string_view secret);
// The pass's id when it is genuine and not expired, else empty.
std::string passHolder(std::string_view pass, std::string_view secret, int64_t nowSeconds);

struct Origins {
  std::vector<std::string> allowed;
  bool allows(std::string_view origin) const;
};

}  // namespace relay
