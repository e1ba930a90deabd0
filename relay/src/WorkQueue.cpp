/*
 * Runs connections on a pool that grows with demand and passes those that waited too long to
 * separate threads. enqueue puts a task in `tasks_`, where work() takes it, unless watch() moves
 * it to `late_` for shed() first. One mutex guards both queues, the counters and the stop flag,
 * and is released while a task runs.
 */
#include "WorkQueue.h"

#include <thread>

namespace relay {
namespace {

thread_local bool tShedding = false;
constexpr size_t kSpareThreads = 8;
constexpr size_t kShedThreads = 2;

}  // namespace

WorkQueue::WorkQueue(size_t maxThreads, std::chrono::milliseconds shedAfter)
    : maxThreads_(maxThreads), shedAfter_(shedAfter) {
  // The detached threads keep using `this`, so the queue must outlive them.
  std::thread([this] { watch(); }).detach();
  for (size_t i = 0; i < kShedThreads; ++i) std::thread([this] { shed(); }).detach();
}

bool WorkQueue::shedding() { return tShedding; }

void WorkQueue::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  tasks_.push_back({std::move(fn), Clock::now()});
  // Every waiting connection needs a thread of its own: a connection holds one for its life.
  if (tasks_.size() > idle_ && threads_ < maxThreads_) {
    // A new thread counts as idle before it runs, so a burst does not start too many: with two
    // idle, only the third waiting task adds one.
    ++threads_, ++idle_;
    std::thread([this] { work(); }).detach();
  }
  wake_.notify_one();
}

void WorkQueue::shutdown() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  wakeShed_.notify_all();
}

void WorkQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    bool got = wake_.wait_for(lock, std::chrono::seconds(30), [&] { return stopping_ || !tasks_.empty(); });
    if (stopping_) break;
    if (!got) {
      // After 30 seconds without work a thread ends, unless only eight or fewer are left.
      if (threads_ > kSpareThreads) break;
      continue;
    }
    Task t = std::move(tasks_.front());
    tasks_.pop_front();
    --idle_;
    // watch() looks only about every 50 ms, so a task may already be late when taken here.
    bool late = Clock::now() - t.queued > shedAfter_;
    lock.unlock();
    tShedding = late;
    t.fn();
    tShedding = false;
    lock.lock();
    ++idle_;
  }
  --threads_, --idle_;
}

void WorkQueue::shed() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wakeShed_.wait(lock, [&] { return stopping_ || !late_.empty(); });
    if (stopping_) return;
    Task t = std::move(late_.front());
    late_.pop_front();
    lock.unlock();
    tShedding = true;
    t.fn();
    lock.lock();
  }
}

void WorkQueue::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lock.lock();
    auto now = Clock::now();
    bool moved = false;
    // Tasks are queued in order of time, so the first one still in time ends the search.
    while (!tasks_.empty() && now - tasks_.front().queued > shedAfter_) {
      late_.push_back(std::move(tasks_.front()));
      tasks_.pop_front();
      moved = true;
    }
    if (moved) wakeShed_.notify_all();
  }
}

}  // namespace relay
