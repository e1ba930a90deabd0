// The worker's routes against EuroScope's drain and refresh, at the same time (run under TSan).
#include <atomic>
#include <set>
#include <thread>

#include "Commands.h"
#include "SimFixture.h"
#include "Snapshot.h"

using namespace tavrin;
using datatest::flight;

namespace {

class Threads : public datatest::SimTest {};

TEST_F(Threads, WorkerAndEuroScopeThreadShareOnlyThroughTheLock) {
  addFlight(flight("ACA123", "CYWG", "CYYZ"));
  std::atomic<bool> done{false};
  std::vector<int> ids;
  int full = 0;
  std::thread worker([&] {
    for (int i = 0; i < 3000; ++i) {
      std::string r = server.acceptCommand("ACA123\nheading\n" + std::to_string(i % 361));
      if (jsontest::statusOf(r) == 200) ids.push_back(std::stoi(jsontest::parse(jsontest::bodyOf(r))["id"].numText));
      else ++full;
      std::string s = server.answerState(i % 7 ? "apt=CYWG" : "apt=CYXE");
      if (jsontest::statusOf(s) != 200) ADD_FAILURE() << s;
      jsontest::parse(jsontest::bodyOf(s));  // every answer is a whole document
    }
    done = true;
  });
  while (!done) {
    drainCommands(*plugIn, server, false);
    refreshSnapshot(*plugIn, server, false);
  }
  worker.join();
  drainCommands(*plugIn, server, false);
  EXPECT_EQ(static_cast<int>(ids.size()) + full, 3000);
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<int>(i) + 1);
  EXPECT_LE(server.results.size(), 20u);
  EXPECT_EQ(server.results.back().id, static_cast<int>(ids.size()));
}

}  // namespace
