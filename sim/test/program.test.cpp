// The simulator program: loads a plug-in module by its entry points, serves the control
// interface on a port of its own, passes console lines on and stops on SIGTERM.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tavrin/sim/Json.h"

using tavrin::sim::Json;

namespace {

// One run of the program as a child process. The log collects its output and error text from start
// and stop together, so tests search it after stop.
struct Sim {
  pid_t pid = -1;
  FILE* out = nullptr;
  int port = 0;
  std::string log;

  // Returns true as soon as the program prints its control address, and false when its output ends
  // without one. Reading that line is also how the test waits until requests can be sent.
  bool start(const std::vector<std::string>& args) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(pipeFd[1], 1);
      // Error output goes into the same pipe, so messages about a failed start land in the log
      // too.
      dup2(pipeFd[1], 2);
      close(pipeFd[0]);
      int devnull = open("/dev/null", 0);
      dup2(devnull, 0);  // not a terminal: the console is not read
      std::vector<char*> argv{const_cast<char*>(SIM_PROGRAM)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      // execv needs a null pointer after the last argument.
      argv.push_back(nullptr);
      execv(SIM_PROGRAM, argv.data());
      // Reached only when execv fails. _exit ends the child without running the exit handlers and
      // buffers copied from the test process.
      _exit(127);
    }
    // The parent must give up its write end; while it is open, fgets would wait forever instead of
    // seeing the end of the output when the child exits.
    close(pipeFd[1]);
    out = fdopen(pipeFd[0], "r");
    char line[1024];
    while (fgets(line, sizeof line, out)) {
      log += line;
      std::string l = line;
      auto at = l.find("http://127.0.0.1:");
      if (at != std::string::npos) {
        port = std::stoi(l.substr(at + 17));
        return true;
      }
    }
    return false;
  }

  // Returns the status and the body. Status 0 means no connection or an answer too short to hold a
  // status.
  std::pair<int, std::string> request(const std::string& method, const std::string& path, const std::string& body = "",
                                      std::string headers = "") {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(s);
      return {0, ""};
    }
    // Given headers replace the Host line entirely, which lets a test send another host or none.
    // They must end with a line break, as Content-Length follows directly.
    if (headers.empty()) headers = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    std::string req = method + " " + path + " HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
                      "\r\n\r\n" + body;
    send(s, req.data(), req.size(), 0);
    std::string resp;
    char buf[4096];
    // Reads until the server closes the connection; the length announced in the answer is not
    // used.
    ssize_t n;
    while ((n = recv(s, buf, sizeof buf, 0)) > 0) resp.append(buf, static_cast<size_t>(n));
    close(s);
    // "HTTP/1.1 200" is 12 characters long, with the status at positions 9 to 11.
    if (resp.size() < 12) return {0, resp};
    auto head = resp.find("\r\n\r\n");
    return {std::stoi(resp.substr(9, 3)), head == std::string::npos ? "" : resp.substr(head + 4)};
  }

  // Also works when the program has already ended: until waitpid collects it the process id stays
  // reserved, so the signal has no effect.
  int stop() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    char line[1024];
    while (fgets(line, sizeof line, out)) log += line;
    fclose(out);
    // An exit code exists only for a normal end; a program killed by a signal gives -1, which
    // differs from the 0 of a clean stop.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(Program, DrivesAPlugInModuleThroughTheControlInterface) {
  Sim sim;
  // Port 0 lets the system pick a free one, which start reads from the output. With the manual
  // clock, time moves only through /step, so exactly five timer calls are expected below.
  ASSERT_TRUE(sim.start({"--scenario", SIM_SCENARIO, "--plugin", SIM_TEST_PLUGIN, "--control-port", "0",
                         "--manual-clock"}))
      << sim.log;
  EXPECT_NE(sim.port, 0);
  EXPECT_EQ(sim.request("POST", "/step", R"({"n":5})").first, 200);
  EXPECT_EQ(sim.request("POST", "/console", R"({"line":".simtest timers"})").first, 200);
  EXPECT_EQ(sim.request("POST", "/console", R"({"line":".simtest walk"})").first, 200);
  EXPECT_EQ(sim.request("POST", "/console", R"({"line":".simtest squawk JZA789 4711"})").first, 200);
  EXPECT_EQ(sim.request("POST", "/console", R"({"line":".simtest probe JZA789"})").first, 200);
  auto [status, body] = sim.request("GET", "/state");
  ASSERT_EQ(status, 200);
  Json state;
  std::string error;
  ASSERT_TRUE(Json::parse(body, state, error)) << error;
  std::vector<std::string> texts;
  for (const Json& m : state["messages"].items()) texts.push_back(m["text"].asString());
  // The full list is compared, so it also fixes the order of the messages and shows that there are
  // no others. "tenths of nm 11" is a distance of 1.1 nautical miles.
  EXPECT_EQ(texts, (std::vector<std::string>{"loaded", "timers 5",
                                             "flights 13 controllers 6 runways 18 sids 51 stars 64 me CYWG_TWR connection 1",
                                             "squawk ok",
                                             "probe SimTest target JZA789 plan JZA789 targets 11 asel JZA789 previous no "
                                             "ground 121900 runway 13/130 threshold yes tenths of nm 11"}));
  // The squawk set through the plug-in is visible in the host's own record of the flight.
  EXPECT_EQ(sim.request("GET", "/flights/JZA789").second.find("\"squawk\":\"4711\"") != std::string::npos, true);
  EXPECT_EQ(sim.request("GET", "/nope").first, 404);
  // The plug-in unloaded and loaded again from its module: a second run of it.
  EXPECT_EQ(sim.request("POST", "/load").first, 400) << "already loaded";
  EXPECT_EQ(sim.request("POST", "/unload").first, 200);
  EXPECT_EQ(sim.request("POST", "/load").first, 200);
  // Browsers and other host names are turned away before anything happens.
  std::string local = "Host: localhost:" + std::to_string(sim.port) + "\r\n";
  EXPECT_EQ(sim.request("GET", "/state", "", local).first, 200);
  // The Host line is acceptable here, so it is the Origin header that gets the request refused.
  EXPECT_EQ(sim.request("POST", "/step", R"({"n":1})", local + "Origin: http://example.com\r\n").first, 403);
  EXPECT_EQ(sim.request("POST", "/step", R"({"n":1})", "Host: evil.example:" + std::to_string(sim.port) + "\r\n").first, 403);
  EXPECT_EQ(sim.request("POST", "/step", R"({"n":1})", "X-No-Host: 1\r\n").first, 403);
  ASSERT_TRUE(Json::parse(sim.request("GET", "/state").second, state, error)) << error;
  EXPECT_EQ(state["clock"].asInt(), 5) << "refused steps did not run";
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_NE(sim.log.find("[SimTest] timers 5"), std::string::npos) << sim.log;
  // The second search starts one character past the first hit, so it succeeds only if the reloaded
  // plug-in printed the message again.
  EXPECT_NE(sim.log.find("[SimTest] loaded", sim.log.find("[SimTest] loaded") + 1), std::string::npos) << sim.log;
  EXPECT_NE(sim.log.find("Simulator stopped."), std::string::npos) << sim.log;
}

TEST(Program, ClosesAListeningPortOfItsOwnProcess) {
  Sim sim;
  ASSERT_TRUE(sim.start({"--scenario", SIM_SCENARIO, "--control-port", "0", "--manual-clock"})) << sim.log;
  std::string port = std::to_string(sim.port);
  // In turn: no port, a value for open that is not a bool, port 0, and a body that is not an
  // object.
  for (const char* bad : {R"({"open":false})", R"({"port":17,"open":"no"})", R"({"port":0,"open":false})", "[1]"})
    EXPECT_EQ(sim.request("POST", "/port", bad).first, 400) << bad;
  auto [status, body] = sim.request("POST", "/port", R"({"port":1,"open":false})");
  EXPECT_EQ(status, 400);
  EXPECT_NE(body.find("nothing in the simulator listens on port 1"), std::string::npos) << body;
  // The refusal has to come before the port is closed, since the next request still needs to get
  // through.
  EXPECT_EQ(sim.request("POST", "/port", R"({"port":)" + port + R"(,"open":false})", "Host: 127.0.0.1:" + port +
                        "\r\nOrigin: http://example.com\r\n").first, 403);
  EXPECT_EQ(sim.request("POST", "/port", R"({"port":)" + port + R"(,"open":true})").first, 200) << "open already";
  // Its own control port serves as the listener: closed, nobody gets in; the program still stops cleanly.
  EXPECT_EQ(sim.request("POST", "/port", R"({"port":)" + port + R"(,"open":false})").first, 200);
  // Status 0 is what request returns when it gets no usable answer.
  EXPECT_EQ(sim.request("GET", "/state").first, 0);
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_NE(sim.log.find("Simulator stopped."), std::string::npos) << sim.log;
}

TEST(Program, RefusesWhatItCannotRun) {
  struct Case {
    // 70000 is above 65535, the highest port number. The last row names a file that exists but is
    // not a loadable module.
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--plugin", "/nonexistent/libTavrin.so", "--control-port", "0"}, "cannot load"},
      {{"--scenario", "/nonexistent.json", "--control-port", "0"}, "cannot read"},
      {{"--control-port", "70000"}, "usage"},
      {{"--plugin", SIM_SCENARIO, "--control-port", "0"}, "cannot load"},
  };
  for (const Case& c : cases) {
    Sim sim;
    // The result is not looked at, since what counts is the exit code and the message. stop is
    // still needed to collect the process and close the pipe.
    sim.start(c.args);
    int code = sim.stop();
    EXPECT_NE(code, 0);
    EXPECT_NE(sim.log.find(c.says), std::string::npos) << sim.log;
  }
}

}  // namespace
