#include "RouteRewrite.h"

#include <algorithm>

namespace tavrin {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// 3 to 6 capitals, a digit, then nothing, one capital, or "x" and at least one more.
bool hasProcedureShape(std::string_view t) {
  size_t letters = 0;
  while (letters < t.size() && isCapital(t[letters])) ++letters;
  if (letters < 3 || letters > 6 || letters == t.size() || !isDigit(t[letters])) return false;
  std::string_view rest = t.substr(letters + 1);
  if (rest.empty()) return true;
  if (rest.size() == 1 && isCapital(rest[0])) return true;
  return rest[0] == 'x' && rest.size() >= 2;
}

std::vector<std::string_view> splitRoute(std::string_view route) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  auto sep = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < route.size()) {
    while (i < route.size() && sep(route[i])) ++i;
    size_t start = i;
    while (i < route.size() && !sep(route[i])) ++i;
    if (i > start) tokens.push_back(route.substr(start, i - start));
  }
  return tokens;
}
}  // namespace

bool isRunwayDesignator(std::string_view text) {
  if (text.size() != 2 && text.size() != 3) return false;
  if (!isDigit(text[0]) || !isDigit(text[1])) return false;
  return text.size() == 2 || text[2] == 'L' || text[2] == 'R' || text[2] == 'C';
}

bool isSpeedLevelGroup(std::string_view t) {
  if (t.size() <= 6) return false;
  char unit = t[0];
  if (unit != 'N' && unit != 'M' && unit != 'K') return false;
  size_t digits = unit == 'M' ? 3 : 4;
  if (t.size() < 1 + digits + 2) return false;
  for (size_t i = 1; i <= digits; ++i)
    if (!isDigit(t[i])) return false;
  char level = t[1 + digits];
  if (level != 'A' && level != 'F' && level != 'M' && level != 'S') return false;
  return isDigit(t[2 + digits]);
}

bool isProcedureToken(std::string_view token, std::string_view airport,
                      const std::vector<std::string>& knownNames) {
  size_t slash = token.find('/');
  if (slash != std::string_view::npos) {
    if (slash == 0) return false;
    return isRunwayDesignator(token.substr(slash + 1));
  }
  if (token.empty()) return false;
  if (token == airport) return true;
  if (std::find(knownNames.begin(), knownNames.end(), token) != knownNames.end()) return true;
  return hasProcedureShape(token);
}

std::string rewriteRoute(std::string_view route, bool departure, std::string_view airport,
                         std::string_view procedure, std::string_view runway,
                         const std::vector<std::string>& knownNames) {
  std::vector<std::string_view> tokens = splitRoute(route);
  auto isProc = [&](std::string_view t) { return isProcedureToken(t, airport, knownNames); };
  while (!tokens.empty()) {
    std::string_view& end = departure ? tokens.front() : tokens.back();
    auto removeEnd = [&] {
      if (departure) tokens.erase(tokens.begin());
      else tokens.pop_back();
    };
    if (isProc(end) || (departure && isSpeedLevelGroup(end))) {
      removeEnd();
      continue;
    }
    size_t dot = end.find('.');
    if (dot != std::string_view::npos) {
      std::string_view left = end.substr(0, dot), right = end.substr(dot + 1);
      if (isProc(left)) end = right;
      else if (isProc(right)) end = left;
      if (end.empty()) removeEnd();
    }
    break;
  }
  std::string fresh;
  if (!runway.empty()) {
    fresh = procedure.empty() ? std::string(airport) : std::string(procedure);
    fresh += '/';
    fresh += runway;
  } else {
    fresh = procedure;
  }
  std::string out;
  auto add = [&](std::string_view t) {
    if (!out.empty()) out += ' ';
    out += t;
  };
  if (departure && !fresh.empty()) add(fresh);
  for (std::string_view t : tokens) add(t);
  if (!departure && !fresh.empty()) add(fresh);
  return out;
}

}  // namespace tavrin
