#include <gtest/gtest.h>

#include <string>

#include "Http.h"

using tavrin::HttpRequest;
using tavrin::ParseResult;
using tavrin::parseRequest;

namespace {

const char* name(ParseResult r) {
  switch (r) {
    case ParseResult::incomplete: return "incomplete";
    case ParseResult::complete: return "complete";
    case ParseResult::malformed: return "malformed";
  }
  return "?";
}

// A head padded with one long header so that "\r\n\r\n" starts exactly at `headEnd`.
std::string headEndingAt(size_t headEnd) {
  std::string start = "GET / HTTP/1.1\r\nX-Pad: ";
  return start + std::string(headEnd - start.size(), 'a') + "\r\n\r\n";
}

}  // namespace

TEST(ParseRequest, ReadsTheRequestLineHeadersAndBody) {
  HttpRequest r;
  std::string raw =
      "POST /cmd?a=1?b HTTP/1.1\r\nHost: 127.0.0.1:17852\r\nX-Bridge-TOKEN:   abc  \r\nContent-Length: 5\r\n"
      "Empty:\r\nWeird Name : v\r\n\r\nhelloEXTRA";
  ASSERT_EQ(parseRequest(raw, r), ParseResult::complete);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/cmd");
  EXPECT_EQ(r.query, "a=1?b");
  EXPECT_EQ(r.body, "hello");  // bytes after the body are ignored
  EXPECT_EQ(r.headers.at("host"), "127.0.0.1:17852");
  EXPECT_EQ(r.headers.at("x-bridge-token"), "abc  ");  // leading spaces only are skipped
  EXPECT_EQ(r.headers.at("empty"), "");
  EXPECT_EQ(r.headers.at("weird name "), "v");  // the name is not trimmed
  EXPECT_EQ(r.headers.size(), 5u);
}

TEST(ParseRequest, RequestLineWordsAndTargets) {
  struct Case {
    const char* line;
    ParseResult want;
    const char* method;
    const char* path;
    const char* query;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1", ParseResult::complete, "GET", "/", ""},
      {"get\t/x?\tHTTP/1.0", ParseResult::complete, "get", "/x", ""},
      {"  GET   /index.html?x=%41   HTTP/1.1  ", ParseResult::complete, "GET", "/index.html", "x=%41"},
      {"GET /", ParseResult::malformed, "", "", ""},
      {"GET / HTTP/1.1 extra", ParseResult::malformed, "", "", ""},
      {"", ParseResult::malformed, "", "", ""},
  };
  for (const Case& c : cases) {
    HttpRequest r;
    std::string raw = std::string(c.line) + "\r\nHost: h\r\n\r\n";
    ParseResult got = parseRequest(raw, r);
    EXPECT_EQ(got, c.want) << c.line << " gave " << name(got);
    if (got != ParseResult::complete) continue;
    EXPECT_EQ(r.method, c.method) << c.line;
    EXPECT_EQ(r.path, c.path) << c.line;
    EXPECT_EQ(r.query, c.query) << c.line;
  }
}

TEST(ParseRequest, HeaderLines) {
  struct Case {
    const char* headers;  // lines after the request line, before the empty line
    ParseResult want;
  };
  const Case cases[] = {
      {"Host: a\r\nhost: b", ParseResult::malformed},
      {"Content-Length: 0\r\nCONTENT-LENGTH: 0", ParseResult::malformed},
      {"Origin: x\r\nOrigin: x", ParseResult::malformed},
      {"Accept: a\r\nAccept: b", ParseResult::complete},
      {"Host a", ParseResult::malformed},
      {"Host: a\r\nno colon here", ParseResult::malformed},
      {":value", ParseResult::complete},
  };
  for (const Case& c : cases) {
    HttpRequest r;
    std::string raw = std::string("GET / HTTP/1.1\r\n") + c.headers + "\r\n\r\n";
    EXPECT_EQ(parseRequest(raw, r), c.want) << c.headers;
  }
  HttpRequest r;
  ASSERT_EQ(parseRequest("GET / HTTP/1.1\r\nAccept: a\r\nAccept: b\r\n\r\n", r), ParseResult::complete);
  EXPECT_EQ(r.headers.at("accept"), "b");
}

TEST(ParseRequest, ContentLength) {
  struct Case {
    const char* value;
    const char* bodySent;
    ParseResult want;
    const char* body;
  };
  const Case cases[] = {
      {"0", "", ParseResult::complete, ""},
      {"00004", "abcd", ParseResult::complete, "abcd"},
      {"10", "abcd", ParseResult::incomplete, ""},
      {"4", "abcdef", ParseResult::complete, "abcd"},
      {"8193", "", ParseResult::malformed, ""},
      {"123456", "", ParseResult::malformed, ""},
      {"+12", "", ParseResult::malformed, ""},
      {"-1", "", ParseResult::malformed, ""},
      {"", "", ParseResult::malformed, ""},
      {"12 ", "", ParseResult::malformed, ""},
      {"0x10", "", ParseResult::malformed, ""},
  };
  for (const Case& c : cases) {
    HttpRequest r;
    // Content-Length counts for GET as much as for POST.
    std::string raw = std::string("GET / HTTP/1.1\r\nContent-Length: ") + c.value + "\r\n\r\n" + c.bodySent;
    ParseResult got = parseRequest(raw, r);
    EXPECT_EQ(got, c.want) << "Content-Length '" << c.value << "' gave " << name(got);
    if (got == ParseResult::complete) {
      EXPECT_EQ(r.body, c.body) << c.value;
    }
  }
  HttpRequest r;
  std::string full = "POST /cmd HTTP/1.1\r\nContent-Length: 8192\r\n\r\n" + std::string(8192, 'x');
  ASSERT_EQ(parseRequest(full, r), ParseResult::complete);
  EXPECT_EQ(r.body.size(), 8192u);
}

TEST(ParseRequest, HeadSizeLimit) {
  HttpRequest r;
  EXPECT_EQ(parseRequest(std::string(16384, 'a'), r), ParseResult::incomplete);
  EXPECT_EQ(parseRequest(std::string(16385, 'a'), r), ParseResult::malformed);
  EXPECT_EQ(parseRequest(headEndingAt(16384), r), ParseResult::complete);
  EXPECT_EQ(parseRequest(headEndingAt(16385), r), ParseResult::malformed);
}

TEST(ParseRequest, PiecesAreIncompleteUntilTheLastByte) {
  const std::string raw = "POST /cmd HTTP/1.1\r\nHost: 127.0.0.1:17852\r\nContent-Length: 3\r\n\r\nab\n";
  HttpRequest r;
  for (size_t n = 0; n < raw.size(); ++n)
    ASSERT_EQ(parseRequest(std::string_view(raw).substr(0, n), r), ParseResult::incomplete) << n << " bytes";
  ASSERT_EQ(parseRequest(raw, r), ParseResult::complete);
  EXPECT_EQ(r.body, "ab\n");
}

TEST(MakeResponse, WholeAnswerByteForByte) {
  EXPECT_EQ(tavrin::makeResponse(503, "text/plain", "queue full"),
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n"
            "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
            "Content-Security-Policy: frame-ancestors 'none'\r\nReferrer-Policy: no-referrer\r\n"
            "Connection: close\r\n\r\nqueue full");
}

TEST(MakeResponse, StatusLinesAndLengths) {
  struct Case {
    int status;
    std::string body;
    const char* statusLine;
  };
  const Case cases[] = {
      {200, "{\"id\":1}", "HTTP/1.1 200 OK"},
      {400, "bad request", "HTTP/1.1 400 Bad Request"},
      {403, "bad host", "HTTP/1.1 403 Forbidden"},
      {404, "", "HTTP/1.1 404 Not Found"},
      {503, "error", "HTTP/1.1 503 Service Unavailable"},
      {500, "x", "HTTP/1.1 500 Error"},
      {302, std::string("\xc3\xa9\0z", 4), "HTTP/1.1 302 Error"},
  };
  for (const Case& c : cases) {
    std::string answer = tavrin::makeResponse(c.status, "application/json", c.body);
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.statusLine);
    EXPECT_NE(answer.find("\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n"), std::string::npos)
        << c.statusLine;
    EXPECT_EQ(answer.substr(answer.size() - c.body.size() - 4), "\r\n\r\n" + c.body) << c.statusLine;
  }
}
