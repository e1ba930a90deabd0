// The plug-in object in the simulator's host, on the real port 17852 (this program runs in
// its own network namespace).
#include <gtest/gtest.h>

#include <EuroScopePlugIn.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HttpClient.h"
#include "Lifecycle.h"
#include "LockCheck.h"
#include "Platform.h"
#include "tavrin/sim/Host.h"

void EuroScopePlugInInit(EuroScopePlugIn::CPlugIn** instance);
void EuroScopePlugInExit();

namespace {

const char* kReady = "Tavrin 1.5.3 ready. Type .tavrin to open Tavrin.";
const char* kCommands = ". Commands: .tavrin, .tavrin browser, .tavrin readonly on, .tavrin readonly off";

struct Plugin : ::testing::Test {
  tavrin::sim::Host host;

  static void SetUpTestSuite() {
    // The board beside this program, which is where the plug-in's code lives here.
    std::filesystem::path board = std::filesystem::path(tavrin::pluginFolder()) / "Tavrin.html";
    std::ofstream(board.string() + ".new", std::ios::binary) << "<html><head></head><body></body></html>";
    std::filesystem::rename(board.string() + ".new", board);
  }
  void SetUp() override {
    tavrin::resetLockViolations();
    std::string error;
    host.flights.clear();
    ASSERT_TRUE(host.loadScenarioText(
        R"({"airports":[{"icao":"CYWG","lat":49.91,"lon":-97.24,"runways":[]}],"flights":[]})", error))
        << error;
  }
  void load() {
    std::string error;
    ASSERT_TRUE(host.load(&EuroScopePlugInInit, &EuroScopePlugInExit, error)) << error;
  }
  std::string lastMessage() const { return host.messages.empty() ? "" : host.messages.back().text; }
  std::string token() {
    std::string body = testhttp::split(testhttp::exchange(17852, "GET / HTTP/1.1\r\nHost: 127.0.0.1:17852\r\n\r\n")).body;
    size_t at = body.find("token:\"");
    return at == std::string::npos ? "" : body.substr(at + 7, 32);
  }
};

int holdPort(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;  // lingering TIME_WAIT connections do not count; a listener does
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 1) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

}  // namespace

TEST_F(Plugin, LoadsServesAndUnloads) {
  load();
  EXPECT_EQ(host.plugInName, "Tavrin");
  EXPECT_EQ(host.plugInCompatibility, 16);
  ASSERT_EQ(host.messages.size(), 1u);
  const tavrin::sim::UserMessage& m = host.messages[0];
  EXPECT_EQ(m.text, kReady);
  EXPECT_EQ(m.handler, "Tavrin");
  EXPECT_EQ(m.sender, "Tavrin");
  EXPECT_TRUE(m.showHandler && m.markUnread);
  EXPECT_FALSE(m.overrideBusy || m.flash || m.confirm);

  std::string first = token();
  EXPECT_EQ(first.size(), 32u);
  host.unload();
  EXPECT_LT(testhttp::connectTo(17852), 0);
  int held = holdPort(17852);
  EXPECT_GE(held, 0) << "the port is not free after unload";
  ::close(held);

  load();
  std::string second = token();
  EXPECT_EQ(second.size(), 32u);
  EXPECT_NE(first, second);
}

TEST_F(Plugin, ChatCommandsThroughTheHost) {
  load();
  struct Case {
    const char* line;
    const char* taken;  // what the host says took the line
    std::string message;
  };
  const Case cases[] = {
      {".tavrin readonly on", "plugin", "Read-only: the board cannot change anything."},
      {".czwg status", "plugin", std::string("Link running, read-only") + kCommands},
      {".OSTREL READONLY OFF", "plugin", "The board can make changes."},
      {".tavrin readonly", "plugin", std::string("Link running") + kCommands},
      {".tavrinx", "", ""},
  };
  for (const Case& c : cases) {
    host.messages.clear();
    EXPECT_EQ(host.typeLine(c.line), c.taken) << c.line;
    EXPECT_EQ(lastMessage(), c.message) << c.line;
  }
}

TEST_F(Plugin, OpenGoesThroughTheShell) {
  load();
  std::vector<std::string> calls;
  tavrin::platform::setShellHandler([&](const std::string& f, const std::string& p, const std::string& d) {
    calls.push_back(f + "|" + p + "|" + d);
    return intptr_t{42};
  });
  EXPECT_EQ(host.typeLine(".tavrin browser"), "plugin");
  EXPECT_EQ(lastMessage(), "Opening http://127.0.0.1:17852/");
  EXPECT_EQ(calls, std::vector<std::string>{"http://127.0.0.1:17852/||"});
  tavrin::platform::setShellHandler(nullptr);
}

TEST_F(Plugin, ReadOnlyReachesTheSnapshot) {
  load();
  const std::string ask = "GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:17852\r\nX-Bridge-Token: " + token() + "\r\n\r\n";
  EXPECT_EQ(testhttp::split(testhttp::exchange(17852, ask)).body, "{\"v\":1,\"pending\":true}");
  host.typeLine(".tavrin readonly on");
  host.step(1);
  std::string body = testhttp::split(testhttp::exchange(17852, ask)).body;
  EXPECT_NE(body.find("\"stamp\":1,\"apt\":\"CYWG\""), std::string::npos) << body;
  EXPECT_NE(body.find("\"readOnly\":true"), std::string::npos) << body;
}

TEST_F(Plugin, PortTakenAtLoad) {
  int held = holdPort(17852);
  ASSERT_GE(held, 0);
  load();
  EXPECT_EQ(lastMessage(), "Could not start: port 17852 is already in use.");
  EXPECT_EQ(host.typeLine(".tavrin"), "plugin");
  EXPECT_EQ(lastMessage(), "The link is not running.");
  EXPECT_EQ(host.typeLine(".tavrin status"), "plugin");
  EXPECT_EQ(lastMessage(), std::string("Link stopped") + kCommands);
  host.step(2);  // the timer still drains commands; nothing breaks
  EXPECT_EQ(host.escapedExceptions, 0);
  host.unload();
  ::close(held);
}

TEST_F(Plugin, TimerSwallowsHostFailures) {
  load();
  token();
  testhttp::exchange(17852, "GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:17852\r\nX-Bridge-Token: " + token() + "\r\n\r\n");
  host.faults.throwInHostCalls = true;
  host.step(3);
  EXPECT_EQ(host.escapedExceptions, 0);
  host.faults.throwInHostCalls = false;
  host.step(1);
  EXPECT_EQ(host.escapedExceptions, 0);
}

// Board traffic on the worker while EuroScope's thread runs its timer: the lock is never
// held across a host, file or socket call of the plug-in.
TEST_F(Plugin, LockNeverHeldAcrossOutsideCalls) {
  std::string error;
  ASSERT_TRUE(host.loadScenarioText(
      R"({"airports":[{"icao":"CYWG","lat":49.91,"lon":-97.24,"runways":[]}],
          "flights":[{"callsign":"ACA123","origin":"CYWG","dest":"CYYZ","kind":"dep","type":"A320","route":"KARIS3 KARIS DCT YQT"}]})",
      error))
      << error;
  load();
  const std::string auth = "Host: 127.0.0.1:17852\r\nX-Bridge-Token: " + token() + "\r\n";
  std::atomic<bool> done{false};
  std::thread board([&] {
    for (int i = 0; i < 100; ++i) {
      testhttp::exchange(17852, "GET /state?apt=CYWG HTTP/1.1\r\n" + auth + "\r\n");
      testhttp::exchange(17852, "POST /cmd HTTP/1.1\r\n" + auth + "Content-Length: 18\r\n\r\nACA123\nsquawk\n2341");
      testhttp::exchange(17852, "GET / HTTP/1.1\r\nHost: 127.0.0.1:17852\r\n\r\n");
    }
    done = true;
  });
  int steps = 0;
  while (!done) {
    host.step(1);
    host.typeLine(".tavrin status");
    ++steps;
  }
  board.join();
  host.unload();
  EXPECT_GT(steps, 0);
  EXPECT_EQ(tavrin::lockViolations(), 0) << tavrin::lastLockViolation();
}
