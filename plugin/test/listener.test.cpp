// The listener over real loopback sockets, on a free port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BridgeListener.h"
#include "HttpClient.h"

using namespace tavrin;

namespace {

const std::string kToken = "00112233445566778899aabbccddeeff";

struct Listener : ::testing::Test {
  BridgeServer server;
  std::unique_ptr<BridgeListener> listener;
  std::atomic<int64_t> fakeNow{1'000'000'000};
  std::string board = "<html><head></head><body>board</body></html>";

  void SetUp() override {
    resetLockViolations();
    server.token = kToken;
    server.port = 0;
    server.boardLoader = [this](std::string& out) {
      out = board;
      return true;
    };
    listener = std::make_unique<BridgeListener>(server);
  }
  // The worker reads the fixture's members: it stops before they go.
  void TearDown() override { listener.reset(); }
  void start(bool fakeClock) {
    if (fakeClock) listener->clock = [this] { return fakeNow.load(); };
    std::string reason;
    ASSERT_TRUE(listener->start(reason)) << reason;
  }
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n"; }
  std::string boardRequest() const { return "GET / HTTP/1.1\r\n" + host() + "\r\n"; }
  // Waits until the worker has made `n` more passes (each one a wait of at most 100 ms).
  void passes(uint64_t n) const {
    uint64_t until = listener->passes() + n;
    while (listener->passes() < until) std::this_thread::yield();
  }
  void connections(size_t n) const {
    while (listener->openConnections() != n) std::this_thread::yield();
  }
};

}  // namespace

TEST_F(Listener, ServesOneRequestPerConnection) {
  start(false);
  testhttp::Answer a = testhttp::split(testhttp::exchange(server.port, boardRequest()));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.headers["Connection"], "close");
  EXPECT_NE(a.body.find("token:\"" + kToken + "\""), std::string::npos);

  testhttp::Answer bad = testhttp::split(testhttp::exchange(server.port, "GARBAGE\r\n\r\n"));
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, "bad request");
}

TEST_F(Listener, AnExceptionWhileAnsweringIs503AndTheServerGoesOn) {
  std::atomic<bool> fail{true};
  server.boardLoader = [&](std::string& out) {
    if (fail.load()) throw std::runtime_error("disk on fire");
    out = "<head></head>";
    return true;
  };
  start(false);
  testhttp::Answer a = testhttp::split(testhttp::exchange(server.port, boardRequest()));
  EXPECT_EQ(a.status, 503);
  EXPECT_EQ(a.statusLine, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(a.body, "error");
  fail = false;
  EXPECT_EQ(testhttp::split(testhttp::exchange(server.port, boardRequest())).status, 200);
}

TEST_F(Listener, AnswersOnceTheLastPieceArrives) {
  start(true);
  int s = testhttp::connectTo(server.port);
  ASSERT_GE(s, 0);
  const std::string request = "POST /nothing HTTP/1.1\r\n" + host() + "X-Bridge-Token: " + kToken +
                              "\r\nContent-Length: 4\r\n\r\nbody";
  size_t sent = 0;
  for (size_t cut : {size_t{3}, size_t{20}, request.size() - 2}) {
    testhttp::sendText(s, request.substr(sent, cut - sent));
    sent = cut;
    passes(3);
    EXPECT_TRUE(testhttp::nothingYet(s)) << "answered after " << cut << " bytes";
  }
  testhttp::sendText(s, request.substr(request.size() - 2));
  testhttp::Answer a = testhttp::split(testhttp::readAll(s));
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "not found");
  ::close(s);
}

TEST_F(Listener, DropsConnectionsFiveSecondsAfterTheAccept) {
  start(true);
  int waiting = testhttp::connectTo(server.port);
  ASSERT_GE(waiting, 0);
  // The head is complete but 6 of the 10 body bytes never come.
  testhttp::sendText(waiting, "POST /cmd HTTP/1.1\r\n" + host() + "Content-Length: 10\r\n\r\nabcd");
  connections(1);
  fakeNow += 5'000'000'000;  // exactly 5 s: still allowed
  passes(3);
  EXPECT_TRUE(testhttp::nothingYet(waiting));
  // Data does not restart the clock.
  testhttp::sendText(waiting, "ef");
  passes(3);
  fakeNow += 1;
  bool ended = false;
  EXPECT_EQ(testhttp::readAll(waiting, &ended), "");
  EXPECT_TRUE(ended);
  ::close(waiting);
  connections(0);
}

TEST_F(Listener, At24OpenConnectionsTheNextClientWaits) {
  start(true);
  std::vector<int> silent;
  for (int i = 0; i < 24; ++i) {
    silent.push_back(testhttp::connectTo(server.port));
    ASSERT_GE(silent.back(), 0);
  }
  connections(24);
  int next = testhttp::connectTo(server.port);  // lands in the listen backlog
  ASSERT_GE(next, 0);
  testhttp::sendText(next, boardRequest());
  passes(5);
  EXPECT_EQ(listener->openConnections(), 24u);
  EXPECT_TRUE(testhttp::nothingYet(next));

  fakeNow += 5'000'000'001;  // the silent ones age out
  testhttp::Answer a = testhttp::split(testhttp::readAll(next));
  EXPECT_EQ(a.status, 200);
  for (int s : silent) {
    bool ended = false;
    EXPECT_EQ(testhttp::readAll(s, &ended), "");
    EXPECT_TRUE(ended);
    ::close(s);
  }
  ::close(next);
}

TEST_F(Listener, BufferLimitClosesWithoutAnAnswer) {
  start(false);
  // The head ends at 16380; with 8192 body bytes the whole request is 24576 bytes: served.
  auto request = [this](size_t headEnd) {
    std::string head = "POST /cmd HTTP/1.1\r\n" + host() + "Content-Length: 8192\r\nX-Pad: ";
    head += std::string(headEnd - head.size(), 'p');
    return head + "\r\n\r\n" + std::string(8192, 'b');
  };
  ASSERT_EQ(request(16380).size(), 24576u);
  testhttp::Answer fits = testhttp::split(testhttp::exchange(server.port, request(16380)));
  EXPECT_EQ(fits.status, 403);
  EXPECT_EQ(fits.body, "bad token");

  // One byte more head: the buffer passes 24576 before the body is whole.
  int s = testhttp::connectTo(server.port);
  ASSERT_GE(s, 0);
  testhttp::sendText(s, request(16381));
  bool ended = false;
  EXPECT_EQ(testhttp::readAll(s, &ended), "");
  EXPECT_TRUE(ended);
  ::close(s);
}

TEST_F(Listener, PortInUseAndStopFreesThePort) {
  start(false);
  const int port = server.port;
  BridgeServer second;
  second.port = port;
  BridgeListener other(second);
  std::string reason;
  EXPECT_FALSE(other.start(reason));
  EXPECT_EQ(reason, "port " + std::to_string(port) + " is already in use");
  other.stop();
  other.stop();

  int holding = testhttp::connectTo(port);  // an open connection does not keep stop waiting
  ASSERT_GE(holding, 0);
  connections(1);
  listener->stop();
  listener->stop();
  bool ended = false;
  testhttp::readAll(holding, &ended);
  EXPECT_TRUE(ended);
  ::close(holding);
  EXPECT_LT(testhttp::connectTo(port), 0);

  BridgeListener again(second);
  EXPECT_TRUE(again.start(reason)) << reason;
  again.stop();
}

// Many clients at once, silent clients holding connections and a client that never reads a
// big answer: every other request is answered in full, and the lock is never held across a
// socket or file call.
TEST_F(Listener, UnderLoadEveryOtherClientIsAnswered) {
  board = "<html><head></head><body>" + std::string(8 << 20, 'x') + "</body></html>";
  start(false);
  std::vector<int> silent;
  for (int i = 0; i < 6; ++i) silent.push_back(testhttp::connectTo(server.port));
  int stalled = testhttp::connectTo(server.port);
  testhttp::sendText(stalled, boardRequest());  // and never reads

  std::atomic<int> good{0}, bad{0};
  std::vector<std::thread> clients;
  const std::string request = "GET /nothing HTTP/1.1\r\n" + host() + "X-Bridge-Token: " + kToken + "\r\n\r\n";
  for (int c = 0; c < 32; ++c) {
    clients.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        testhttp::Answer a = testhttp::split(testhttp::exchange(server.port, request));
        (a.status == 404 && a.body == "not found" ? good : bad)++;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(good.load(), 320);
  EXPECT_EQ(bad.load(), 0);
  // Stopping ends every connection still open, the stalled one included.
  listener->stop();
  for (int s : silent) {
    bool ended = false;
    EXPECT_EQ(testhttp::readAll(s, &ended), "");
    EXPECT_TRUE(ended);
    ::close(s);
  }
  bool ended = false;
  std::string partial = testhttp::readAll(stalled, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(partial.rfind("HTTP/1.1 200 OK", 0), 0u);
  ::close(stalled);
  EXPECT_EQ(lockViolations(), 0) << lastLockViolation();
}

// A large answer goes from kept bytes: every client gets the stored one whole, each newly
// stored answer (the same size, other bytes) is sent from then on, and clients that leave
// before reading neither stop the server nor kill the process.
TEST_F(Listener, AStoredAnswerSentToManyIsWholeAndEachNewOneFollows) {
  start(false);
  const std::string request = "GET /state?apt=CYWG HTTP/1.1\r\n" + host() + "X-Bridge-Token: " + kToken + "\r\n\r\n";
  for (char fill : {'a', 'b', 'c'}) {
    const std::string body = "{\"v\":1,\"x\":\"" + std::string(300000, fill) + "\"}";
    {
      std::lock_guard<BridgeLock> hold(server.lock);
      server.snapshotApt = "CYWG";
      server.snapshotAnswer = jsonAnswer(body);
    }
    for (int i = 0; i < 8; ++i) {
      int gone = testhttp::connectTo(server.port);
      testhttp::sendText(gone, request);
      ::close(gone);
    }
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
      clients.emplace_back([&] {
        for (int i = 0; i < 5; ++i)
          if (testhttp::split(testhttp::exchange(server.port, request)).body == body) ++good;
      });
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(good.load(), 20) << "answers of '" << fill << "'";
  }
  EXPECT_EQ(lockViolations(), 0) << lastLockViolation();
}

TEST_F(Listener, ATricklingReaderLosesItsAnswerAtTheConnectionsDeadline) {
  board = "<html><head></head><body>" + std::string(16 << 20, 'x') + "</body></html>";
  start(true);
  testhttp::TrickleReader slow(server.port, boardRequest());
  ASSERT_TRUE(slow.connected);
  slow.started();
  fakeNow += kMaxConnectionAgeNs + 1;
  testhttp::Answer other = testhttp::split(testhttp::exchange(server.port, boardRequest()));
  EXPECT_EQ(other.status, 200);
  EXPECT_LT(slow.ended(), board.size()) << "the slow answer is cut at the deadline";
}

// One send to a reader that takes a little at a time waits no longer than the send time-out,
// from kept bytes as from the answer itself: the deadline is looked at between sends only.
TEST(SendAll, OneSendToASlowReaderEndsAtItsTimeOut) {
  const std::string text(8 << 20, 'k');
  for (bool fromKept : {false, true}) {
    platform::Socket listening = platform::tcpSocket();
    int port = 0;
    ASSERT_TRUE(platform::bindLoopbackAndListen(listening, 0, 1, port));
    testhttp::TrickleReader slow(port, "");
    ASSERT_TRUE(slow.connected);
    platform::Socket socket = platform::acceptClient(listening);
    int small = 32768;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    platform::KeptBytes kept;
    ASSERT_TRUE(kept.hold(text));
    // The first look at the clock leaves 200 ms, every later one finds the deadline passed.
    const int64_t deadline = 10'000'000'000;
    int looks = 0;
    sendAll(socket, text, deadline, [&] { return looks++ == 0 ? deadline - 200'000'000 : deadline; },
            fromKept ? &kept : nullptr);
    platform::closeSocket(socket);
    platform::closeSocket(listening);
    // The reader takes about 320 KB a second: a send waiting out its whole piece moves 1 MB.
    EXPECT_LT(slow.ended(), size_t{512} << 10) << (fromKept ? "from kept bytes" : "from the answer");
  }
}

TEST(LockCheck, CallsUnderTheLockAreRecorded) {
  resetLockViolations();
  BridgeServer server;
  platform::pathExists("/");
  EXPECT_EQ(lockViolations(), 0);
  {
    std::lock_guard<BridgeLock> hold(server.lock);
    EXPECT_TRUE(lockHeldHere());
    platform::pathExists("/");
  }
  EXPECT_FALSE(lockHeldHere());
  EXPECT_EQ(lockViolations(), 1);
  EXPECT_STREQ(lastLockViolation(), "stat");
  // Socket calls of the shared loopback code are checked too, once a listener exists.
  BridgeListener listener(server);
  {
    std::lock_guard<BridgeLock> hold(server.lock);
    platform::closeSocket(platform::tcpSocket());
  }
  EXPECT_EQ(lockViolations(), 3);
  EXPECT_STREQ(lastLockViolation(), "close");
}
