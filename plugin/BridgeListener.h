// The bridge server's listening socket, its worker thread and the request routes.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BridgeServer.h"
#include "Http.h"
#include "Platform.h"
#include "tavrin/clock.h"

namespace tavrin {

constexpr size_t kMaxConnections = 24;
constexpr size_t kMaxBufferBytes = 24576;
constexpr int64_t kMaxConnectionAgeNs = 5'000'000'000;
constexpr int kWaitMs = 100;
constexpr int kSendTimeoutMs = 1000;
constexpr int kListenBacklog = 16;
// From this size an answer is sent from kept bytes (the stored snapshot, the board).
constexpr size_t kKeptAnswerBytes = 16384;

// Answers one parsed request: Host, Origin and token checks, then the board, the snapshot,
// the command endpoint or 404.
Answer routeRequest(BridgeServer& server, const HttpRequest& request);
// The board document with the token script put in before "</head>", or the 404 answers.
std::string serveBoard(BridgeServer& server);
// Sends until everything is sent, a call returns zero or an error, or `clock` passes the
// deadline (steady nanoseconds); the connection's deadline covers its whole answer. With
// `kept` holding `text`, the bytes go from there.
void sendAll(platform::Socket socket, std::string_view text, int64_t deadlineNs, const std::function<int64_t()>& clock,
             platform::KeptBytes* kept = nullptr);

struct Connection {
  platform::Socket socket = platform::kInvalidSocket;
  std::string buffer;
  int64_t acceptedAt = 0;  // steady clock, nanoseconds
};

class BridgeListener {
 public:
  explicit BridgeListener(BridgeServer& server);
  ~BridgeListener();
  BridgeListener(const BridgeListener&) = delete;
  BridgeListener& operator=(const BridgeListener&) = delete;

  // Opens the listening socket and starts the worker; on failure fills `reason`. A server
  // port of 0 takes a free port and writes it back to the server (tests).
  bool start(std::string& reason);
  // Stops the worker and closes the socket; harmless when repeated or never started.
  void stop();

  // Test seams: the clock the worker reads, and what it has done so far.
  std::function<int64_t()> clock = steadyNowNs;
  size_t openConnections() const { return connectionCount.load(); }
  uint64_t passes() const { return passCount.load(); }

 private:
  void run();
  // Reads what arrived; true when the connection is done (answered or dropped).
  bool readConnection(Connection& connection);
  // Sends a whole answer, a large one from kept bytes shared by its later sends.
  void sendAnswer(const Connection& connection, const Answer& answer);

  BridgeServer& server;
  std::thread worker;
  std::atomic<bool> stopRequested{false};
  platform::Socket listenSocket = platform::kInvalidSocket;
  bool networkStarted = false;

  // The worker's: the last large answer sent, held alive while `keptBytes` sends from it.
  Answer keptAnswer;
  platform::KeptBytes keptBytes;
  bool keptHeld = false;

  std::atomic<size_t> connectionCount{0};
  std::atomic<uint64_t> passCount{0};
};

}  // namespace tavrin
