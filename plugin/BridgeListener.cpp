#include "BridgeListener.h"

#include <chrono>
#include <exception>

namespace tavrin {

void sendAll(platform::Socket socket, std::string_view text, int64_t deadlineNs, const std::function<int64_t()>& clock,
             platform::KeptBytes* kept) {
  int timeoutMs = kSendTimeoutMs;
  for (size_t at = 0; at < text.size();) {
    int64_t leftMs = (deadlineNs - clock()) / 1'000'000;
    if (leftMs <= 0) return;
    // No send may wait past the deadline: a reader that takes a little at a time is cut off.
    if (leftMs < timeoutMs) {
      timeoutMs = static_cast<int>(leftMs);
      platform::setSendTimeout(socket, timeoutMs);
    }
    size_t left = text.size() - at;
    int chunk = left > 1 << 20 ? 1 << 20 : static_cast<int>(left);
    int sent = kept ? kept->send(socket, at, chunk, timeoutMs) : platform::sendSome(socket, text.data() + at, chunk);
    if (sent <= 0) return;
    at += static_cast<size_t>(sent);
  }
}

BridgeListener::BridgeListener(BridgeServer& bridgeServer) : server(bridgeServer) {
  // No socket call may happen under the bridge lock.
  net::setCallCheck(checkUnlocked);
}

BridgeListener::~BridgeListener() { stop(); }

bool BridgeListener::start(std::string& reason) {
  if (!platform::netStartup()) {
    reason = "network startup failed";
    return false;
  }
  networkStarted = true;
  listenSocket = platform::tcpSocket();
  if (listenSocket == platform::kInvalidSocket) {
    reason = "could not create a socket";
    return false;
  }
  platform::setExclusiveAddress(listenSocket);
  int bound = 0;
  if (!platform::bindLoopbackAndListen(listenSocket, server.port, kListenBacklog, bound)) {
    reason = "port " + std::to_string(server.port) + " is already in use";
    platform::closeSocket(listenSocket);
    listenSocket = platform::kInvalidSocket;
    return false;
  }
  if (server.port == 0) server.port = bound;
  stopRequested.store(false);
  try {
    worker = std::thread([this] { run(); });
  } catch (...) {
    // No thread to serve: nothing may listen.
    reason = "could not start the worker thread";
    platform::closeSocket(listenSocket);
    listenSocket = platform::kInvalidSocket;
    return false;
  }
  return true;
}

void BridgeListener::stop() {
  stopRequested.exchange(true);
  if (worker.joinable()) worker.join();
  if (listenSocket != platform::kInvalidSocket) {
    platform::closeSocket(listenSocket);
    listenSocket = platform::kInvalidSocket;
  }
  if (networkStarted) {
    platform::netCleanup();
    networkStarted = false;
  }
}

void BridgeListener::run() {
  std::vector<Connection> connections;
  std::vector<platform::Socket> sockets;
  std::vector<bool> readable;
  std::vector<platform::Socket> fresh(2);
  std::vector<bool> freshReadable;
  while (!stopRequested.load()) {
    passCount.fetch_add(1);
    sockets.clear();
    bool listening = connections.size() < kMaxConnections;
    if (listening) sockets.push_back(listenSocket);
    for (const Connection& c : connections) sockets.push_back(c.socket);
    if (!platform::waitReadable(sockets, readable, kWaitMs)) {
      platform::sleepMs(kWaitMs);
      continue;
    }
    int64_t now = clock();
    size_t first = listening ? 1 : 0;
    size_t kept = 0;
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      bool done = readable[first + i] ? readConnection(c) : false;
      if (!done && now - c.acceptedAt > kMaxConnectionAgeNs) done = true;
      if (done) {
        platform::closeSocket(c.socket);
      } else {
        if (kept != i) connections[kept] = std::move(c);
        ++kept;
      }
    }
    connections.resize(kept);
    // Every connection waiting in the backlog is taken in this pass, up to the cap. One look
    // at the listening socket and the new one tells whether another waits and whether this
    // one's request is already in, which is then answered at once.
    for (bool pending = listening && readable[0]; pending && connections.size() < kMaxConnections;) {
      platform::Socket client = platform::acceptClient(listenSocket);
      if (client == platform::kInvalidSocket) break;
      platform::setSendTimeout(client, kSendTimeoutMs);
      connections.push_back(Connection{client, {}, now});
      fresh[0] = listenSocket;
      fresh[1] = client;
      if (!platform::waitReadable(fresh, freshReadable, 0)) break;
      if (freshReadable[1] && readConnection(connections.back())) {
        platform::closeSocket(client);
        connections.pop_back();
      }
      pending = freshReadable[0];
    }
    connectionCount.store(connections.size());
  }
  for (Connection& c : connections) platform::closeSocket(c.socket);
  connectionCount.store(0);
}

bool BridgeListener::readConnection(Connection& connection) {
  char chunk[4096];
  int n = platform::receiveSome(connection.socket, chunk, sizeof chunk);
  if (n <= 0) return true;
  connection.buffer.append(chunk, static_cast<size_t>(n));
  if (connection.buffer.size() > kMaxBufferBytes) return true;
  Answer answer;
  try {
    HttpRequest request;
    ParseResult parsed = parseRequest(connection.buffer, request);
    if (parsed == ParseResult::incomplete) return false;
    answer = parsed == ParseResult::malformed ? Answer(makeResponse(400, "text/plain", "bad request"))
                                              : routeRequest(server, request);
  } catch (...) {
    answer = makeResponse(503, "text/plain", "error");
  }
  sendAnswer(connection, answer);
  return true;
}

void BridgeListener::sendAnswer(const Connection& connection, const Answer& answer) {
  std::string_view text = answer.text();
  int64_t deadline = connection.acceptedAt + kMaxConnectionAgeNs;
  if (text.size() < kKeptAnswerBytes) {
    sendAll(connection.socket, text, deadline, clock);
    return;
  }
  if (!keptHeld || !answer.sameAs(keptAnswer)) {
    keptHeld = keptBytes.hold(text);
    // Kept only while held: where nothing can be held, no answer outlives its sends.
    keptAnswer = keptHeld ? answer : Answer();
  }
  sendAll(connection.socket, text, deadline, clock, keptHeld ? &keptBytes : nullptr);
}

}  // namespace tavrin
