// tavrin-sim: the EuroScope simulator program. Loads a plug-in, runs a scenario, calls the
// plug-in's timer once a second, serves the control interface and reads console lines.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ControlServer.h"
#include "Platform.h"
#include "tavrin/sim/Host.h"
#include "tavrin/sim/Json.h"

namespace {

// The signal handler only sets this flag; the main loop sees it and does the real shutdown.
std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested = true; }

// Guards consoleLines, which the reader thread fills and the main loop empties.
std::mutex consoleLock;
std::vector<std::string> consoleLines;
std::atomic<bool> consoleClosed{false};

void readConsole() {
  std::string line;
  while (std::getline(std::cin, line)) {
    // Taken after getline has returned, so the main loop never waits for someone to type.
    std::lock_guard<std::mutex> hold(consoleLock);
    consoleLines.push_back(line);
  }
  consoleClosed = true;
}

void say(const std::string& s) {
  std::printf("%s\n", s.c_str());
  // Output to a pipe or file is buffered in blocks, so without this a program reading it would see
  // lines late.
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr,
               "usage: tavrin-sim [--scenario FILE] [--plugin MODULE] [--control-port N] [--ese FILE]\n"
               "                  [--manual-clock] [--type LINE] [--steps N] [--exit]\n"
               "  --scenario FILE    the world to run (JSON, see docs/simulator.md)\n"
               "  --plugin MODULE    the plug-in to load (libTavrin.so natively, Tavrin.dll on Windows)\n"
               "  --control-port N   the control interface's loopback port (default 17860, 0 = any free port)\n"
               "  --ese FILE         add the SIDs and STARs of a sector extension file\n"
               "  --manual-clock     the timer runs only when the control interface steps it\n"
               "  --type LINE        type a console line once the plug-in is loaded (repeatable)\n"
               "  --steps N          run N timer calls at once, in order with --type (repeatable)\n"
               "  --exit             stop after the --type and --steps actions\n");
  // 2 marks a wrong command line; failures while starting return 1.
  return 2;
}

// POST /port {"port": N, "open": false|true}: a listener of the process closed or opened again.
std::pair<int, std::string> portControl(const std::string& body) {
  tavrin::sim::Json in, out = tavrin::sim::Json::object();
  std::string error;
  if (!tavrin::sim::Json::parse(body, in, error) || !in.isObject() || !in["port"].isNumber() || !in["open"].isBool()) {
    out.set("error", std::string("body: {\"port\": N, \"open\": true|false}"));
    return {400, out.dump()};
  }
  int port = in["port"].asInt();
  // The range is tested first, so setPortOpen is not called for a port such as 0. It sets a reason
  // whenever it fails, which is why an empty error below can only mean a port out of range.
  if (port < 1 || port > 65535 || !simapp::setPortOpen(port, in["open"].asBool(), error)) {
    out.set("error", error.empty() ? std::string("port must be 1 to 65535") : error);
    return {400, out.dump()};
  }
  out.set("ok", true);
  return {200, out.dump()};
}

}  // namespace

// Options are read in full before anything starts. Then come the scenario, the sector file, the
// network, the control port, the plug-in and the queued actions, and last the loop that serves
// requests, console lines and the timer.
int main(int argc, char** argv) {
  std::string scenario, plugin, ese;
  int controlPort = 17860;
  bool manualClock = false, exitAfter = false;
  // One list for both kinds keeps their order: "--type A --steps 5 --type B" types B after the
  // five steps.
  std::vector<std::pair<char, std::string>> actions;  // 't' a line, 's' a number of steps
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and moves i past it. When there is none it returns false, no option
    // matches and the usage text is shown. The next argument is taken whatever it looks like, so
    // "--type --exit" types "--exit".
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--scenario" && value(scenario)) continue;
    if (a == "--plugin" && value(plugin)) continue;
    if (a == "--ese" && value(ese)) continue;
    if (a == "--type" && value(v)) {
      actions.emplace_back('t', v);
      continue;
    }
    if (a == "--steps" && value(v)) {
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      // Text left after the number, as in "12x", is refused, and a number too large for long comes
      // back as its largest value, which the upper bound catches.
      if (!end || *end || n < 0 || n > 1000000) return usage();
      actions.emplace_back('s', v);
      continue;
    }
    if (a == "--exit") {
      exitAfter = true;
      continue;
    }
    if (a == "--manual-clock") {
      manualClock = true;
      continue;
    }
    if (a == "--control-port" && value(v)) {
      char* end = nullptr;
      long p = std::strtol(v.c_str(), &end, 10);
      if (!end || *end || p < 0 || p > 65535) return usage();
      controlPort = static_cast<int>(p);
      continue;
    }
    return usage();
  }

  // Set before the slow start-up work, so a stop during it still leads through the unloading at
  // the end.
  simapp::onStopSignal(onSignal);
  tavrin::sim::Host host;
  // By default the host's messages go nowhere, so this comes before the scenario and the plug-in
  // can produce some.
  host.print = say;
  std::string error;
  if (!scenario.empty() && !host.loadScenario(scenario, error)) {
    std::fprintf(stderr, "tavrin-sim: %s\n", error.c_str());
    return 1;
  }
  if (!ese.empty()) {
    std::FILE* f = std::fopen(ese.c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "tavrin-sim: cannot read %s\n", ese.c_str());
      return 1;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    say("Sector extension: " + std::to_string(host.importEse(text)) + " SID and STAR lines added.");
  }

  // Must come before the first socket, which the control server opens just below.
  if (!tavrin::net::startup()) {
    std::fprintf(stderr, "tavrin-sim: network startup failed\n");
    return 1;
  }
  simapp::ControlServer control;
  if (!control.start(controlPort, error)) {
    std::fprintf(stderr, "tavrin-sim: control interface: %s\n", error.c_str());
    return 1;
  }
  say("Scenario: " + (scenario.empty() ? std::string("(empty)") : scenario) + ", " +
      std::to_string(host.flights.size() + host.waiting.size()) + " flights.");
  say("Control interface: http://127.0.0.1:" + std::to_string(control.port()) + "/");

  simapp::Module module;
  if (!plugin.empty()) {
    // When loadModule is what failed, module is already empty and the freeModule below does
    // nothing.
    if (!simapp::loadModule(plugin, module, error) || !host.load(module.init, module.exit, error)) {
      std::fprintf(stderr, "tavrin-sim: %s\n", error.c_str());
      simapp::freeModule(module);
      return 1;
    }
    say("Plug-in loaded: " + host.plugInName);
  }

  // Runs to its end before the first poll: a client may connect meanwhile, but gets its answer
  // only in the loop.
  for (const auto& [kind, arg] : actions) {
    if (kind == 't') {
      say("> " + arg);
      host.typeLine(arg);
    } else {
      host.step(std::atoi(arg.c_str()));
    }
  }
  // The loop below is then skipped, but the plug-in is still unloaded in the normal way.
  if (exitAfter) stopRequested = true;

  bool console = !exitAfter && simapp::stdinIsTerminal();
  if (console) {
    // Detached because getline cannot be woken: joining the thread would hold up the exit until
    // another line or the end of input.
    std::thread(readConsole).detach();
    say("Type EuroScope command lines (.tavrin, .pdc ...); Ctrl+C stops.");
  }

  using clock = std::chrono::steady_clock;
  auto nextTick = clock::now() + std::chrono::seconds(1);
  // Closing a port concerns the process, not the simulated world, so it is caught here and all
  // else goes to the host.
  auto handler = [&](const std::string& m, const std::string& t, const std::string& b) {
    if (m == "POST" && t == "/port") return portControl(b);
    return host.control(m, t, b);
  };
  while (!stopRequested) {
    // At most 100 ms, so a stop or a typed line is noticed soon. With 30 ms left to the next tick
    // it waits 30, and with the tick overdue it waits 0.
    int wait = 100;
    if (!manualClock) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - clock::now()).count();
      wait = static_cast<int>(std::max<long long>(0, std::min<long long>(100, left)));
    }
    control.poll(wait, handler);
    if (console) {
      std::vector<std::string> lines;
      {
        std::lock_guard<std::mutex> hold(consoleLock);
        // The swap keeps the lock short; the lines are then handled without it, so the reader can
        // go on adding.
        lines.swap(consoleLines);
      }
      for (const std::string& line : lines) host.typeLine(line);
    }
    if (!manualClock && clock::now() >= nextTick) {
      host.tick();
      // Counted from the planned time, not from now, so small delays do not add up and late ticks
      // are caught up one per round.
      nextTick += std::chrono::seconds(1);
      // After a long stall the missed ticks are dropped: due at 10 s but run at 17 s, the next
      // would be 11, more than 5 s back, so it is set to 18.
      if (clock::now() > nextTick + std::chrono::seconds(5)) nextTick = clock::now() + std::chrono::seconds(1);
    }
  }
  // The plug-in's exit function lies inside the module, so it has to run before the module is
  // freed.
  host.unload();
  simapp::freeModule(module);
  if (host.escapedExceptions)
    say("Warning: " + std::to_string(host.escapedExceptions) + " exception(s) left the plug-in's callbacks.");
  say("Simulator stopped.");
  return 0;
}
