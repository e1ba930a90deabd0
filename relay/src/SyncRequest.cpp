/*
 * Turns the text of a sync request into a SyncRequest, or into a status and a reason for refusing
 * it. parseSync bounds the nesting, parses the JSON, then checks the members in turn. The helpers
 * for members throw Refusal at the first fault, and parseSync catches it and copies it into the
 * result. Value names are checked by small scanners that move one shared index along the text.
 * Nothing is kept between calls.
 */
#include "SyncRequest.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace relay {
namespace {

using nlohmann::json;

// These three compare ASCII ranges, so the locale plays no part and bytes of multi-byte UTF-8
// characters match none of them.
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Consumes `count` characters of a class, between lo and hi of them.
template <class Pred>
bool run(std::string_view s, size_t &i, size_t lo, size_t hi, Pred ok) {
  // Taking stops at `hi` even when more characters would match, so the caller must check what
  // follows: a 13-character callsign stops after 12, and the ":" expected next is not there.
  size_t n = 0;
  while (i < s.size() && n < hi && ok(s[i])) ++i, ++n;
  return n >= lo;
}

// Moves `i` only on a match, so a caller can try one literal after another from the same place.
bool literal(std::string_view s, size_t &i, std::string_view lit) {
  if (s.substr(i, lit.size()) != lit) return false;
  i += lit.size();
  return true;
}

bool oneOf(std::string_view rest, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (rest == w) return true;
  return false;
}

// A strip's name: F:dep|arr:CALLSIGN:DEP or M:id; `i` ends after it.
bool stripKey(std::string_view s, size_t &i) {
  if (literal(s, i, "F:")) {
    if (!literal(s, i, "dep:") && !literal(s, i, "arr:")) return false;
    if (!run(s, i, 1, 12, [](char c) { return upper(c) || digit(c) || c == '_' || c == '-'; })) return false;
    if (!literal(s, i, ":")) return false;
    // The last part may be empty, but the colon before it may not be left out: "F:dep:ABC12:" is a
    // whole key.
    return run(s, i, 0, 4, [](char c) { return upper(c) || digit(c); });
  }
  if (literal(s, i, "M:")) return run(s, i, 1, 16, [](char c) { return lower(c) || digit(c); });
  return false;
}

bool stripProp(std::string_view p) {
  if (oneOf(p, {"make", "bay", "gone", "text", "accepted"})) return true;
  size_t i = 0;
  // `i == p.size()` refuses leftovers: of "d.abcdefghi" run takes eight letters, and the ninth
  // makes the name invalid.
  if (literal(p, i, "d.")) return run(p, i, 1, 8, lower) && i == p.size();
  if (literal(p, i, "fl.")) return run(p, i, 1, 6, [](char c) { return lower(c) || digit(c); }) && i == p.size();
  return false;
}

// Thrown by the checks below and caught in parseSync; `status` becomes the status of the
// ParseResult.
struct Refusal {
  int status;
  std::string reason;
};

// An absent optional member reads as empty text, but one that is present with another type is
// refused, null included. `maxLen` counts bytes, not characters.
std::string text(const json &body, const char *name, size_t maxLen, bool required) {
  auto it = body.find(name);
  if (it == body.end()) {
    if (required) throw Refusal{400, std::string(name) + " is missing"};
    return {};
  }
  if (!it->is_string()) throw Refusal{400, std::string(name) + " must be text"};
  const auto &s = it->get_ref<const std::string &>();
  if (s.size() > maxLen) throw Refusal{400, std::string(name) + " is too long"};
  return s;
}

// Accepts 5 and 5.0 alike but not 5.5 or -1. `out` may have been overwritten even when the result
// is false.
bool wholeNonNegative(const json &v, int64_t &out) {
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    // 2^53 is the limit up to which a double holds every whole number exactly; the float branch
    // below has the same limit.
    if (u > (uint64_t{1} << 53)) return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (v.is_number_integer()) {
    out = v.get<int64_t>();
    return out >= 0;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // The range is checked before the cast, because converting a double that does not fit in
    // int64_t is undefined.
    if (!std::isfinite(d) || d < 0 || d > 9007199254740992.0 || std::floor(d) != d) return false;
    out = static_cast<int64_t>(d);
    return true;
  }
  return false;
}

// `index` serves only the messages, so a refusal names the change at fault, such as "ops[3].k is
// not a value name".
SyncOp parseOp(const json &op, size_t index, const ParseLimits &limits) {
  auto where = "ops[" + std::to_string(index) + "]";
  if (!op.is_object()) throw Refusal{400, where + " must be an object"};
  SyncOp out;
  auto k = op.find("k");
  if (k == op.end() || !k->is_string() || !isValueName(k->get_ref<const std::string &>()))
    throw Refusal{400, where + ".k is not a value name"};
  out.k = k->get<std::string>();

  if (auto age = op.find("age"); age != op.end()) {
    if (!age->is_number()) throw Refusal{400, where + ".age must be a number of milliseconds"};
    double d = age->get<double>();
    if (!std::isfinite(d) || d < 0) throw Refusal{400, where + ".age must be a number of milliseconds"};
    // Ten years is older than anything a board holds; beyond it every change loses anyway.
    out.age = static_cast<int64_t>(std::min(d, 315360000000.0));
  }
  // Anything but a literal true counts as false here; a wrong type is not refused.
  if (auto seed = op.find("seed"); seed != op.end()) out.seed = seed->is_boolean() && seed->get<bool>();

  if (auto v = op.find("v"); v != op.end()) {
    if (!v->is_object() || v->size() != 1 || !v->contains("x") || !(*v)["x"].is_string())
      throw Refusal{400, where + ".v is not a sealed envelope"};
    const auto &x = (*v)["x"].get_ref<const std::string &>();
    // Length is tested before the alphabet, so an overlong envelope gets 413 whatever its
    // characters are.
    if (x.size() > limits.maxEnvelope)
      throw Refusal{413, where + ".v is longer than " + std::to_string(limits.maxEnvelope) + " characters"};
    if (!isSealedText(x)) throw Refusal{400, where + ".v is not a sealed envelope"};
    // Needs no JSON escaping: isSealedText has let through only letters, digits, "+", "/" and "=".
    out.v = "{\"x\":\"" + x + "\"}";
  }
  return out;
}

bool roomName(const std::string &s) {
  if (s.size() != 4) return false;
  for (char c : s)
    if (!upper(c) && !digit(c)) return false;
  return true;
}

bool clientId(const std::string &s) {
  if (s.empty() || s.size() > 32) return false;
  for (char c : s)
    if (!lower(c) && !digit(c)) return false;
  return true;
}

}  // namespace

bool isValueName(std::string_view k) {
  if (k.size() > 64) return false;
  size_t i = 0;
  // A bar in second place marks a name from the fixed lists, such as "t|1". Strip keys have ":"
  // there, so the two forms cannot be confused.
  if (k.size() >= 2 && k[1] == '|') {
    auto rest = k.substr(2);
    switch (k[0]) {
      case 'o': return oneOf(rest, {"arr", "twr", "rwb", "air", "gnd", "cl", "info", "local", "pdc", "seq", "pst"});
      case 'h': return oneOf(rest, {"arr", "twr", "rwb", "air", "gnd", "cl", "local", "pdc", "seq", "pst"});
      case 't': return oneOf(rest, {"0", "1", "2"});
      case 'a': return oneOf(rest, {"del", "gnd", "twr"});
      case 'c': return oneOf(rest, {"arr", "dep", "ops"});
      default: return false;
    }
  }
  // The bar must follow directly where stripKey stopped: in "M:a1|bay" `i` ends at 4, and "bay" is
  // left for stripProp.
  if (!stripKey(k, i) || i >= k.size() || k[i] != '|') return false;
  return stripProp(k.substr(i + 1));
}

bool isSealedText(std::string_view x) {
  // 12 bytes of IV, at least one of ciphertext, 16 of tag: 29 bytes, 40 characters.
  if (x.size() < 40 || x.size() % 4 != 0) return false;
  size_t pad = 0;
  // At most two "=" at the very end are left out of the loop; one anywhere else fails the alphabet
  // check.
  if (x.back() == '=') pad = (x[x.size() - 2] == '=') ? 2 : 1;
  for (size_t i = 0; i < x.size() - pad; ++i) {
    char c = x[i];
    if (!upper(c) && !lower(c) && !digit(c) && c != '+' && c != '/') return false;
  }
  return true;
}

int nestingDepth(std::string_view json, int cap) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : json) {
    if (inString) {
      // A character after a backslash is skipped, so an escaped quote does not end the string and
      // brackets in text are not counted.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      // With a cap of 8 the ninth open bracket returns 9 at once, leaving the rest unread.
      // Unbalanced brackets are not reported here; the parser refuses them.
      if (++depth > deepest && (deepest = depth) > cap) return deepest;
    } else if (c == ']' || c == '}') --depth;
  }
  return deepest;
}

std::string cutCodePoints(std::string_view text, size_t n) {
  size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the length, which holds for valid UTF-8: 0xC3 starts two bytes,
    // 0xE2 three.
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    i += len;
    ++count;
  }
  // A sequence cut short at the end can carry `i` past the text, hence the min.
  return std::string(text.substr(0, std::min(i, text.size())));
}

ParseResult parseSync(std::string_view body, const ParseLimits &limits) {
  ParseResult result;
  // Runs before json::parse, so text nested too deeply never becomes a document. The status stays
  // at its default of 400.
  if (nestingDepth(body, limits.maxDepth) > limits.maxDepth) {
    result.reason = "JSON nested deeper than " + std::to_string(limits.maxDepth) + " levels";
    return result;
  }
  json doc;
  try {
    doc = json::parse(body.begin(), body.end());
  } catch (const json::exception &e) {
    result.reason = std::string("malformed JSON: ") + e.what();
    return result;
  }
  try {
    if (!doc.is_object()) throw Refusal{400, "the body must be a JSON object"};
    SyncRequest req;
    req.room = text(doc, "room", 4, true);
    if (!roomName(req.room)) throw Refusal{400, "room must be a 4-character airport code"};
    req.client = text(doc, "client", 32, true);
    if (!clientId(req.client)) throw Refusal{400, "client must be 1 to 32 of 0-9 and a-z"};
    // Up to 1024 bytes are accepted and then shortened to 24 code points; a longer name is
    // refused, not cut.
    req.who = cutCodePoints(text(doc, "who", 1024, false), 24);
    req.ver = text(doc, "ver", 32, false);
    req.epoch = text(doc, "epoch", 64, false);
    if (auto since = doc.find("since"); since != doc.end() && !wholeNonNegative(*since, req.since))
      throw Refusal{400, "since must be a whole number"};
    if (auto bye = doc.find("bye"); bye != doc.end()) req.bye = bye->is_boolean() && bye->get<bool>();
    if (auto ops = doc.find("ops"); ops != doc.end()) {
      if (!ops->is_array()) throw Refusal{400, "ops must be an array"};
      if (ops->size() > limits.maxOps)
        throw Refusal{400, "at most " + std::to_string(limits.maxOps) + " ops in one exchange"};
      req.ops.reserve(ops->size());
      for (size_t i = 0; i < ops->size(); ++i) req.ops.push_back(parseOp((*ops)[i], i, limits));
    }
    // Set only after the last change has passed, so one bad change refuses the whole request and
    // `request` stays empty.
    result.request = std::move(req);
    result.status = 200;
  } catch (const Refusal &r) {
    result.status = r.status;
    result.reason = r.reason;
  }
  return result;
}

}  // namespace relay
