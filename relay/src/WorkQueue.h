// The HTTP server's connections as tasks: threads are added as connections need them, up to
// a maximum. A connection that has waited longer than the shedding time is answered 429 at
// once by a shedding thread, so no board waits past its time limit for nothing; the queue
// empties and shedding stops by itself when the load falls.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace relay {

class WorkQueue : public httplib::TaskQueue {
 public:
  using Clock = std::chrono::steady_clock;
  WorkQueue(size_t maxThreads, std::chrono::milliseconds shedAfter);
  void enqueue(std::function<void()> fn) override;
  // Threads are left to the process's end: a stop must not wait for idle connections.
  void shutdown() override;
  // True on a thread that is answering a connection that waited too long.
  static bool shedding();

 private:
  struct Task {
    std::function<void()> fn;
    Clock::time_point queued;
  };
  void work();
  void shed();
  void watch();

  size_t maxThreads_;
  std::chrono::milliseconds shedAfter_;
  std::mutex mutex_;
  std::condition_variable wake_, wakeShed_;
  std::deque<Task> tasks_, late_;
  size_t threads_ = 0, idle_ = 0;
  bool stopping_ = false;
};

// What the HTTP server owns and deletes: a handle on the one long-lived queue.
class WorkQueueHandle : public httplib::TaskQueue {
 public:
  explicit WorkQueueHandle(WorkQueue &queue) : queue_(queue) {}
  void enqueue(std::function<void()> fn) override { queue_.enqueue(std::move(fn)); }
  void shutdown() override { queue_.shutdown(); }

 private:
  WorkQueue &queue_;
};

}  // namespace relay
