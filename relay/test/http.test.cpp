#include <gtest/gtest.h>

#include <string>

#include "Http.h"

using relay::HttpLimits;
using relay::HttpParser;

namespace {

struct Outcome {
  HttpParser::State state;
  int status;  // 0 when Done
  std::string body;
  size_t used;
};

// Feeds `raw` in pieces of `piece` bytes, as a socket may hand it over.
Outcome parse(const std::string &raw, size_t piece, const HttpLimits &limits) {
  HttpParser p(limits);
  size_t used = 0;
  while (used < raw.size() && (p.state() == HttpParser::State::Head || p.state() == HttpParser::State::Body)) {
    size_t n = std::min(piece, raw.size() - used);
    size_t k = p.feed(raw.data() + used, n);
    used += k;
    if (k < n) break;  // the rest is the next request's
  }
  return {p.state(), p.state() == HttpParser::State::Failed ? p.status() : 0, p.request().body, used};
}

const std::string kPost = "POST /sync HTTP/1.1\r\nHost: x\r\n";

}  // namespace

TEST(RelayHttp, RequestsReadWholeOrByteByByteAlike) {
  HttpLimits limits;
  limits.maxBody = 16;
  limits.drainLimit = 64;
  limits.maxHead = 200;
  const auto D = HttpParser::State::Done, F = HttpParser::State::Failed, B = HttpParser::State::Body,
             H = HttpParser::State::Head;
  const std::string next = "GET / HTTP/1.1\r\n\r\n";
  struct Case {
    std::string raw;
    HttpParser::State state;
    int status;
    std::string body;
    bool followed;  // by the next request, which is left alone
  } cases[] = {
      {kPost + "Content-Length: 5\r\n\r\nhello" + next, D, 0, "hello", true},
      {"\r\n" + kPost + "content-length:  2 \r\n\r\nhi", D, 0, "hi", false},
      {kPost + "\r\n" + next, D, 0, "", true},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n3\r\n, y\r\n0\r\nT: 1\r\n\r\n" + next, D, 0, "hello, y", true},
      {kPost + "Transfer-Encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n", D, 0, "0123456789", false},
      {kPost + "Content-Length: 5\r\n\r\nhel", B, 0, "hel", false},
      {kPost + "Content-Len", H, 0, "", false},
      // Over the body limit: read to its end, then refused; past the drain limit at once.
      {kPost + "Content-Length: 20\r\n\r\n" + std::string(20, 'a') + next, F, 413, "", true},
      {kPost + "Content-Length: 65\r\n\r\n", F, 413, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n10\r\n" + std::string(16, 'a') + "\r\n1\r\nb\r\n0\r\n\r\n", F, 413, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n41\r\n", F, 413, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'a') + "\r\n20\r\n" + std::string(32, 'a') +
           "\r\n1\r\n",
       F, 413, "", false},
      // Framing that could let a request hide inside another.
      {kPost + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", F, 400, "", false},
      {kPost + "Content-Length: 3\r\nContent-Length: 4\r\n\r\n", F, 400, "", false},
      {kPost + "Content-Length: +3\r\n\r\n", F, 400, "", false},
      {kPost + "Content-Length: 99999999999999999999\r\n\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: gzip, chunked\r\n\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", F, 400, "", false},
      // Chunk lines end in CRLF alone, as the head's do: a proxy may read a bare LF or CR
      // otherwise and see other chunks than the relay does.
      {kPost + "Transfer-Encoding: chunked\r\n\r\n5\nhello\r\n0\r\n\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\n0\r\n\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n5;a\rb\r\nhello\r\n0\r\n\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n5;a\nb\r\nhello\r\n0\r\n\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n 5\r\nhello\r\n0\r\n\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nT: 1\n\r\n", F, 400, "", false},
      {kPost + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\n", F, 400, "", false},
      // Chunk framing counts toward the drain limit: long extensions on tiny chunks end it too.
      {kPost + "Transfer-Encoding: chunked\r\n\r\n" + [] {
         std::string t;
         for (int i = 0; i < 3; ++i) t += "1;" + std::string(40, 'x') + "\r\nz\r\n";
         return t;
       }() + "0\r\n\r\n",
       F, 413, "", false},
      // Trailers count against the head's limit, however many lines they come in.
      {kPost + "Transfer-Encoding: chunked\r\n\r\n0\r\n" + [] {
         std::string t;
         for (int i = 0; i < 30; ++i) t += "T: 123456789\r\n";
         return t;
       }() + "\r\n",
       F, 431, "", false},
      // Heads that are not HTTP/1.x.
      {"POST /sync\r\n\r\n", F, 400, "", false},
      {"POST  /sync HTTP/1.1\r\n\r\n", F, 400, "", false},
      {"POST /sync HTTP/2.0\r\n\r\n", F, 505, "", false},
      {kPost + "Bad Name: x\r\n\r\n", F, 400, "", false},
      {kPost + " folded\r\n\r\n", F, 400, "", false},
      {kPost + "X: a\x01\r\n\r\n", F, 400, "", false},
      {kPost + "Host: y\nX: z\r\n\r\n", F, 400, "", false},
      {kPost + std::string("X\0Y: 1\r\n\r\n", 10), F, 400, "", false},
      {std::string("PO\0ST /sync HTTP/1.1\r\n\r\n", 24), F, 400, "", false},
      {kPost + "X: " + std::string(200, 'a') + "\r\n\r\n", F, 431, "", false},
      // A head of exactly the limit is a head, however it arrives.
      {kPost + "X: " + std::string(197 - kPost.size(), 'a') + "\r\n\r\n", D, 0, "", false},
      {kPost + "X: " + std::string(198 - kPost.size(), 'a') + "\r\n\r\n", F, 431, "", false},
      {kPost + "X: " + std::string(400, 'a'), F, 431, "", false},
  };
  for (const auto &c : cases) {
    for (size_t piece : {c.raw.size(), size_t{1}, size_t{7}}) {
      auto got = parse(c.raw, piece, limits);
      auto what = c.raw.substr(0, 90) + " in pieces of " + std::to_string(piece);
      EXPECT_EQ(got.state, c.state) << what;
      EXPECT_EQ(got.status, c.status) << what;
      if (c.state == D) {
        EXPECT_EQ(got.body, c.body) << what;
      }
      if (c.state != F || c.followed) {
        EXPECT_EQ(got.used, c.followed ? c.raw.size() - next.size() : c.raw.size()) << what;
      }
    }
  }
}

TEST(RelayHttp, HeadersKeepAliveAndTheGoAhead) {
  HttpLimits limits;
  limits.maxBody = 100;
  struct Case {
    std::string head;
    bool keepAlive, wantsContinue, tooLarge;
  } cases[] = {
      {"POST /sync HTTP/1.1\r\nContent-Length: 4\r\n\r\n", true, false, false},
      {"POST /sync HTTP/1.1\r\nConnection: keep-alive, Close\r\nContent-Length: 4\r\n\r\n", false, false, false},
      {"POST /sync HTTP/1.0\r\nContent-Length: 4\r\n\r\n", false, false, false},
      {"POST /sync HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: 4\r\n\r\n", true, false, false},
      {"POST /sync HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\n", true, true, false},
      {"POST /sync HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 101\r\n\r\n", true, true, true},
      {"POST /sync HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 0\r\n\r\n", true, false, false},
      // HTTP/1.0 has no 1xx answers: a client of it would take the 100 for the answer.
      {"POST /sync HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n", false, false, false},
  };
  for (const auto &c : cases) {
    HttpParser p(limits);
    EXPECT_EQ(p.feed(c.head.data(), c.head.size()), c.head.size()) << c.head;
    EXPECT_EQ(p.request().keepAlive(), c.keepAlive) << c.head;
    EXPECT_EQ(p.wantsContinue(), c.wantsContinue) << c.head;
    EXPECT_EQ(p.bodyTooLarge(), c.tooLarge) << c.head;
  }
  // Names are found whatever their case; the parser starts over for the next request.
  HttpParser p(limits);
  std::string one = "POST /sync?x=1 HTTP/1.1\r\nX-Room-Key: abc\r\nContent-Length: 1\r\n\r\nZ";
  p.feed(one.data(), one.size());
  ASSERT_EQ(p.state(), HttpParser::State::Done);
  ASSERT_NE(p.request().header("x-room-key"), nullptr);
  EXPECT_EQ(*p.request().header("x-room-key"), "abc");
  EXPECT_EQ(p.request().target, "/sync?x=1");
  p.reset();
  std::string two = "GET /sync HTTP/1.1\r\n\r\n";
  p.feed(two.data(), two.size());
  EXPECT_EQ(p.state(), HttpParser::State::Done);
  EXPECT_EQ(p.request().method, "GET");
  EXPECT_EQ(p.request().header("x-room-key"), nullptr);
  EXPECT_EQ(p.request().body, "");
}
