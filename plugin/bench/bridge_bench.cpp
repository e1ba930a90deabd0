// GET /state through the real listener on loopback, answering a 300-flight snapshot: each
// iteration is one whole client exchange (connect, request, read the answer to the close).
// Run with 1 client for latency, and with several at once for throughput. Beside it, the
// reference: nginx (one worker process, on loopback, started here with its own
// configuration under build/bench/nginx) serving the same body with the same headers.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "BridgeListener.h"
#include "HttpClient.h"
#include "Snapshot.h"

using namespace tavrin;

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

// The plug-in's listener in a process of its own, as nginx is: the two servers are placed
// alike (see --server_cpus) and never share a process with the clients.
struct Bridge {
  pid_t pid = -1;
  int port = 0;
  std::string request, problem;
  std::string answer;  // the first; the timed ones are checked against it

  void start() {
    int portPipe[2], lifePipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(lifePipe) != 0) {
      problem = "no pipe";
      return;
    }
    pid = ::fork();
    if (pid == 0) {
      ::close(portPipe[0]);
      ::close(lifePipe[1]);
      serve(portPipe[1], lifePipe[0]);
      ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(lifePipe[0]);
    lifeline = lifePipe[1];  // the child ends when this closes, with the benchmark
    if (pid < 0 || ::read(portPipe[0], &port, sizeof port) != sizeof port || port <= 0) {
      problem = "the bridge did not start";
      return;
    }
    ::close(portPipe[0]);
    request = "GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Bridge-Token: " +
              kToken + "\r\n\r\n";
    answer = testhttp::exchange(port, request);
  }
  ~Bridge() {
    if (pid <= 0) return;
    ::close(lifeline);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }

 private:
  static void serve(int portOut, int lifeIn) {
    BridgeServer server;
    server.token = kToken;
    server.port = 0;
    BridgeListener listener(server);
    std::string reason;
    if (!listener.start(reason)) return;
    {
      // The stored answer of a 300-flight airport, made the way EuroScope's thread makes it.
      benchworld::World world(300);
      buildSnapshot(*world.plugIn, server, "CYWG", false);
    }
    int port = server.port;
    if (::write(portOut, &port, sizeof port) != sizeof port) return;
    char byte;
    while (::read(lifeIn, &byte, 1) > 0) {
    }
    listener.stop();
  }
  int lifeline = -1;
};

Bridge& bridge() {
  static Bridge b;
  return b;
}

int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  return ntohs(addr.sin_port);
}

struct Nginx {
  std::filesystem::path dir;
  pid_t pid = -1;
  int port = 0;
  std::string request, problem;
  std::string answer;  // the first; the timed ones are checked against it

  Nginx() {
    const char* bin = "/usr/sbin/nginx";
    if (::access(bin, X_OK) != 0) {
      problem = "nginx is not installed (tools/bootstrap.sh installs it)";
      return;
    }
    // build/host/plugin/bench/bridge_bench -> build/bench/nginx
    dir = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().parent_path() /
          "bench" / "nginx";
    std::filesystem::create_directories(dir / "logs");
    const std::string& same = bridge().answer;
    std::ofstream(dir / "state.json", std::ios::binary) << same.substr(same.find("\r\n\r\n") + 4);
    port = freePort();
    const std::string d = dir.string();
    std::ofstream(dir / "nginx.conf")
        << "worker_processes 1;\ndaemon off;\npid " << d << "/nginx.pid;\nerror_log " << d << "/logs/error.log;\n"
        << "events { worker_connections 1024; }\nhttp {\n  access_log off;\n  keepalive_timeout 0;\n"
        << "  sendfile on;\n  tcp_nopush on;\n  client_body_temp_path " << d << "/tmp;\n  proxy_temp_path " << d
        << "/tmp;\n  fastcgi_temp_path " << d << "/tmp;\n  uwsgi_temp_path " << d << "/tmp;\n  scgi_temp_path " << d
        << "/tmp;\n  server {\n    listen 127.0.0.1:" << port << " backlog=16;\n    location = /state {\n"
        << "      default_type application/json;\n      alias " << d << "/state.json;\n"
        << "      add_header Cache-Control no-store;\n      add_header X-Content-Type-Options nosniff;\n"
        << "      add_header X-Frame-Options DENY;\n"
        << "      add_header Content-Security-Policy \"frame-ancestors 'none'\";\n"
        << "      add_header Referrer-Policy no-referrer;\n    }\n  }\n}\n";
    std::string conf = (dir / "nginx.conf").string(), errors = (dir / "logs" / "error.log").string();
    const char* argv[] = {bin, "-p", d.c_str(), "-e", errors.c_str(), "-c", conf.c_str(), nullptr};
    if (posix_spawn(&pid, bin, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      pid = -1;
      problem = "nginx would not start";
      return;
    }
    request = "GET /state?apt=CYWG HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Bridge-Token: " + kToken +
              "\r\n\r\n";
    for (int i = 0; i < 500; ++i) {
      int s = testhttp::connectTo(port);
      if (s >= 0) {
        ::close(s);
        answer = testhttp::exchange(port, request);
        return;
      }
      ::usleep(10000);
    }
    problem = "nginx did not listen; see " + errors;
  }
  ~Nginx() {
    if (pid <= 0) return;
    ::kill(pid, SIGQUIT);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
};

Nginx& nginx() {
  static Nginx n;
  return n;
}

// One exchange as a lean client makes it: connect, send the request, read into `buffer` until
// the server closes. The bytes read, or -1 when a call fails; no allocation, so the client's
// share of the time is the kernel's part only and the servers' difference shows.
long leanExchange(int port, const std::string& request, std::vector<char>& buffer) {
  int s = testhttp::connectTo(port);
  if (s < 0) return -1;
  timeval guard{20, 0};  // a hang guard only
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  long got = testhttp::sendText(s, request) ? 0 : -1;
  while (got >= 0) {
    size_t room = buffer.size() - static_cast<size_t>(got);
    if (room == 0) break;  // longer than any right answer
    ssize_t n = ::recv(s, buffer.data() + got, room, 0);
    if (n < 0) got = -1;
    if (n <= 0) break;
    got += n;
  }
  ::close(s);
  return got;
}

// Whole exchanges with the server on `port` until the benchmark has enough. Every answer must
// be as long as `answer` and end as it does; the last one's body must equal it whole (nginx's
// head changes with its Date).
void exchanges(benchmark::State& state, int port, const std::string& request, const std::string& answer) {
  size_t bodyAt = answer.find("\r\n\r\n");
  if (bodyAt == std::string::npos || answer.size() < bodyAt + 4 + 64) {
    state.SkipWithError("no answer to compare with");
    return;
  }
  bodyAt += 4;
  std::vector<char> buffer(answer.size() + 4096);
  size_t bytes = 0;
  for (auto _ : state) {
    long got = leanExchange(port, request, buffer);
    if (got != static_cast<long>(answer.size()) ||
        std::memcmp(buffer.data() + got - 64, answer.data() + answer.size() - 64, 64) != 0)
      state.SkipWithError("short or wrong answer");
    if (got > 0) bytes += static_cast<size_t>(got);
  }
  // Once, after the timing: the whole body.
  if (std::memcmp(buffer.data() + bodyAt, answer.data() + bodyAt, answer.size() - bodyAt) != 0)
    state.SkipWithError("wrong body");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["answer_bytes"] = benchmark::Counter(static_cast<double>(answer.size()), benchmark::Counter::kAvgThreads);
}

void BM_StateOverLoopback(benchmark::State& state) {
  Bridge& b = bridge();
  if (!b.problem.empty()) {
    state.SkipWithError(b.problem.c_str());
    return;
  }
  exchanges(state, b.port, b.request, b.answer);
}
BENCHMARK(BM_StateOverLoopback)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

void BM_NginxSameBytes(benchmark::State& state) {
  Nginx& n = nginx();
  if (!n.problem.empty()) {
    state.SkipWithError(n.problem.c_str());
    return;
  }
  exchanges(state, n.port, n.request, n.answer);
}
BENCHMARK(BM_NginxSameBytes)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// "--server_cpus=2" or "--server_cpus=2,3" (CPU numbers): both servers run there and the
// clients on the benchmark's other CPUs, so neither server competes with its clients.
bool placeServers(int& argc, char** argv, cpu_set_t& clients, cpu_set_t& servers) {
  const std::string flag = "--server_cpus=";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.compare(0, flag.size(), flag) != 0) continue;
    std::copy(argv + i + 1, argv + argc + 1, argv + i);
    --argc;
    CPU_ZERO(&servers);
    for (size_t at = flag.size(); at < arg.size();) {
      size_t comma = arg.find(',', at);
      CPU_SET(std::stoi(arg.substr(at, comma - at)), &servers);
      at = comma == std::string::npos ? arg.size() : comma + 1;
    }
    sched_getaffinity(0, sizeof clients, &clients);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &servers)) CPU_CLR(cpu, &clients);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  cpu_set_t clients, servers;
  bool placed = placeServers(argc, argv, clients, servers);
  // Both servers start before any client thread, from a thread on the servers' CPUs.
  if (placed) sched_setaffinity(0, sizeof servers, &servers);
  bridge().start();
  nginx();
  if (placed) sched_setaffinity(0, sizeof clients, &clients);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
