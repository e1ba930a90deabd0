/*
 * Refills a client's bucket for the time since its last call, then takes one token or refuses, all
 * under one lock.
 */
#include "RateLimit.h"

#include <algorithm>

namespace relay {

bool RateLimit::take(const std::string &client, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Full buckets hold nothing worth keeping: dropped when the table grows large.
  if (buckets_.size() > 100000) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      double filled = it->second.tokens + rate_ * std::chrono::duration<double>(now - it->second.last).count();
      it = filled >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(client, Bucket{burst_, now});
  auto &b = it->second;
  if (!fresh) {
    // Never filled past the burst: at rate 20, half a second brings 10 tokens, and a long pause no
    // more than burst_.
    b.tokens = std::min(burst_, b.tokens + rate_ * std::chrono::duration<double>(now - b.last).count());
    b.last = now;
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

}  // namespace relay
