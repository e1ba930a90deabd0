#include "Http.h"

#include "JsonWriter.h"

namespace tavrin {

namespace {
const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}
}  // namespace

std::string responseHead(int status, std::string_view contentType, size_t length) {
  std::string out;
  out.reserve(320);
  out += "HTTP/1.1 ";
  out += std::to_string(status);
  out += ' ';
  out += reasonPhrase(status);
  out += "\r\nContent-Type: ";
  out += contentType;
  out += "\r\nContent-Length: ";
  out += std::to_string(length);
  out +=
      "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
      "Content-Security-Policy: frame-ancestors 'none'\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n";
  return out;
}

std::string makeResponse(int status, std::string_view contentType, std::string_view body) {
  std::string out = responseHead(status, contentType, body.size());
  out += body;
  return out;
}

Answer::Answer(std::string text) {
  auto kept = std::make_shared<const std::string>(std::move(text));
  view = *kept;
  owner = std::move(kept);
}

Answer jsonAnswer(std::string_view body) {
  JsonWriter out(body.size());
  out.raw(body);
  return std::move(out).answer();
}

}  // namespace tavrin

namespace tavrin {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// 1 to 5 decimal digits, at most kMaxBodyBytes.
bool readContentLength(const std::string& text, size_t& length) {
  if (text.empty() || text.size() > 5) return false;
  size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  if (n > kMaxBodyBytes) return false;
  length = n;
  return true;
}

}  // namespace

ParseResult parseRequest(std::string_view buffer, HttpRequest& request) {
  request = HttpRequest{};
  size_t headEnd = buffer.find("\r\n\r\n");
  if (headEnd == std::string_view::npos)
    return buffer.size() > kMaxHeadBytes ? ParseResult::malformed : ParseResult::incomplete;
  if (headEnd > kMaxHeadBytes) return ParseResult::malformed;
  std::string_view head = buffer.substr(0, headEnd);

  size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  std::string_view words[3];
  size_t count = 0;
  for (size_t i = 0; i < requestLine.size();) {
    while (i < requestLine.size() && isSeparator(requestLine[i])) ++i;
    if (i == requestLine.size()) break;
    size_t start = i;
    while (i < requestLine.size() && !isSeparator(requestLine[i])) ++i;
    if (count == 3) return ParseResult::malformed;
    words[count++] = requestLine.substr(start, i - start);
  }
  if (count != 3) return ParseResult::malformed;
  request.method = std::string(words[0]);
  std::string_view target = words[1];
  size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));

  size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t next = head.find("\r\n", pos);
    std::string_view line = head.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    pos = next == std::string_view::npos ? head.size() : next + 2;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return ParseResult::malformed;
    std::string name(line.substr(0, colon));
    for (char& c : name) c = lowerAscii(c);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    auto found = request.headers.find(name);
    if (found != request.headers.end()) {
      if (name == "host" || name == "content-length" || name == "origin") return ParseResult::malformed;
      found->second = std::string(value);
    } else {
      request.headers.emplace(std::move(name), std::string(value));
    }
  }

  size_t bodyLength = 0;
  if (auto cl = request.headers.find("content-length"); cl != request.headers.end())
    if (!readContentLength(cl->second, bodyLength)) return ParseResult::malformed;
  size_t bodyStart = headEnd + 4;
  if (buffer.size() < bodyStart + bodyLength) return ParseResult::incomplete;
  request.body = std::string(buffer.substr(bodyStart, bodyLength));
  return ParseResult::complete;
}

}  // namespace tavrin
