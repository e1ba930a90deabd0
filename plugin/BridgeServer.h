// What the HTTP worker and EuroScope's thread share, under one lock.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "Http.h"
#include "LockCheck.h"

namespace tavrin {

// One change to one flight, queued by the worker and applied on EuroScope's thread.
struct BoardCommand {
  int32_t id = 0;
  std::string cs;
  std::string field;
  std::string value;
};

// The outcome of one command, reported in later snapshots.
struct CommandResult {
  int32_t id = 0;
  bool ok = false;
  std::string cs;
  std::string field;
  std::string msg;
};

struct BridgeServer {
  static constexpr int kPort = 17852;
  static constexpr size_t kMaxQueuedCommands = 200;
  static constexpr size_t kMaxResults = 20;

  std::string token;  // written before the worker starts, read-only after
  int32_t port = kPort;
  std::function<bool(std::string&)> boardLoader;

  BridgeLock lock;  // guards every member below; never held across a host, file or socket call
  std::string requestedApt;
  Answer snapshotAnswer;  // the whole answer to GET /state for snapshotApt, shared by every send
  std::string snapshotApt;
  int64_t lastStateRequest = 0;  // steady clock, nanoseconds
  bool stateWanted = false;
  std::deque<BoardCommand> commandQueue;
  std::deque<CommandResult> results;
  int32_t lastCommandId = 0;
  int32_t lastStamp = 0;

  // Routes of the worker thread; each takes the lock itself.
  Answer answerState(std::string_view query);
  std::string acceptCommand(std::string_view body);
};

}  // namespace tavrin
