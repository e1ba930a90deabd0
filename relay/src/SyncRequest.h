// The body of POST /sync, checked whole: every member is of its kind and every change is
// a value name with a sealed envelope, before anything of it reaches the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

struct SyncOp {
  std::string k;
  std::string v;      // canonical envelope text {"x":"..."}; empty when the board sent none
  int64_t age = 0;    // milliseconds
  bool seed = false;
};

struct SyncRequest {
  std::string room;
  std::string client;
  std::string who;    // cut to the length a board shows
  std::string ver;
  std::string epoch;
  int64_t since = 0;
  std::vector<SyncOp> ops;
  bool bye = false;
};

struct ParseLimits {
  size_t maxOps = 200;
  size_t maxEnvelope = 30000;  // characters of the envelope's x
  int maxDepth = 8;
};

struct ParseResult {
  std::optional<SyncRequest> request;
  int status = 400;
  std::string reason;
};

ParseResult parseSync(std::string_view body, const ParseLimits &limits);

// The value name grammar shared with the boards.
bool isValueName(std::string_view k);
// Standard base64 with padding, long enough for an IV, one byte and a tag.
bool isSealedText(std::string_view x);
// Deepest nesting of arrays and objects, counted without parsing; stops counting past cap.
int nestingDepth(std::string_view json, int cap);
// The first `n` code points of UTF-8 text.
std::string cutCodePoints(std::string_view text, size_t n);

}  // namespace relay
