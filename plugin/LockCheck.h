// The one lock of the bridge server, and a check that it is never held across a host,
// file, shell or socket call.
#pragma once
#include <mutex>

namespace tavrin {

// A plain exclusive mutex that also knows whether the calling thread holds it.
class BridgeLock {
 public:
  void lock();
  void unlock();
  bool try_lock();

 private:
  std::mutex mutex;
};

// True when the calling thread holds a BridgeLock.
bool lockHeldHere();
// Called before every host, file, shell and socket call: records the call when the calling
// thread holds the lock.
void checkUnlocked(const char* what);
// How many such calls were recorded since start (or the last reset), and the latest one.
int lockViolations();
const char* lastLockViolation();
void resetLockViolations();

}  // namespace tavrin
