// GET /state through the real listener on loopback, answering a 300-flight snapshot: each
// iteration is one whole client exchange (connect, request, read the answer to the close).
// Run with 1 client for latency, and with several at once for throughput.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "BridgeListener.h"
#include "HttpClient.h"
#include "Snapshot.h"

using namespace tavrin;

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

StateSnapshot busyAirport(int flights) {
  StateSnapshot s;
  s.apt = "CYWG";
  s.me = "CYWG_TWR";
  s.connection = 1;
  for (int i = 0; i < flights; ++i) {
    FlightRecord f;
    f.cs = "ACA" + std::to_string(100 + i);
    f.origin = i % 2 ? "CYWG" : "CYYZ";
    f.dest = i % 2 ? "CYYC" : "CYWG";
    f.rules = "I";
    f.type = "B38M";
    f.wtc = 'M';
    f.route = "KARIS3 KARIS DCT YQT J538 SSM DCT YYZ";
    f.remarks = "/V/ PBN/A1B1C1D1S1S2 DOF/261218 REG/CFABC";
    f.squawk = "4702";
    f.pos = true;
    f.lat = 49.9 + i * 0.001;
    f.lon = -97.2;
    f.alt = 3000 + i;
    f.gs = 250;
    s.flights.push_back(f);
  }
  return s;
}

struct Bridge {
  BridgeServer server;
  BridgeListener listener{server};
  std::string request;
  size_t answerBytes = 0;
  Bridge() {
    server.token = kToken;
    server.port = 0;
    std::string reason;
    listener.start(reason);
    Answer answer = writeSnapshotAnswer(busyAirport(300), 1, {});
    {
      std::lock_guard<BridgeLock> hold(server.lock);
      server.snapshotAnswer = answer;
      server.snapshotApt = "CYWG";
    }
    request = "GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
              "\r\nX-Bridge-Token: " + kToken + "\r\n\r\n";
    answerBytes = testhttp::exchange(server.port, request).size();
  }
};

Bridge& bridge() {
  static Bridge b;
  return b;
}

void BM_StateOverLoopback(benchmark::State& state) {
  Bridge& b = bridge();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = testhttp::exchange(b.server.port, b.request);
    if (answer.size() != b.answerBytes) state.SkipWithError("short or wrong answer");
    bytes += answer.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["answer_bytes"] = benchmark::Counter(static_cast<double>(b.answerBytes), benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_StateOverLoopback)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
