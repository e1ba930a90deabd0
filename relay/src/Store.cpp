/*
 * Holds rooms and their values in an SQLite file, written behind a queue. The constructor opens
 * the file, load() reads it back, and start() launches a writer thread and a checkpoint thread.
 * load() belongs before start(), because both it and the writer use db_, which is opened without
 * SQLite's own locking. After that, enqueue() puts batches in the queue, the writer commits all
 * that wait as one transaction, then reports to committed_ and to each batch's callback. mutex_
 * guards the queue and the stopping and busy flags; close() drains the queue before the
 * connections go.
 */
#include "Store.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace relay {
namespace {

// WITHOUT ROWID stores rows in primary key order, so a room's values lie together and deleting by
// room walks one key range.
const char *kSchema =
    "CREATE TABLE IF NOT EXISTS rooms(name TEXT PRIMARY KEY, epoch TEXT NOT NULL, used INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS vals(room TEXT NOT NULL, k TEXT NOT NULL, v TEXT NOT NULL, at INTEGER NOT NULL,"
    " rev INTEGER NOT NULL, PRIMARY KEY(room, k)) WITHOUT ROWID;";

// Marks database errors: the constructor and commit() recover from this type alone, and other
// exceptions pass through them.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// SQLITE_STATIC means SQLite keeps the pointer without copying, so the string must live unchanged
// until the statement has been stepped and its bindings cleared.
void bindText(sqlite3_stmt *s, int i, const std::string &t) {
  sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
}

// NULL becomes an empty string. The length comes from SQLite, so text with zero bytes inside is
// kept whole.
std::string column(sqlite3_stmt *s, int i) {
  auto p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

}  // namespace

Store::Store(const std::string &dir, bool syncFull) : syncFull_(syncFull) {
  if (const char *pause = std::getenv("TAVRIN_RELAY_COMMIT_PAUSE_MS")) pauseMs_ = std::atoi(pause);
  std::filesystem::create_directories(dir);
  auto path = (std::filesystem::path(dir) / "relay.sqlite").string();
  path_ = path;
  try {
    open(path);
  } catch (const Failure &e) {
    // A failed open can still leave a handle, which has to be closed before the file is moved and
    // opened anew.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    // A store that cannot be read is kept aside, never overwritten.
    auto aside = path + ".unreadable-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) throw std::runtime_error("cannot set the unreadable store " + path + " aside: " + ec.message());
    // The log and its index belong to the old file and must not be met by the new one. Either may
    // be absent, so errors here are ignored.
    for (const char *suffix : {"-wal", "-shm"}) std::filesystem::rename(path + suffix, aside + suffix, ec);
    notice = "the store was unreadable (" + std::string(e.what()) + "); kept as " + aside + ", starting empty";
    // A second failure is not caught: construction fails.
    open(path);
  }
}

Store::~Store() { close(); }

void Store::exec(const char *sql) {
  char *err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string what = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw Failure(what);
  }
}

void Store::open(const std::string &path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    throw Failure(db_ ? sqlite3_errmsg(db_) : "cannot open");
  sqlite3_busy_timeout(db_, 2000);
  exec("PRAGMA journal_mode=WAL");
  // FULL: every commit reaches the disk before its changes are answered. NORMAL: it reaches
  // the system, which outlives the relay (kill -9), not a power cut.
  exec(syncFull_ ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  exec(kSchema);
  // Checkpoints run on their own connection (checkpoint()), never inside a commit.
  exec("PRAGMA wal_autocheckpoint=0");
  sqlite3_stmt *check = nullptr;
  // A sound file gives the single row "ok"; otherwise the first row describes a problem, and that
  // text ends up in the notice.
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) throw Failure(sqlite3_errmsg(db_));
  std::string result = sqlite3_step(check) == SQLITE_ROW ? column(check, 0) : sqlite3_errmsg(db_);
  sqlite3_finalize(check);
  if (result != "ok") throw Failure(result);
  auto prepare = [&](const char *sql, sqlite3_stmt **out) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) != SQLITE_OK)
      throw Failure(sqlite3_errmsg(db_));
  };
  prepare("INSERT INTO vals VALUES(?1,?2,?3,?4,?5) ON CONFLICT(room,k) DO UPDATE SET v=excluded.v, at=excluded.at, rev=excluded.rev", &putValue_);
  prepare("INSERT INTO rooms VALUES(?1,?2,?3) ON CONFLICT(name) DO UPDATE SET epoch=excluded.epoch, used=excluded.used", &putRoom_);
  prepare("DELETE FROM vals WHERE room=?1", &dropValues_);
  prepare("DELETE FROM rooms WHERE name=?1", &dropRoom_);
  // Changes nothing when the room has no row, so a late touch cannot bring back a dropped room.
  prepare("UPDATE rooms SET used=?2 WHERE name=?1", &touchRoom_);
}

std::unordered_map<std::string, StoredRoom> Store::load() {
  std::unordered_map<std::string, StoredRoom> rooms;
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(db_, "SELECT name, epoch, used FROM rooms", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    auto &r = rooms[column(s, 0)];
    r.epoch = column(s, 1);
    r.used = sqlite3_column_int64(s, 2);
  }
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db_, "SELECT room, k, v, at, rev FROM vals", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    auto it = rooms.find(column(s, 0));
    // Rooms are read first; a value whose room has no row is skipped.
    if (it == rooms.end()) continue;
    it->second.values[column(s, 1)] = {column(s, 2), sqlite3_column_int64(s, 3), sqlite3_column_int64(s, 4)};
  }
  sqlite3_finalize(s);
  return rooms;
}

void Store::start(std::function<void(const std::vector<Write> &)> committed) {
  committed_ = std::move(committed);
  writer_ = std::thread([this] { run(); });
  // Without this second connection the store still commits; just the periodic checkpoints are left
  // out.
  if (sqlite3_open_v2(path_.c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(checkpointDb_);
    checkpointDb_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(checkpointDb_, 100);
  checkpointer_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      wakeCheckpoint_.wait_for(lock, std::chrono::seconds(1));
      if (stopping_) break;
      // Released during the checkpoint so that enqueue() and the writer do not wait on disk work.
      lock.unlock();
      // Passive: copies what it can into the database file without holding up the writer.
      sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
  });
}

std::future<bool> Store::enqueue(std::vector<Write> writes) {
  // std::function needs a copyable callable and a promise can only be moved, so it is shared.
  auto promise = std::make_shared<std::promise<bool>>();
  auto done = promise->get_future();
  enqueue(std::move(writes), [promise](bool ok) { promise->set_value(ok); });
  return done;
}

void Store::enqueue(std::vector<Write> writes, std::function<void(bool)> done) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_ && writer_.joinable()) {
      queue_.push_back({std::move(writes), std::move(done), Clock::now()});
      // Clearing it marks the batch as accepted. If it is still set below, the store is not
      // running and the caller hears false at once, on its own thread and outside the lock.
      done = nullptr;
    }
  }
  if (done) return done(false);
  wake_.notify_one();
}

// Age of the oldest write not yet settled, zero when idle. With a commit holding a batch queued at
// 100 ms and another queued at 300 ms, a call at 350 ms gives 250 ms.
std::chrono::milliseconds Store::backlog(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto oldest = busy_ ? busySince_ : now;
  if (!queue_.empty() && queue_.front().queued < oldest) oldest = queue_.front().queued;
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - oldest);
}

// All batches share one transaction, so they succeed or fail together.
bool Store::commit(std::deque<Batch> &batches) {
  auto step = [&](sqlite3_stmt *s) {
    int rc = sqlite3_step(s);
    // Reset and cleared even after an error, so the statement can be used again and keeps no
    // pointers into the batch.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) throw Failure(sqlite3_errmsg(db_));
  };
  try {
    // Takes the write lock up front, so waiting for another writer happens here and not halfway
    // through the batches.
    exec("BEGIN IMMEDIATE");
    for (auto &b : batches)
      for (auto &w : b.writes) {
        switch (w.kind) {
          case Write::Value:
            bindText(putValue_, 1, w.room), bindText(putValue_, 2, w.k), bindText(putValue_, 3, w.v);
            sqlite3_bind_int64(putValue_, 4, w.at), sqlite3_bind_int64(putValue_, 5, w.rev);
            step(putValue_);
            break;
          case Write::Room:
            bindText(putRoom_, 1, w.room), bindText(putRoom_, 2, w.epoch), sqlite3_bind_int64(putRoom_, 3, w.used);
            step(putRoom_);
            break;
          case Write::Used:
            bindText(touchRoom_, 1, w.room), sqlite3_bind_int64(touchRoom_, 2, w.used);
            step(touchRoom_);
            break;
          case Write::Drop:
            // Both deletes are in the same transaction, so no values outlive their room on disk.
            bindText(dropValues_, 1, w.room), step(dropValues_);
            bindText(dropRoom_, 1, w.room), step(dropRoom_);
            break;
        }
      }
    exec("COMMIT");
    return true;
  } catch (const Failure &e) {
    std::fprintf(stderr, "relay: the store could not commit: %s\n", e.what());
    // Its result is ignored: if BEGIN itself failed, there is nothing to roll back.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
}

void Store::run() {
  for (;;) {
    std::deque<Batch> batches;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // The wait ended with an empty queue, so the store is stopping. Batches still queued at that
      // point are committed first.
      if (queue_.empty()) return;
      // Takes everything at once: three batches that arrive during one commit share the next.
      batches.swap(queue_);
      busy_ = true;
      // Counts from when the oldest batch was queued, not from when its commit began, so backlog()
      // includes the wait.
      busySince_ = batches.front().queued;
    }
    // Stands for a slow disk in tests, so that changes wait in memory while a commit runs.
    if (pauseMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
    bool ok = commit(batches);
    if (ok && committed_) {
      std::vector<Write> all;
      for (auto &b : batches)
        for (auto &w : b.writes) all.push_back(std::move(w));
      // Runs before the callbacks, so the owner knows of the committed writes before any requester
      // is told. The writes were moved out, leaving the batches with just their callbacks.
      committed_(all);
    }
    for (auto &b : batches)
      if (b.done) b.done(ok);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    if (!ok) {
      // Memory now holds changes the disk does not: start again from the disk.
      std::fprintf(stderr, "relay: stopping so that it restarts from its store\n");
      std::fflush(stderr);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // Ends the process without destructors; close() would have this thread join itself.
      std::_Exit(70);
    }
  }
}

// Can be called twice: joined threads are skipped and closed handles are null.
void Store::close() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a thread about to wait cannot miss the notification.
    stopping_ = true;
  }
  wake_.notify_all();
  wakeCheckpoint_.notify_all();
  // Both threads must have ended before the statements and connections they use are released.
  if (writer_.joinable()) writer_.join();
  if (checkpointer_.joinable()) checkpointer_.join();
  if (checkpointDb_) sqlite3_close_v2(checkpointDb_);
  checkpointDb_ = nullptr;
  for (auto *s : {putValue_, putRoom_, dropValues_, dropRoom_, touchRoom_}) sqlite3_finalize(s);
  putValue_ = putRoom_ = dropValues_ = dropRoom_ = touchRoom_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

}  // namespace relay
