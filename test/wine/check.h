// A few lines of checking for the programs that run under Wine: each failed check is
// printed and makes the program exit non-zero.
#pragma once
#include <cstdio>

namespace wine_check {
inline int& failures() {
  static int n = 0;
  return n;
}
}  // namespace wine_check

#define CHECK(cond, ...)                                               \
  do {                                                                 \
    if (!(cond)) {                                                     \
      ++wine_check::failures();                                        \
      std::printf("FAILED %s:%d: %s: ", __FILE__, __LINE__, #cond);    \
      std::printf(__VA_ARGS__);                                        \
      std::printf("\n");                                               \
    }                                                                  \
  } while (0)

#define CHECK_DONE() (std::printf(wine_check::failures() ? "%d check(s) failed\n" : "ok\n", wine_check::failures()), \
                      wine_check::failures() ? 1 : 0)
