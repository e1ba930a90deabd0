// The relay's store on disk: SQLite in WAL mode under DIR/relay.sqlite. Changes are handed
// to one writer thread, which commits everything waiting in one transaction (group commit)
// and only then reports each batch done, so an answered change is on disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace relay {

struct Write {
  enum Kind { Room, Value, Drop, Used } kind;
  std::string room, k, v, epoch;
  int64_t at = 0, rev = 0, used = 0;
};

struct StoredValue {
  std::string v;
  int64_t at = 0, rev = 0;
};

struct StoredRoom {
  std::string epoch;
  int64_t used = 0;
  std::unordered_map<std::string, StoredValue> values;
};

class Store {
 public:
  using Clock = std::chrono::steady_clock;
  // Opens the store in `dir`; a file that is not a readable store is renamed aside and a
  // new one begun (`notice` then says so).
  explicit Store(const std::string &dir, bool syncFull = true);
  ~Store();
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  std::unordered_map<std::string, StoredRoom> load();
  // Starts the writer; `committed` runs on it after each commit with the writes committed.
  void start(std::function<void(const std::vector<Write> &)> committed);
  // Queues writes; the future is true once they are committed, false if they never will be.
  std::future<bool> enqueue(std::vector<Write> writes);
  // The same, telling `done` instead: on the writer after the commit, or at once when the
  // store is stopping.
  void enqueue(std::vector<Write> writes, std::function<void(bool)> done);
  // How long the oldest write not yet committed has waited.
  std::chrono::milliseconds backlog(Clock::time_point now);
  // Commits what is queued, stops the writer and closes the file.
  void close();

  std::string notice;

 private:
  struct Batch {
    std::vector<Write> writes;
    std::function<void(bool)> done;
    Clock::time_point queued;
  };
  void open(const std::string &path);
  bool syncFull_;
  void exec(const char *sql);
  void run();
  bool commit(std::deque<Batch> &batches);

  sqlite3 *db_ = nullptr;
  sqlite3_stmt *putValue_ = nullptr, *putRoom_ = nullptr, *dropValues_ = nullptr, *dropRoom_ = nullptr,
               *touchRoom_ = nullptr;
  std::function<void(const std::vector<Write> &)> committed_;
  std::mutex mutex_;
  std::condition_variable wake_, wakeCheckpoint_;
  std::deque<Batch> queue_;
  Clock::time_point busySince_{};
  bool busy_ = false, stopping_ = false;
  int pauseMs_ = 0;
  std::thread writer_, checkpointer_;
  sqlite3 *checkpointDb_ = nullptr;
  std::string path_;
};

}  // namespace relay
