// The bridge server over real HTTP on 127.0.0.1:17852, with the plug-in loaded in a
// simulator: the native one, or the Windows one under Wine with the real Tavrin.dll.
//
//   bridge_check PLUGIN SCENARIO SIM-COMMAND...
//
// Runs inside its own network namespace (port 17852 and the control port 17860 are fixed).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HttpClient.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

int failures = 0;
#define CHECK(cond, what)                                                 \
  do {                                                                    \
    if (!(cond)) {                                                        \
      ++failures;                                                         \
      std::printf("FAILED line %d: %s: %s\n", __LINE__, #cond, (what)); \
    }                                                                     \
  } while (0)

const char* kBoard = "<!doctype html><html><head><title>board</title></head><body>strips</body></html>";
const int kPort = 17852, kControl = 17860;

std::vector<std::string> simCommand;
std::string pluginArg, scenario;
fs::path folder;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t startSim(const std::vector<std::string>& extra, const fs::path& out) {
  std::vector<std::string> args = simCommand;
  for (const char* a : {"--scenario"}) args.push_back(a);
  args.push_back(scenario);
  args.push_back("--plugin");
  args.push_back(pluginArg);
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return rc == 0 ? pid : -1;
}

int waitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string http(const std::string& method, const std::string& target, const std::string& extraHeaders = "",
                 const std::string& body = "", const std::string& host = "127.0.0.1:17852", int port = kPort) {
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extraHeaders;
  if (!body.empty() || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return testhttp::exchange(port, request + "\r\n" + body);
}

std::string control(const std::string& method, const std::string& path, const std::string& body = "") {
  return testhttp::split(http(method, path, "", body, "127.0.0.1:17860", kControl)).body;
}

// Waits (a hang guard only) until the board answers; the token it carries.
std::string waitForBoard() {
  for (int i = 0; i < 1200; ++i) {
    testhttp::Answer a = testhttp::split(http("GET", "/"));
    if (a.status == 200) {
      size_t at = a.body.find("token:\"");
      return at == std::string::npos ? "" : a.body.substr(at + 7, 32);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

bool portIsFree(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(s, 1) == 0;
  ::close(s);
  return ok;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// SIGINT is the simulator's clean stop: it unloads the plug-in first (under Wine SIGTERM ends
// the process at once).
void stopSim(pid_t pid) {
  ::kill(pid, SIGINT);
  waitExit(pid);
}

// The port of an ended process may be released a moment later (Wine's server closes it);
// waits for that, as a hang guard only.
bool portFreed(int port) {
  for (int i = 0; i < 100; ++i) {
    if (portIsFree(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void checkServing(const std::string& token) {
  const std::string auth = "X-Bridge-Token: " + token + "\r\n";
  testhttp::Answer board = testhttp::split(http("GET", "/"));
  CHECK(board.status == 200, board.statusLine.c_str());
  CHECK(board.headers["Content-Type"] == "text/html; charset=utf-8", "board content type");
  CHECK(board.body == std::string("<!doctype html><html><head><title>board</title><script>window.ES_BRIDGE={token:\"") +
                          token + "\"};</script>\n</head><body>strips</body></html>",
        board.body.c_str());
  CHECK(token.find_first_not_of("0123456789abcdef") == std::string::npos && token.size() == 32, token.c_str());

  struct Refusal {
    std::string method, target, headers, host;
    int status;
    const char* body;
  };
  const Refusal refusals[] = {
      {"GET", "/", "", "127.0.0.1", 403, "bad host"},
      {"GET", "/index.html", "Origin: null\r\n", "localhost:17852", 403, "bad origin"},
      {"GET", "/state?apt=CYWG", "", "127.0.0.1:17852", 403, "bad token"},
      {"GET", "/state?apt=CYWG", "X-Bridge-Token: " + token.substr(0, 31) + "\r\n", "127.0.0.1:17852", 403, "bad token"},
      {"GET", "/state?apt=cywg", auth, "127.0.0.1:17852", 400, "apt=ICAO required"},
      {"POST", "/cmd", auth, "127.0.0.1:17852", 400, "bad command"},
      {"GET", "/nothing", auth, "localhost:17852", 404, "not found"},
  };
  for (const Refusal& r : refusals) {
    testhttp::Answer a = testhttp::split(http(r.method, r.target, r.headers, "", r.host));
    CHECK(a.status == r.status && a.body == r.body, (r.target + ": " + a.statusLine + " " + a.body).c_str());
  }
  CHECK(testhttp::split(testhttp::exchange(kPort, "NOT HTTP\r\n\r\n")).body == "bad request", "malformed head");

  // Snapshots: pending until the next timer call, then the airport's document.
  testhttp::Answer pending = testhttp::split(http("GET", "/state?apt=CYWG", auth));
  CHECK(pending.body == "{\"v\":1,\"pending\":true}", pending.body.c_str());
  control("POST", "/step", "{\"n\":1}");
  testhttp::Answer state = testhttp::split(http("GET", "/state?apt=CYWG", auth));
  CHECK(state.headers["Content-Type"] == "application/json", "state content type");
  CHECK(state.body.rfind("{\"v\":1,\"stamp\":1,\"apt\":\"CYWG\",", 0) == 0, state.body.substr(0, 80).c_str());
  CHECK(contains(state.body, "\"cs\":\"ACA123\""), "ACA123 missing from the snapshot");

  // A command: queued with its id, applied at the next timer call, its result in the snapshot.
  testhttp::Answer queued = testhttp::split(http("POST", "/cmd", auth, "ACA123\nsquawk\n2341"));
  CHECK(queued.status == 200 && queued.body == "{\"id\":1}", queued.body.c_str());
  control("POST", "/step", "{\"n\":1}");
  std::string after = testhttp::split(http("GET", "/state?apt=CYWG", auth)).body;
  CHECK(contains(after, "\"results\":[{\"id\":1,\"ok\":true,\"cs\":\"ACA123\",\"field\":\"squawk\",\"msg\":\"\"}]"),
        after.substr(after.size() > 200 ? after.size() - 200 : 0).c_str());
  CHECK(contains(control("GET", "/flights/ACA123"), "2341"), "the squawk did not reach the host");

  // A request in pieces.
  int s = testhttp::connectTo(kPort);
  testhttp::sendText(s, "GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:17852\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  testhttp::sendText(s, auth + "\r\n");
  CHECK(testhttp::split(testhttp::readAll(s)).status == 200, "request in pieces");
  ::close(s);

  // Several clients at once.
  std::vector<std::thread> clients;
  std::atomic<int> good{0};
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&] {
      for (int i = 0; i < 20; ++i)
        if (contains(http("GET", "/state?apt=CYWG", auth), "\"stamp\":2")) ++good;
    });
  for (std::thread& t : clients) t.join();
  CHECK(good.load() == 160, std::to_string(good.load()).c_str());

  // What the plug-in read from the host: runways with their activity, controllers with
  // their frequencies, the own login.
  CHECK(contains(state.body, "\"runways\":[{\"name\":\"13\",\"dep\":"), "runways missing from the snapshot");
  CHECK(contains(state.body, "{\"cs\":\"CYWG_GND\",\"freq\":\"121.900\"}"), "controllers missing from the snapshot");
  CHECK(contains(state.body, "\"me\":\"CYWG_TWR\""), "own login missing from the snapshot");

  // A flight as the host holds it: texts, characters, numbers, and the radar position (a
  // class the host hands back by value).
  size_t at = state.body.find("{\"cs\":\"ACA123\"");
  std::string record = at == std::string::npos ? "" : state.body.substr(at, state.body.find('}', at) - at);
  CHECK(record.rfind("{\"cs\":\"ACA123\",\"origin\":\"CYWG\",\"dest\":\"CYYZ\",\"rules\":\"I\",\"type\":\"B38M\","
                     "\"wtc\":\"M\",\"engine\":\"J\",\"cap\":\"L\",\"route\":\"KARIS3 KARIS DCT YQT J538 SSM DCT YYZ\","
                     "\"remarks\":\"/V/\",\"etd\":\"2200\",\"tas\":450,\"rfl\":37000,",
                     0) == 0,
        record.c_str());
  CHECK(contains(record, "\"pos\":true,\"lat\":49.") && contains(record, ",\"lon\":-97."), record.c_str());

  // Every kind of change the board sends, applied by the host's setters in one timer call.
  struct Change {
    const char* body;
    const char* host;  // what the host's flight (or its aliases) holds afterwards
  };
  const Change changes[] = {
      {"ACA123\nheading\n270", "\"hdg\":270"},
      {"ACA123\ncfl\n7000", "\"cfl\":7000"},
      {"ACA123\nrfl\n35000", "\"final\":35000"},
      {"ACA123\nroute\nKARIS3 KARIS DCT YQT", "\"route\":\"KARIS3 KARIS DCT YQT\""},
      {"ACA123\nclearance\n1", "\"clearance\":true"},
      {"ACA123\nground\nPUSH", "\"ground\":\"PUSH\""},
      {"ACA123\npdc\n.msg ACA123 CLEARED TO CYYZ", "\".pdc\":\".msg ACA123 CLEARED TO CYYZ\""},
  };
  for (const Change& c : changes)
    CHECK(testhttp::split(http("POST", "/cmd", auth, c.body)).status == 200, c.body);
  control("POST", "/step", "{\"n\":1}");
  std::string results = testhttp::split(http("GET", "/state?apt=CYWG", auth)).body;
  CHECK(!contains(results, "\"ok\":false"), results.substr(results.find("\"results\"")).c_str());
  std::string held = control("GET", "/flights/ACA123") + control("GET", "/state");
  for (const Change& c : changes) CHECK(contains(held, c.host), c.host);
  // A scratch pad order leaves the shown scratch pad as it was.
  CHECK(contains(control("GET", "/flights/ACA123"), "\"scratch\":\"\""), "the scratch pad kept the order");

  // A reader that takes a little at a time loses its answer at the connection's deadline and
  // keeps nobody else out: the board file is made large for it.
  std::string big = "<html><head></head><body>" + std::string(16 << 20, 'x') + "</body></html>";
  std::ofstream(folder / "Tavrin.html", std::ios::binary | std::ios::trunc) << big;
  {
    testhttp::TrickleReader slow(kPort, "GET / HTTP/1.1\r\nHost: 127.0.0.1:17852\r\n\r\n");
    CHECK(slow.connected, "trickling reader connects");
    slow.started();
    testhttp::Answer other = testhttp::split(http("GET", "/state?apt=CYWG", auth));
    CHECK(other.status == 200, ("another client while one trickles: " + other.statusLine).c_str());
    CHECK(slow.ended() < big.size(), "the trickling reader's answer was not cut at the deadline");
  }
  // A large answer goes out in parts from where the last one ended.
  testhttp::Answer doc = testhttp::split(http("GET", "/"));
  const std::string tail = big.substr(big.size() - 4096);
  CHECK(doc.status == 200 && doc.body.size() > big.size() &&
            doc.body.compare(doc.body.size() - tail.size(), tail.size(), tail) == 0 &&
            doc.body.find_first_not_of('x', doc.body.find("<body>") + 6) == doc.body.size() - 14,
        ("the large board document did not arrive whole: " + std::to_string(doc.body.size())).c_str());
  std::ofstream(folder / "Tavrin.html", std::ios::binary | std::ios::trunc) << kBoard;

  // The chat command's status, under the plug-in's name.
  control("POST", "/console", "{\"line\":\".TAVRIN status\"}");
  std::string messages = control("GET", "/state");
  CHECK(contains(messages, "\"handler\":\"Tavrin\",\"sender\":\"Tavrin\",\"text\":\"Link running. Commands: .tavrin, "
                           ".tavrin browser, .tavrin readonly on, .tavrin readonly off\""),
        "status message");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bridge_check PLUGIN SCENARIO SIM-COMMAND...\n");
    return 2;
  }
  fs::path plugin = fs::absolute(argv[1]);
  scenario = fs::absolute(argv[2]).string();
  for (int i = 3; i < argc; ++i) simCommand.push_back(argv[i]);
  folder = fs::temp_directory_path() / ("tavrin-bridge-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file(plugin, folder / plugin.filename(), fs::copy_options::overwrite_existing);
  std::ofstream(folder / "Tavrin.html", std::ios::binary) << kBoard;
  bool windows = plugin.extension() == ".dll";
  pluginArg = (windows ? "Z:" : "") + (folder / plugin.filename()).string();

  pid_t first = startSim({"--manual-clock", "--control-port", std::to_string(kControl)}, folder / "first.out");
  CHECK(first > 0, "the simulator did not start");
  std::string token = waitForBoard();
  CHECK(!token.empty(), readFile(folder / "first.out").c_str());
  if (!token.empty()) checkServing(token);

  // A second copy cannot take the port and says so; its link is not running.
  pid_t second = startSim({"--manual-clock", "--control-port", "17861", "--type", ".tavrin", "--exit"},
                          folder / "second.out");
  waitExit(second);
  std::string secondOut = readFile(folder / "second.out");
  CHECK(contains(secondOut, "[Tavrin] Could not start: port 17852 is already in use."), secondOut.c_str());
  CHECK(contains(secondOut, "[Tavrin] The link is not running."), secondOut.c_str());

  // Unloading ends the server and frees the port.
  control("POST", "/unload");
  CHECK(testhttp::connectTo(kPort) < 0, "still answering after unload");
  CHECK(portIsFree(kPort), "port 17852 still taken after unload");
  stopSim(first);
  std::string firstOut = readFile(folder / "first.out");
  std::printf("first simulator run:\n%s\n", firstOut.c_str());
  CHECK(contains(firstOut, "[Tavrin] Tavrin 1.5.3 ready. Type .tavrin to open Tavrin."), firstOut.c_str());

  // A new load makes a new token.
  pid_t third = startSim({"--manual-clock", "--control-port", std::to_string(kControl)}, folder / "third.out");
  std::string again = waitForBoard();
  CHECK(again.size() == 32 && again != token, (token + " then " + again).c_str());
  stopSim(third);
  CHECK(portFreed(kPort), "port 17852 still taken after the simulator ended");

  fs::remove_all(folder);
  std::printf(failures ? "%d check(s) failed\n" : "ok\n", failures);
  return failures ? 1 : 0;
}
