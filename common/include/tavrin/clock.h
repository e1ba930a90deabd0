#pragma once
#include <chrono>
#include <cstdint>

namespace tavrin {

// Steady-clock nanoseconds.
inline int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tavrin
