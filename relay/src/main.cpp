// The relay: the live board server.
//   tavrin-relay [--settings FILE] [--data DIR] [--port N] [--update-dir DIR]
//   tavrin-relay pass ID DAYS [--settings FILE]   prints a sign-in pass for ID
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "Access.h"
#include "Config.h"
#include "Relay.h"
#include "Server.h"
#include "Store.h"

#ifndef TAVRIN_SOURCE_DIR
#define TAVRIN_SOURCE_DIR "."
#endif

namespace {

// Wall-clock time, since pass expiry must mean the same in another process, which a steady clock
// would not give.
int64_t wallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

[[noreturn]] void fail(const std::string &what) {
  std::fprintf(stderr, "relay: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char **argv) {
  std::map<std::string, std::string> opts;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--settings" || a == "--data" || a == "--port" || a == "--update-dir") {
      if (i + 1 >= argc) fail(a + " needs a value");
      // The dashes are dropped, so "--port" is stored as "port"; when an option is repeated the
      // last value wins.
      opts[a.substr(2)] = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      fail("unknown argument " + a);
    } else {
      words.push_back(a);
    }
  }
  std::string root = TAVRIN_SOURCE_DIR;
  // The command line comes before TAVRIN_SETTINGS, and that before the development file under the
  // source directory.
  std::string settings = opts.count("settings") ? opts["settings"]
                         : std::getenv("TAVRIN_SETTINGS") ? std::getenv("TAVRIN_SETTINGS")
                                                          : root + "/build/dev-settings.json";
  relay::Config config;
  try {
    config = relay::loadConfig(settings);
  } catch (const std::exception &e) {
    fail(e.what());
  }

  // Any plain word selects the pass command, which prints and returns before the store is opened
  // or a port is bound.
  if (!words.empty()) {
    if (words.size() != 3 || words[0] != "pass") fail("unknown command; use: pass ID DAYS");
    if (config.passSecret.size() < 32) fail("RELAY_PASS_SECRET is not set in " + settings);
    char *end = nullptr;
    double days = std::strtod(words[2].c_str(), &end);
    if (*end || days <= 0) fail("DAYS must be a positive number");
    // Expiry is in seconds, so wallMs is divided by 1000; 1.5 days adds 129600.
    auto pass = relay::makePass(words[1], wallMs() / 1000 + static_cast<int64_t>(days * 86400), config.passSecret);
    // The new pass is read back at once, so an ID that passHolder would not accept is refused here
    // rather than at sign-in.
    if (relay::passHolder(pass, config.passSecret, wallMs() / 1000).empty()) fail("ID must be 1 to 32 of A-Z a-z 0-9 _ -");
    std::printf("%s\n", pass.c_str());
    return 0;
  }

  if (opts.count("port")) {
    char *end = nullptr;
    long p = std::strtol(opts["port"].c_str(), &end, 10);
    // strtol leaves `end` at the terminator for an empty string too, so emptiness needs its own
    // test. Trailing text, as in "80x", is caught by `*end`.
    if (*end || opts["port"].empty() || p < 0 || p > 65535) fail("not a port: " + opts["port"]);
    config.port = static_cast<int>(p);
  }
  if (opts.count("update-dir")) config.updateDir = opts["update-dir"];
  std::string data = opts.count("data") ? opts["data"] : root + "/build/relay-data";

  // Signals are taken by one thread; every other thread starts with them blocked.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  // A new thread inherits the mask of its creator, so this must come before the first thread is
  // started. Otherwise a signal could reach a thread that has it unblocked and end the process
  // without the orderly stop below.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // Writing to a connection the other end has closed then fails with an error instead of killing
  // the process.
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<relay::Store> store;
  try {
    store = std::make_unique<relay::Store>(data, config.syncFull);
  } catch (const std::exception &e) {
    fail(std::string("cannot open the store in ") + data + ": " + e.what());
  }
  if (!store->notice.empty()) std::fprintf(stderr, "relay: %s\n", store->notice.c_str());
  relay::Relay rooms(config, *store);
  rooms.load();
  rooms.prune(wallMs());
  // Started only after load and prune. The callback holds `rooms` by reference and runs on the
  // writer thread.
  store->start([&rooms](const std::vector<relay::Write> &w) { rooms.committed(w); });

  relay::Server server(config, rooms);
  int port = server.bind(config.listen, config.port);
  if (port < 0) fail("cannot listen on " + config.listen + ":" + std::to_string(config.port));

  std::thread([&] {
    int sig = 0;
    sigwait(&stops, &sig);
    // Stop taking changes, commit what is queued, close the store, and end at once: idle
    // connections are not waited for.
    rooms.stopWrites();
    store->close();
    std::printf("relay: stopped\n");
    // _Exit does not flush stdio, so without this the message could be lost when stdout is a pipe
    // or file.
    std::fflush(stdout);
    // Skips destructors, which would otherwise destroy objects that detached threads may still be
    // using.
    std::_Exit(0);
  }).detach();
  std::thread([&] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::minutes(10));
      // The first prune already ran at startup, so this loop sleeps before it prunes.
      rooms.prune(wallMs());
    }
  }).detach();

  // `port` is what bind returned, which need not be the configured number.
  std::printf("relay: listening on http://%s:%d (store %s, %zu rooms)\n", config.listen.c_str(), port,
              (std::filesystem::path(data) / "relay.sqlite").c_str(), rooms.rooms());
  std::fflush(stdout);
  server.serve();
  return 0;
}
