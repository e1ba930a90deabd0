// Times the updater's checks of a download under Windows or Wine: the statement parsed, the
// publisher's signature verified and the download's digest compared, as runUpdate does them.
// Usage: update_verify_bench SETUP STATEMENT [RUNS]; prints milliseconds, fails when a check does.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Updater.h"
#include "tavrin/update.h"

namespace {

// A file that cannot be opened reads as empty, so it shows up as a failed check instead of a read
// error.
std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ticks over ticks per second, times 1000: 50,000 ticks at 10,000,000 per second are 5 ms.
double ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
  return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

// Sorts its own copy and rounds the rank down, without interpolation. With 20 values, 0.5 gives
// index 9 (9.5 cut), 0.95 gives 18 and 1.0 gives 19. The list must not be empty.
double at(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: update_verify_bench SETUP STATEMENT [RUNS]\n");
    return 2;
  }
  const std::string setup = readAll(argv[1]), body = readAll(argv[2]);
  // At least one run, even for 0 or text that is no number, so the lists read by at() have a
  // value.
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
  LARGE_INTEGER f, t0, t1, t2;
  QueryPerformanceFrequency(&f);
  std::vector<double> signature, digest, whole;
  for (int i = 0; i < runs; i++) {
    QueryPerformanceCounter(&t0);
    auto statement = tavrin::parseUpdateStatement(body);
    // A statement that does not parse counts as a signature failure, and its parsing time belongs
    // to the signature figure.
    bool signedOk = statement &&
                    desktop::verifyPublisher(tavrin::updateSignedText(statement->release, statement->digest), statement->signature);
    QueryPerformanceCounter(&t1);
    // Skipped when the signature fails; the first failed run ends the program with 1.
    bool digestOk = signedOk && desktop::digestMatches(setup, statement->digest);
    QueryPerformanceCounter(&t2);
    if (!signedOk || !digestOk) {
      std::fprintf(stderr, "the %s check failed\n", signedOk ? "digest" : "signature");
      return 1;
    }
    signature.push_back(ms(t0, t1, f));
    digest.push_back(ms(t1, t2, f));
    whole.push_back(ms(t0, t2, f));
  }
  std::printf("setup %zu bytes, %d runs (ms): signature median %.2f; digest median %.2f; "
              "both median %.2f, p95 %.2f, max %.2f\n",
              setup.size(), runs, at(signature, 0.5), at(digest, 0.5), at(whole, 0.5), at(whole, 0.95), at(whole, 1.0));
  return 0;
}
