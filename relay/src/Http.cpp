/*
 * Turns bytes into HTTP requests and builds the answers' text. feed() hands each piece to the
 * reader for the current state: the head first, then a body framed by its length or by chunks.
 * Both body readers pass data through take(), which counts and stores it, and end in finish(),
 * which settles whether the body was too long. A request ends in Done or Failed, and the parser
 * takes nothing more until reset().
 */
#include "Http.h"

#include <algorithm>
#include <cstring>

namespace relay {
namespace {

// strchr also finds a string's terminating NUL, so '\0' is ruled out before it is asked.
bool isToken(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c));
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto &c : out) c = lower(c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a comma-separated header value holds `token` (case-blind).
bool hasToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    auto comma = value.find(',');
    auto part = trim(value.substr(0, comma));
    // Only the part is lowered, so `token` must come in lower case.
    if (part.size() == token.size() && lowered(part) == token) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

const char *reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    default: return "Unknown";
  }
}

}  // namespace

// The match is exact, which works because parseHead() stores names lowered. The pointer leads into
// `headers` and dies with them at reset().
const std::string *HttpRequest::header(std::string_view name) const {
  for (const auto &[k, v] : headers)
    if (k == name) return &v;
  return nullptr;
}

// "close" wins over "keep-alive". With neither, HTTP/1.1 stays open and HTTP/1.0 closes.
bool HttpRequest::keepAlive() const {
  auto c = header("connection");
  if (c && hasToken(*c, "close")) return false;
  return minor >= 1 || (c && hasToken(*c, "keep-alive"));
}

// Everything but the limits goes back to its initial value; a leftover seen_ or over_ would count
// against the next request.
void HttpParser::reset() {
  state_ = State::Head;
  req_ = HttpRequest{};
  head_.clear();
  line_.clear();
  chunked_ = continue_ = over_ = false;
  left_ = seen_ = 0;
  trailer_ = 0;
  chunk_ = Chunk::Size;
  status_ = 0;
  reason_.clear();
}

void HttpParser::fail(int status, std::string reason) {
  state_ = State::Failed;
  status_ = status;
  reason_ = std::move(reason);
}

size_t HttpParser::feed(const char *data, size_t n) {
  size_t used = 0;
  // One piece may hold the end of a head, a body and the start of the next request, so the state
  // is looked at anew each round. Each reader takes at least one byte, so the loop ends.
  while (used < n && (state_ == State::Head || state_ == State::Body)) {
    size_t k = state_ == State::Head ? feedHead(data + used, n - used)
               : chunked_            ? feedChunked(data + used, n - used)
                                     : feedBody(data + used, n - used);
    used += k;
  }
  return used;
}

size_t HttpParser::feedHead(const char *data, size_t n) {
  // Blank lines before a request are tolerated, as after a body a client ended with CRLF.
  size_t skipped = 0;
  if (head_.empty())
    while (skipped < n && (data[skipped] == '\r' || data[skipped] == '\n')) ++skipped;
  data += skipped, n -= skipped;
  if (n == 0) return skipped;
  size_t before = head_.size();
  // Room for maxHead bytes plus the four that end the head. The inner min keeps the subtraction
  // from wrapping below zero.
  size_t room = limits_.maxHead + 4 - std::min(before, limits_.maxHead + 4);
  head_.append(data, std::min(n, room));
  // The end may be split between pieces, so the search starts three bytes back: with 100 bytes
  // held, at 97.
  auto end = head_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
  if (end == std::string::npos) {
    // Full without its end: the end could have been no further than maxHead.
    if (head_.size() >= limits_.maxHead + 4) fail(431, "the request's headers are too large");
    return skipped + std::min(n, room);
  }
  // Counts this piece's bytes only: with 100 held and the end found at 98, two bytes of the piece
  // belong to the head.
  size_t used = end + 4 - before;
  // The last header line keeps its CRLF, so parseHead() finds a line end for every line.
  head_.resize(end + 2);
  if (parseHead()) {
    head_.clear();
    if (state_ == State::Head) state_ = State::Body;
    // Without a body the request is done here; feed() would otherwise not finish it until another
    // byte came.
    if (state_ == State::Body && !chunked_ && left_ == 0) finish();
  }
  return skipped + used;
}

// Fills req_ from the complete head, then works out how the body is framed. Every false return has
// gone through fail() first.
bool HttpParser::parseHead() {
  std::string_view head(head_);
  auto eol = head.find("\r\n");
  auto line = head.substr(0, eol);
  head.remove_prefix(eol + 2);
  auto sp1 = line.find(' ');
  // A missing first space makes sp2 npos as well, so one test covers both. Exactly two spaces are
  // allowed: "GET / HTTP/1.1" has them at 3 and 5.
  auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    fail(400, "not an HTTP request line");
    return false;
  }
  auto method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1), version = line.substr(sp2 + 1);
  // The cast matters where char is signed: bytes above 127 would be negative there and count as
  // control characters.
  if (method.empty() || !std::all_of(method.begin(), method.end(), isToken) || target.empty() ||
      std::any_of(target.begin(), target.end(), [](char c) { return static_cast<unsigned char>(c) <= 32 || c == 127; })) {
    fail(400, "not an HTTP request line");
    return false;
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    fail(version.rfind("HTTP/", 0) == 0 ? 505 : 400, "only HTTP/1.0 and HTTP/1.1 are spoken here");
    return false;
  }
  req_.method = method;
  req_.target = target;
  req_.minor = version.back() - '0';

  while (!head.empty()) {
    eol = head.find("\r\n");
    line = head.substr(0, eol);
    head.remove_prefix(eol + 2);
    auto colon = line.find(':');
    // A blank is no token character, so a folded line or a blank before the colon is refused too.
    if (colon == 0 || colon == std::string_view::npos ||
        !std::all_of(line.begin(), line.begin() + static_cast<long>(colon), isToken)) {
      fail(400, "a malformed header line");
      return false;
    }
    auto value = trim(line.substr(colon + 1));
    if (std::any_of(value.begin(), value.end(), [](char c) { return (static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127; })) {
      fail(400, "a header holds control characters");
      return false;
    }
    if (req_.headers.size() >= limits_.maxHeaders) {
      fail(431, "the request has too many headers");
      return false;
    }
    req_.headers.emplace_back(lowered(line.substr(0, colon)), std::string(value));
  }

  const std::string *length = nullptr;
  bool coded = false;
  for (const auto &[k, v] : req_.headers) {
    if (k == "transfer-encoding") {
      // A second Transfer-Encoding header fails here, and so does a list such as "gzip, chunked".
      if (coded || lowered(v) != "chunked") {
        fail(400, "only the chunked transfer coding is taken");
        return false;
      }
      coded = true;
    } else if (k == "content-length") {
      // Eighteen digits fit in 64 bits, so stoull below cannot overflow. A repeated header passes
      // only with the same text: "5" twice is fine, "5" and "05" are not.
      if (v.empty() || v.size() > 18 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          (length && *length != v)) {
        fail(400, "a malformed Content-Length");
        return false;
      }
      length = &v;
    }
  }
  // Both framings at once is how requests are smuggled past a proxy.
  if (coded && length) {
    fail(400, "both Content-Length and Transfer-Encoding");
    return false;
  }
  chunked_ = coded;
  uint64_t size = length ? std::stoull(*length) : 0;
  // With the default limits, a declared 17 MB is refused at once, while 3 MB is read to its end
  // and refused by finish().
  if (size > limits_.drainLimit) {
    fail(413, "request body larger than " + std::to_string(limits_.maxBody) + " bytes");
    return false;
  }
  over_ = size > limits_.maxBody;
  left_ = size;
  auto expect = req_.header("expect");
  // HTTP/1.0 knows no 1xx answers: its client would take the go-ahead for the answer.
  continue_ = req_.minor >= 1 && expect && lowered(*expect) == "100-continue" && (chunked_ || size > 0);
  if (!over_ && !chunked_) req_.body.reserve(size);
  return true;
}

// seen_ also counts bytes that are thrown away, so the drain limit holds for a body already over
// maxBody.
void HttpParser::take(const char *data, size_t n) {
  seen_ += n;
  if (over_) return;
  if (req_.body.size() + n > limits_.maxBody) {
    over_ = true;
    // The swap gives the memory back, where clear() could keep it for the rest of the drain.
    std::string().swap(req_.body);
    return;
  }
  req_.body.append(data, n);
}

// Runs once the body's last byte is in, so an overlong body fails only after all of it has been
// consumed.
void HttpParser::finish() {
  if (over_) return fail(413, "request body larger than " + std::to_string(limits_.maxBody) + " bytes");
  state_ = State::Done;
}

size_t HttpParser::feedBody(const char *data, size_t n) {
  // Bytes past the body stay with the caller: with 4 left and a piece of 20, only 4 are taken.
  size_t k = static_cast<size_t>(std::min<uint64_t>(n, left_));
  take(data, k);
  left_ -= k;
  if (left_ == 0) finish();
  return k;
}

// Each call takes a stretch of data or of one line, which line_ collects across calls. The steps
// go Size, Data, DataEnd and back to Size, until a zero size leads to Trailer.
size_t HttpParser::feedChunked(const char *data, size_t n) {
  if (chunk_ == Chunk::Data) {
    size_t k = static_cast<size_t>(std::min<uint64_t>(n, left_));
    take(data, k);
    left_ -= k;
    if (seen_ > limits_.drainLimit) fail(413, "request body larger than " + std::to_string(limits_.maxBody) + " bytes");
    else if (left_ == 0) chunk_ = Chunk::DataEnd;
    return k;
  }
  // The size line, the line end after the data, or a trailer line.
  auto nl = static_cast<const char *>(std::memchr(data, '\n', n));
  size_t k = nl ? static_cast<size_t>(nl - data) + 1 : n;
  // The newline is consumed but not stored; the '\r' stays for the check below.
  line_.append(data, nl ? k - 1 : k);
  if (chunk_ == Chunk::Trailer) {
    // All trailer lines together are held to the head's limit.
    trailer_ += k;
    if (trailer_ > limits_.maxHead) return fail(431, "the request's trailers are too large"), k;
  } else if (line_.size() > 1024) {
    // Tested before the line end has arrived, so a line that never ends cannot keep filling line_.
    return fail(400, "a malformed chunk"), k;
  }
  if (!nl) return k;
  // Framing counts as body, or tiny chunks with long extensions would never end; counted
  // once the line is whole, so that the outcome does not hang on how the bytes arrived.
  if (chunk_ != Chunk::Trailer && (seen_ += line_.size() + 1) > limits_.drainLimit)
    return fail(413, "request body larger than " + std::to_string(limits_.maxBody) + " bytes"), k;
  // Only CRLF ends a line, and no other control character is in one, as in the head.
  if (line_.empty() || line_.back() != '\r' ||
      std::any_of(line_.begin(), line_.end() - 1, [](char c) { return (static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127; }))
    return fail(400, "a malformed chunk"), k;
  line_.pop_back();
  std::string line;
  // Leaves line_ empty for the next line, whichever way the switch goes.
  line.swap(line_);
  switch (chunk_) {
    case Chunk::Size: {
      // Blanks may stand before an extension, not before the size.
      auto hex = trim(std::string_view(line).substr(0, line.find(';')));
      if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) hex = {};
      uint64_t size = 0;
      // Fifteen hex digits are 60 bits, so the size cannot overflow. "1a;x=y" leaves "1a", which
      // is 1 * 16 + 10 = 26.
      if (hex.empty() || hex.size() > 15) {
        fail(400, "a malformed chunk size");
        break;
      }
      for (char c : hex) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return fail(400, "a malformed chunk size"), k;
        size = size * 16 + static_cast<uint64_t>(d);
      }
      // Zero marks the last chunk, so left_ is above zero whenever Data begins. Other sizes are
      // held to the drain limit before their data arrives.
      if (size == 0) chunk_ = Chunk::Trailer;
      else if (seen_ + size > limits_.drainLimit) fail(413, "request body larger than " + std::to_string(limits_.maxBody) + " bytes");
      else left_ = size, chunk_ = Chunk::Data;
      break;
    }
    case Chunk::DataEnd:
      // Data running past its announced size shows up here as a line that is not empty.
      if (!line.empty()) fail(400, "a malformed chunk");
      else chunk_ = Chunk::Size;
      break;
    case Chunk::Trailer:
      // Trailer lines are checked but not kept; the empty one ends the request.
      if (line.empty()) finish();
      break;
    case Chunk::Data:
      break;
  }
  return k;
}

std::string httpResponse(int status, const std::vector<std::pair<std::string, std::string>> &headers,
                         std::string_view body, bool keepAlive) {
  std::string out;
  out.reserve(200 + body.size());
  out += "HTTP/1.1 ";
  out += std::to_string(status);
  out += ' ';
  out += reasonPhrase(status);
  out += "\r\n";
  for (const auto &[k, v] : headers) out += k, out += ": ", out += v, out += "\r\n";
  // Written for an empty body too, so that a client on an open connection can tell where the
  // answer ends.
  if (status >= 200 && status != 204) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  out += body;
  return out;
}

}  // namespace relay
