// A strict JSON reader for tests (RFC 8259): refuses raw control characters in strings,
// bad escapes, trailing commas and trailing text. Objects keep their member order.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jsontest {

// One struct serves all the kinds: the reader fills only the fields that belong to `kind` and
// leaves the others at their defaults. A default-made Value is therefore a JSON null.
struct Value {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool b = false;
  double num = 0;
  std::string numText;  // the number exactly as written
  std::string str;      // decoded as UTF-8
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  // Linear search in document order, so the first of two members with the same name wins. A
  // missing name throws, and so does a lookup on a value that is not an object, because its member
  // list is empty; a test never goes on with a made-up default.
  const Value& operator[](std::string_view key) const {
    for (auto& m : members)
      if (m.first == key) return m.second;
    throw std::runtime_error("no member " + std::string(key));
  }
  // at() throws std::out_of_range past the end and on values that are not arrays.
  const Value& operator[](size_t i) const { return items.at(i); }
  std::vector<std::string> keys() const {
    std::vector<std::string> k;
    for (auto& m : members) k.push_back(m.first);
    return k;
  }
};

// Recursive descent over a view it does not own, so the text must outlive the Reader. `i_` is the
// next unread byte; an error throws with that offset in its message.
class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}
  Value parseDocument() {
    Value v = parseValue();
    skipWs();
    // One value must use up the whole text. This also catches what literal() and the number rules
    // leave behind: in "nullx" the null is taken and the x fails here.
    if (i_ != t_.size()) fail("trailing text");
    return v;
  }

 private:
  std::string_view t_;
  size_t i_ = 0;

  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " at " + std::to_string(i_));
  }
  void skipWs() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  // Gives NUL at the end, so callers can compare without a bounds check. No grammar character is
  // NUL, so the end of the text fails like any other wrong character.
  char peek() { return i_ < t_.size() ? t_[i_] : '\0'; }
  void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++i_;
  }
  // Moves on only after a full match, so a failed try leaves the position for the next
  // alternative.
  bool literal(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  Value parseValue() {
    skipWs();
    Value v;
    char c = peek();
    if (c == '{') {
      v.kind = Value::Object;
      ++i_;
      skipWs();
      if (peek() == '}') { ++i_; return v; }
      for (;;) {
        skipWs();
        if (peek() != '"') fail("member name expected");
        std::string key = parseString();
        skipWs();
        expect(':');
        v.members.emplace_back(std::move(key), parseValue());
        skipWs();
        // After a comma the loop insists on another member name, which is how {"a":1,} is refused.
        if (peek() == ',') { ++i_; continue; }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Value::Array;
      ++i_;
      skipWs();
      if (peek() == ']') { ++i_; return v; }
      for (;;) {
        v.items.push_back(parseValue());
        skipWs();
        // A comma leads back to parseValue, so in [1,] the closing bracket fails as "value
        // expected".
        if (peek() == ',') { ++i_; continue; }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Value::String;
      v.str = parseString();
      return v;
    }
    if (literal("true")) { v.kind = Value::Bool; v.b = true; return v; }
    if (literal("false")) { v.kind = Value::Bool; return v; }
    if (literal("null")) return v;
    size_t start = i_;
    if (peek() == '-') ++i_;
    // A leading zero stands alone: for 012 the number ends after the 0, and the caller then
    // refuses the 1.
    if (peek() == '0') ++i_;
    else if (peek() >= '1' && peek() <= '9') while (peek() >= '0' && peek() <= '9') ++i_;
    else fail("value expected");
    if (peek() == '.') {
      ++i_;
      if (!(peek() >= '0' && peek() <= '9')) fail("digit expected");
      while (peek() >= '0' && peek() <= '9') ++i_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!(peek() >= '0' && peek() <= '9')) fail("digit expected");
      while (peek() >= '0' && peek() <= '9') ++i_;
    }
    v.kind = Value::Number;
    // The spelling is kept beside the double so that tests can compare ids as text and tell 1 from
    // 1.0.
    v.numText = std::string(t_.substr(start, i_ - start));
    v.num = std::stod(v.numText);
    return v;
  }
  // Three forms are enough, because four hex digits give at most 0xFFFF. For example 0xE9 takes
  // the middle branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
  static void putUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  std::string parseString() {
    expect('"');
    std::string out;
    for (;;) {
      if (i_ >= t_.size()) fail("unterminated string");
      // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed and get
      // reported as control characters by the 0x20 test.
      auto c = static_cast<unsigned char>(t_[i_++]);
      if (c == '"') return out;
      if (c < 0x20) fail("raw control character in string");
      if (c >= 0x80) fail("raw non-ASCII byte in string");  // the writer escapes them all
      if (c != '\\') { out += static_cast<char>(c); continue; }
      if (i_ >= t_.size()) fail("unterminated escape");
      char e = t_[i_++];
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
          // Checked once for all four digits, so the loop below can read without its own bounds
          // check.
          if (i_ + 4 > t_.size()) fail("short \\u escape");
          uint32_t cp = 0;
          for (int k = 0; k < 4; ++k) {
            char h = t_[i_++];
            // Each digit pushes the earlier ones up by four bits: 00e9 goes 0, 0, 0xE, 0xE9.
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= static_cast<uint32_t>(h - 'A' + 10);
            else fail("bad hex digit");
          }
          putUtf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }
};

// The returned Value owns its strings, so it may outlive both the Reader and the text.
inline Value parse(std::string_view text) { return Reader(text).parseDocument(); }

// The body of an HTTP answer made by makeResponse.
inline std::string bodyOf(const std::string& response) {
  size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}
inline int statusOf(const std::string& response) {
  // In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11. An answer too short to hold a full
  // status line gives 0.
  return response.size() > 12 ? std::stoi(response.substr(9, 3)) : 0;
}
inline std::string contentTypeOf(const std::string& response) {
  // Starting the search with the line break makes the name match only at the start of a header
  // line.
  size_t at = response.find("\r\nContent-Type: ");
  if (at == std::string::npos) return {};
  // 16 is the length of the text searched for: two bytes of line break, thirteen for the name with
  // its colon, one space.
  at += 16;
  return response.substr(at, response.find("\r\n", at) - at);
}

}  // namespace jsontest
