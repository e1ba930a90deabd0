#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BridgeListener.h"
#include "HttpClient.h"
#include "Lifecycle.h"

using namespace tavrin;

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";
const std::string kBoard = "<!doctype html><html><head><title>B</title></head><body></head></body></html>";

struct Routes : ::testing::Test {
  BridgeServer server;
  std::string board = kBoard;
  bool boardReadable = true;

  void SetUp() override {
    server.token = kToken;
    server.boardLoader = [this](std::string& out) {
      if (!boardReadable) return false;
      out = board;
      return true;
    };
  }

  testhttp::Answer ask(const std::string& head) {
    HttpRequest request;
    EXPECT_EQ(parseRequest(head + "\r\n\r\n", request), ParseResult::complete) << head;
    return testhttp::split(routeRequest(server, request));
  }
};

std::string withToken(const std::string& line) {
  return line + "\r\nHost: 127.0.0.1:17852\r\nX-Bridge-Token: " + kToken;
}

}  // namespace

TEST_F(Routes, HostMustNameThisServer) {
  struct Case {
    const char* host;  // nullptr: no Host header
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1:17852", 200}, {"localhost:17852", 200}, {"127.0.0.1", 403},    {nullptr, 403},
      {"LOCALHOST:17852", 403}, {"127.0.0.1:17852 ", 403}, {"evil.com:17852", 403}, {"127.0.0.1:80", 403},
  };
  for (const Case& c : cases) {
    std::string head = "GET / HTTP/1.1";
    if (c.host) head += std::string("\r\nHost: ") + c.host;
    testhttp::Answer a = ask(head);
    EXPECT_EQ(a.status, c.status) << (c.host ? c.host : "(none)");
    if (c.status == 403) {
      EXPECT_EQ(a.body, "bad host");
    }
  }
}

TEST_F(Routes, OriginWhenPresentMustNameThisServer) {
  struct Case {
    const char* origin;
    int status;
  };
  const Case cases[] = {
      {"http://localhost:17852", 200}, {"http://127.0.0.1:17852", 200},  {"null", 403},
      {"https://example.com", 403},    {"http://127.0.0.1:17852/", 403}, {"https://127.0.0.1:17852", 403},
  };
  for (const Case& c : cases) {
    testhttp::Answer root = ask(std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1:17852\r\nOrigin: ") + c.origin);
    EXPECT_EQ(root.status, c.status) << c.origin;
    testhttp::Answer other = ask(withToken("GET /nothing HTTP/1.1") + "\r\nOrigin: " + c.origin);
    EXPECT_EQ(other.status, c.status == 200 ? 404 : 403) << c.origin;
    if (c.status == 403) {
      EXPECT_EQ(root.body, "bad origin");
    }
  }
}

TEST_F(Routes, EverythingButTheBoardNeedsTheToken) {
  struct Case {
    std::string head;
    int status;
    const char* body;  // nullptr: the board
  };
  const Case cases[] = {
      {"GET /?x=1 HTTP/1.1\r\nHost: 127.0.0.1:17852", 200, nullptr},
      {"GET /index.html?x=1 HTTP/1.1\r\nHost: localhost:17852", 200, nullptr},
      {"GET /INDEX.HTML HTTP/1.1\r\nHost: 127.0.0.1:17852", 403, "bad token"},
      {"get / HTTP/1.1\r\nHost: 127.0.0.1:17852", 403, "bad token"},
      {"GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:17852", 403, "bad token"},
      {"GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:17852\r\nX-Bridge-Token: " + kToken.substr(1), 403,
       "bad token"},
      {"GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:17852\r\nx-bridge-token: 0123456789ABCDEF0123456789ABCDEF",
       403, "bad token"},
      {withToken("get / HTTP/1.1"), 404, "not found"},
      {withToken("GET /State HTTP/1.1"), 404, "not found"},
      {withToken("PUT /cmd HTTP/1.1"), 404, "not found"},
      {withToken("GET /cmd HTTP/1.1"), 404, "not found"},
      {withToken("POST /state HTTP/1.1"), 404, "not found"},
  };
  for (const Case& c : cases) {
    testhttp::Answer a = ask(c.head);
    EXPECT_EQ(a.status, c.status) << c.head;
    if (c.body) {
      EXPECT_EQ(a.body, c.body) << c.head;
      EXPECT_EQ(a.headers["Content-Type"], "text/plain") << c.head;
    } else {
      EXPECT_NE(a.body.find(kToken), std::string::npos) << c.head;
    }
  }
}

TEST_F(Routes, NoTokenMadeMeansNothingButTheBoardPasses) {
  server.token.clear();
  EXPECT_EQ(ask("GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:17852\r\nX-Bridge-Token: ").body, "bad token");
  EXPECT_EQ(ask("GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:17852").body, "bad token");
}

TEST_F(Routes, BoardGetsTheTokenScriptBeforeTheFirstHeadEnd) {
  testhttp::Answer a = ask("GET / HTTP/1.1\r\nHost: 127.0.0.1:17852");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.headers["Content-Type"], "text/html; charset=utf-8");
  EXPECT_EQ(a.headers["Content-Length"], std::to_string(a.body.size()));
  EXPECT_EQ(a.body,
            "<!doctype html><html><head><title>B</title><script>window.ES_BRIDGE={token:\"" + kToken +
                "\"};</script>\n</head><body></head></body></html>");
}

TEST_F(Routes, MissingOrDamagedBoard) {
  struct Case {
    bool readable;
    std::string document;
    const char* expect;  // text the 404 body holds
  };
  const Case cases[] = {
      {false, "", "Tavrin.html"},
      {true, "", "The board file looks damaged."},
      {true, "</head", "The board file looks damaged."},
      {true, "<html><HEAD></HEAD></html>", "The board file looks damaged."},
  };
  for (const Case& c : cases) {
    boardReadable = c.readable;
    board = c.document;
    testhttp::Answer a = ask("GET / HTTP/1.1\r\nHost: 127.0.0.1:17852");
    EXPECT_EQ(a.status, 404) << c.document;
    EXPECT_EQ(a.headers["Content-Type"], "text/plain");
    EXPECT_NE(a.body.find(c.expect), std::string::npos) << a.body;
    EXPECT_EQ(a.body.find(kToken), std::string::npos);
  }
  server.boardLoader = nullptr;
  testhttp::Answer none = ask("GET / HTTP/1.1\r\nHost: 127.0.0.1:17852");
  EXPECT_EQ(none.status, 404);
  EXPECT_NE(none.body.find("same folder"), std::string::npos) << none.body;
}

TEST_F(Routes, BoardFileIsReadAgainForEveryRequest) {
  auto path = std::filesystem::temp_directory_path() / ("tavrin-board-" + std::to_string(::getpid()) + ".html");
  server.boardLoader = fileLoader(path.string());
  EXPECT_EQ(ask("GET / HTTP/1.1\r\nHost: 127.0.0.1:17852").status, 404);
  std::ofstream(path, std::ios::binary) << "<head>one\r\n</head>";
  EXPECT_NE(ask("GET / HTTP/1.1\r\nHost: 127.0.0.1:17852").body.find("one\r\n<script>"), std::string::npos);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "<head>two</head>";
  EXPECT_NE(ask("GET / HTTP/1.1\r\nHost: 127.0.0.1:17852").body.find("two<script>"), std::string::npos);
  std::filesystem::remove(path);
}
