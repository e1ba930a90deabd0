/*
 * Turns JSON text into a tree of Json values and back, and looks up and changes members of such a
 * tree. Json::parse runs a recursive-descent Parser whose methods share one cursor, pos_, into the
 * caller's text: value() looks at the next character and hands over to the method for that kind,
 * and array() and object() call value() again one level deeper. The first failure records a
 * message, and false travels up through the callers until document() adds the offset. In the other
 * direction, dump() walks the tree recursively through write() and appends to a single string.
 */
#include "tavrin/sim/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavrin::sim {

namespace {

// Holds the text by reference, so the string must outlive the parser. One parser reads one
// document, because pos_ and error_ are not reset.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // On failure out may already hold the part read so far, so callers should use it only after
  // true. Blanks may surround the document, but other text after it is an error.
  bool document(Json& out, std::string& error) {
    skip();
    if (!value(out, 0)) {
      error = error_ + " at offset " + std::to_string(pos_);
      return false;
    }
    skip();
    if (pos_ != s_.size()) {
      error = "unexpected text after the document at offset " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  const std::string& s_;
  size_t pos_ = 0;
  std::string error_;

  // Returns false so that a caller can record the message and give up in one statement.
  bool fail(const char* what) {
    error_ = what;
    return false;
  }
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  // Moves the cursor only on a full match, so value() can try one word after another from the same
  // place.
  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (s_.compare(pos_, n, word) != 0) return false;
    pos_ += n;
    return true;
  }

  bool value(Json& out, int depth) {
    // The outermost value has depth 0, so a value inside 65 containers is refused. The limit
    // bounds the recursion, and with it the stack that deeply nested input can use.
    if (depth > 64) return fail("nesting too deep");
    if (pos_ >= s_.size()) return fail("unexpected end");
    char c = s_[pos_];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') {
      std::string text;
      if (!string(text)) return false;
      out = Json(std::move(text));
      return true;
    }
    if (literal("true")) { out = Json(true); return true; }
    if (literal("false")) { out = Json(false); return true; }
    if (literal("null")) { out = Json(); return true; }
    if (c == '-' || (c >= '0' && c <= '9')) return number(out);
    return fail("unexpected character");
  }

  bool number(Json& out) {
    size_t start = pos_;
    if (s_[pos_] == '-') ++pos_;
    // Reports whether at least one digit was read, which is why "-", "1." and "1e" all fail.
    auto digits = [&] {
      size_t d = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > d;
    };
    if (!digits()) return fail("bad number");
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digits()) return fail("bad number");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return fail("bad number");
    }
    // Only the checked characters are copied out, so strtod cannot read further than the grammar
    // allowed. For "0x10" it gets just "0", and the caller then stops at the x.
    out = Json(std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr));
    return true;
  }

  // Each byte after the first carries six bits. For example 0x20AC takes the three-byte branch and
  // gives E2 82 AC.
  static void utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Shifts in four bits per digit, in either letter case: "00e9" gives 14 * 16 + 9 = 233. The
  // length check comes first, so the loop can read without testing for the end.
  bool hex4(unsigned& cp) {
    if (pos_ + 4 > s_.size()) return fail("bad escape");
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      char h = s_[pos_++];
      cp <<= 4;
      if (h >= '0' && h <= '9') cp |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') cp |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') cp |= static_cast<unsigned>(h - 'A' + 10);
      else return fail("bad escape");
    }
    return true;
  }

  // The cursor must be on the opening quote, which both callers have checked. Text is appended to
  // out, so callers pass an empty string.
  bool string(std::string& out) {
    ++pos_;  // opening quote
    while (true) {
      if (pos_ >= s_.size()) return fail("unterminated string");
      char c = s_[pos_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes of 0x80 and above would be negative there and
      // be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return fail("bad escape");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
            pos_ += 2;
            unsigned low = 0;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("bad surrogate pair");
            // Each half of a surrogate pair gives ten bits. D83D and DE00 become 0x10000 + 0xF400
            // + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          utf8(out, cp);
          break;
        }
        default: return fail("bad escape");
      }
    }
  }

  bool array(Json& out, int depth) {
    ++pos_;
    out = Json::array();
    skip();
    // The empty array is settled before the loop, so after a comma value() must find another item,
    // and "[1,]" fails.
    if (pos_ < s_.size() && s_[pos_] == ']') { ++pos_; return true; }
    while (true) {
      skip();
      Json item;
      if (!value(item, depth + 1)) return false;
      out.push(std::move(item));
      skip();
      if (pos_ >= s_.size()) return fail("unterminated array");
      if (s_[pos_] == ',') { ++pos_; continue; }
      if (s_[pos_] == ']') { ++pos_; return true; }
      return fail("expected , or ]");
    }
  }

  bool object(Json& out, int depth) {
    ++pos_;
    out = Json::object();
    skip();
    if (pos_ < s_.size() && s_[pos_] == '}') { ++pos_; return true; }
    while (true) {
      skip();
      if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a member name");
      std::string key;
      if (!string(key)) return false;
      skip();
      if (pos_ >= s_.size() || s_[pos_] != ':') return fail("expected :");
      ++pos_;
      skip();
      Json item;
      if (!value(item, depth + 1)) return false;
      // A repeated name replaces the earlier value, because set() overwrites an existing member;
      // the last one wins.
      out.set(key, std::move(item));
      skip();
      if (pos_ >= s_.size()) return fail("unterminated object");
      if (s_[pos_] == ',') { ++pos_; continue; }
      if (s_[pos_] == '}') { ++pos_; return true; }
      return fail("expected , or }");
    }
  }
};

void writeString(std::string& out, const std::string& s) {
  out += '"';
  // Unsigned, so that UTF-8 bytes stay above the control range and are copied unchanged.
  for (unsigned char c : s) {
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void write(std::string& out, const Json& j) {
  switch (j.type()) {
    case Json::Type::Null: out += "null"; break;
    case Json::Type::Bool: out += j.asBool() ? "true" : "false"; break;
    case Json::Type::Number: {
      double n = j.asNumber();
      char buf[32];
      // JSON has no form for infinity or NaN, so 0 is written instead.
      if (!std::isfinite(n)) std::snprintf(buf, sizeof buf, "0");
      else if (n == std::floor(n) && std::fabs(n) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", n);
      else std::snprintf(buf, sizeof buf, "%.7g", n);
      out += buf;
      break;
    }
    case Json::Type::String: writeString(out, j.asString()); break;
    case Json::Type::Array: {
      out += '[';
      bool first = true;
      for (const Json& item : j.items()) {
        if (!first) out += ',';
        first = false;
        write(out, item);
      }
      out += ']';
      break;
    }
    case Json::Type::Object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : j.members()) {
        if (!first) out += ',';
        first = false;
        writeString(out, key);
        out += ':';
        write(out, item);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

bool Json::parse(const std::string& text, Json& out, std::string& error) {
  Parser parser(text);
  return parser.document(out, error);
}

int Json::asInt(int fallback) const {
  if (!isNumber() || !std::isfinite(number_) || std::fabs(number_) > 2e9) return fallback;
  return static_cast<int>(std::lround(number_));
}

bool Json::has(const std::string& key) const {
  for (const auto& m : members_)
    if (m.first == key) return true;
  return false;
}

// A missing name gives a shared null value rather than an error, so lookups can be chained and a
// type test on the result also covers absence. Use has() to tell an absent member from one that is
// null.
const Json& Json::operator[](const std::string& key) const {
  static const Json none;
  for (const auto& m : members_)
    if (m.first == key) return m.second;
  return none;
}

// Called on anything but an object, this first discards the old value and starts an empty object.
// An existing member keeps its place and only its value changes.
Json& Json::set(const std::string& key, Json value) {
  if (type_ != Type::Object) {
    *this = object();
  }
  for (auto& m : members_)
    if (m.first == key) {
      m.second = std::move(value);
      return m.second;
    }
  members_.emplace_back(key, std::move(value));
  return members_.back().second;
}

std::string Json::dump() const {
  std::string out;
  write(out, *this);
  return out;
}

}  // namespace tavrin::sim
