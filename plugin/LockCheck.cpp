#include "LockCheck.h"

#include <atomic>

namespace tavrin {

namespace {
thread_local int heldCount = 0;
std::atomic<int> violations{0};
std::atomic<const char*> lastViolation{""};
}  // namespace

void BridgeLock::lock() {
  mutex.lock();
  ++heldCount;
}

void BridgeLock::unlock() {
  --heldCount;
  mutex.unlock();
}

bool BridgeLock::try_lock() {
  if (!mutex.try_lock()) return false;
  ++heldCount;
  return true;
}

bool lockHeldHere() { return heldCount > 0; }

void checkUnlocked(const char* what) {
  if (heldCount == 0) return;
  lastViolation.store(what);
  violations.fetch_add(1);
}

int lockViolations() { return violations.load(); }
const char* lastLockViolation() { return lastViolation.load(); }
void resetLockViolations() {
  violations.store(0);
  lastViolation.store("");
}

}  // namespace tavrin
