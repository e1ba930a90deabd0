// A small JSON value with a parser and a writer, enough for scenario files and the control
// interface.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

// The host library exports its classes to the simulator program on Windows.
#if defined(_WIN32)
#if defined(ESPLUGIN_HOST_BUILD)
#define TAVRIN_SIM_API __declspec(dllexport)
#else
#define TAVRIN_SIM_API __declspec(dllimport)
#endif
#else
#define TAVRIN_SIM_API __attribute__((visibility("default")))
#endif

namespace tavrin::sim {

class TAVRIN_SIM_API Json {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  Json() = default;
  Json(bool b) : type_(Type::Bool), bool_(b) {}
  Json(int n) : type_(Type::Number), number_(n) {}
  Json(double n) : type_(Type::Number), number_(n) {}
  Json(const char* s) : type_(Type::String), string_(s ? s : "") {}
  Json(std::string s) : type_(Type::String), string_(std::move(s)) {}
  static Json array() { Json j; j.type_ = Type::Array; return j; }
  static Json object() { Json j; j.type_ = Type::Object; return j; }

  // Parses a whole document; on failure returns false and says where in `error`.
  static bool parse(const std::string& text, Json& out, std::string& error);

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isBool() const { return type_ == Type::Bool; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isString() const { return type_ == Type::String; }
  bool isArray() const { return type_ == Type::Array; }
  bool isObject() const { return type_ == Type::Object; }

  bool asBool(bool fallback = false) const { return isBool() ? bool_ : fallback; }
  double asNumber(double fallback = 0) const { return isNumber() ? number_ : fallback; }
  int asInt(int fallback = 0) const;
  const std::string& asString() const { return string_; }
  std::string asString(const std::string& fallback) const { return isString() ? string_ : fallback; }

  // Arrays.
  const std::vector<Json>& items() const { return items_; }
  void push(Json value) { items_.push_back(std::move(value)); }
  size_t size() const { return isArray() ? items_.size() : members_.size(); }

  // Objects keep their members in insertion order.
  bool has(const std::string& key) const;
  const Json& operator[](const std::string& key) const;  // a null value when missing
  Json& set(const std::string& key, Json value);
  const std::vector<std::pair<std::string, Json>>& members() const { return members_; }

  std::string dump() const;

 private:
  Type type_ = Type::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace tavrin::sim
