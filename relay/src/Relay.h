// The rooms: per value name the change made latest, the room's revision and epoch, and the
// boards seen lately. Replies only ever show what the store has committed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "Config.h"
#include "Store.h"
#include "SyncRequest.h"

namespace relay {

struct Answer {
  int status = 200;
  std::string body;  // JSON when 200, else the reason as text
};

class Relay {
 public:
  Relay(const Config &config, Store &store);
  // Takes the rooms from the store; call before the store's writer starts.
  void load();
  // Runs on the store's writer after a commit.
  void committed(const std::vector<Write> &writes);
  // Works the request out. When it has changes to keep, they go to the store and nothing is
  // returned: `saved` runs on the store's writer once they are committed (true) or not, and
  // the answer is then answerSaved's. Otherwise the answer is returned at once.
  std::optional<Answer> sync(const SyncRequest &req, int64_t nowMs, std::function<void(bool)> saved);
  Answer answerSaved(const SyncRequest &req, int64_t nowMs, bool ok);
  // Forgets rooms nobody has used for the configured time.
  void prune(int64_t nowMs);
  // New changes are refused from now on (the relay is stopping).
  void stopWrites();

  size_t rooms();
  size_t storedBytes();

 private:
  struct Value {
    std::string v;
    int64_t at = 0, rev = 0;
  };
  struct Peer {
    std::string who;
    int64_t first = 0, last = 0;
  };
  struct Room {
    std::string epoch;
    int64_t rev = 0, durable = 0, used = 0, usedSaved = 0;
    size_t bytes = 0;
    std::unordered_map<std::string, Value> values;
    std::map<int64_t, const std::string *> byRev;  // each value's name under its revision
    std::unordered_map<std::string, Peer> peers;
  };

  std::string reply(Room &room, const SyncRequest &req, int64_t nowMs);
  void dropRoom(std::unordered_map<std::string, Room>::iterator it);

  const Config &config_;
  Store &store_;
  std::mutex mutex_;
  std::unordered_map<std::string, Room> rooms_;
  size_t bytes_ = 0;
  bool stopping_ = false;
};

std::string newEpoch();

}  // namespace relay
