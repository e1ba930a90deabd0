// Load for the relay on loopback: N boards in rooms of about ten, each exchanging at a fixed
// rate over a pool of keep-alive connections (as a reverse proxy holds them). Latency runs
// from the moment an exchange was due, so a slow relay cannot hide its queue.
//   relay_loadgen --port P --key K --boards N [--rate 2] [--room 10] [--seconds 20]
//                 [--conns 64] [--writes 0.2] [--pid PID]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Board {
  std::string client, room, epoch;
  long long since = 0;
  int changes = 0;
};

struct Due {
  Clock::time_point at;
  size_t board;
  bool operator>(const Due &o) const { return at > o.at; }
};

struct Conn {
  int fd = -1;
  bool busy = false, connected = false;
  std::string out, in;
  size_t sent = 0;
  size_t board = 0;
  bool write = false;
  Clock::time_point due, started;
};

double cpuSeconds(int pid) {
  if (pid <= 0) return 0;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), {});
  auto p = s.rfind(')');
  if (p == std::string::npos) return 0;
  std::istringstream in(s.substr(p + 2));
  std::string field;
  double ut = 0, st = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) ut = std::atof(field.c_str());
    if (i == 15) st = std::atof(field.c_str());
  }
  return (ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string arg(std::map<std::string, std::string> &a, const char *k, const char *d) {
  return a.count(k) ? a[k] : d;
}

}  // namespace

int main(int argc, char **argv) {
  std::map<std::string, std::string> a;
  for (int i = 1; i + 1 < argc; i += 2) a[argv[i]] = argv[i + 1];
  int port = std::atoi(arg(a, "--port", "0").c_str());
  std::string key = arg(a, "--key", "");
  size_t boards = std::min<size_t>(std::strtoul(arg(a, "--boards", "500").c_str(), nullptr, 10), 20000);
  double rate = std::atof(arg(a, "--rate", "2").c_str());
  size_t roomSize = std::max<size_t>(1, std::strtoul(arg(a, "--room", "10").c_str(), nullptr, 10));
  double seconds = std::min(120.0, std::atof(arg(a, "--seconds", "20").c_str()));
  size_t conns = std::min<size_t>(std::strtoul(arg(a, "--conns", "64").c_str(), nullptr, 10), 4096);
  double writes = std::atof(arg(a, "--writes", "0.2").c_str());
  int pid = std::atoi(arg(a, "--pid", "0").c_str());
  if (port <= 0 || key.empty() || rate <= 0) {
    std::fprintf(stderr, "usage: relay_loadgen --port P --key K --boards N [...]\n");
    return 2;
  }

  std::mt19937 rng(7);
  std::vector<Board> bs(boards);
  for (size_t i = 0; i < boards; ++i) {
    bs[i].client = "b" + std::to_string(i);
    char room[8];
    std::snprintf(room, sizeof room, "R%03zu", (i / roomSize) % 1000);
    bs[i].room = room;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  auto start = Clock::now();
  const auto warm = start + std::chrono::seconds(2);
  const auto end = warm + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::priority_queue<Due, std::vector<Due>, std::greater<>> due;
  std::uniform_real_distribution<double> phase(0, 1);
  for (size_t i = 0; i < boards; ++i)
    due.push({start + std::chrono::duration_cast<Clock::duration>(period * phase(rng)), i});
  std::deque<Due> ready;

  int ep = epoll_create1(0);
  std::vector<Conn> cs(conns);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto open = [&](size_t i) {
    auto &c = cs[i];
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connect(c.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT;
    ev.data.u64 = i;
    epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
    c.connected = true, c.busy = false, c.in.clear(), c.out.clear(), c.sent = 0;
  };
  auto shut = [&](size_t i) {
    epoll_ctl(ep, EPOLL_CTL_DEL, cs[i].fd, nullptr);
    close(cs[i].fd);
    cs[i].connected = false;
  };
  for (size_t i = 0; i < conns; ++i) open(i);

  std::vector<double> lat, serveRead, serveWrite;  // from due; from sent, by kind
  std::map<int, long> statuses;
  long timeouts = 0, errors = 0, sentTotal = 0;
  double cpu0 = 0;
  bool measuring = false;
  std::uniform_real_distribution<double> coin(0, 1);
  std::string envelope = std::string(96, 'Q') + "==";  // a sealed value of a usual size

  auto dispatch = [&](size_t i, const Due &d) {
    auto &c = cs[i];
    auto &b = bs[d.board];
    std::string ops = "[]";
    c.write = coin(rng) < writes;
    if (c.write) {
      ops = "[{\"k\":\"F:dep:B" + b.client.substr(1, 11) + ":CYWG|d.tmp\",\"v\":{\"x\":\"" + envelope.substr(0, 93) +
            std::to_string(b.changes++ % 10) + "==\"},\"age\":0}]";
    }
    std::string body = "{\"room\":\"" + b.room + "\",\"client\":\"" + b.client + "\",\"who\":\"" + b.room + "_" + b.client +
                       "\",\"ver\":\"2.5.3\",\"epoch\":\"" + b.epoch + "\",\"since\":" + std::to_string(b.since) +
                       ",\"ops\":" + ops + "}";
    c.out = "POST /sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-Room-Key: " + key +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    c.sent = 0, c.in.clear(), c.busy = true, c.board = d.board, c.due = d.at, c.started = Clock::now();
    ++sentTotal;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT;
    ev.data.u64 = i;
    epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
  };
  auto finish = [&](size_t i, int status, const std::string &body, bool closeAfter) {
    auto &c = cs[i];
    auto now = Clock::now();
    if (measuring && c.due >= warm) {
      ++statuses[status];
      lat.push_back(std::chrono::duration<double, std::milli>(now - c.due).count());
      (c.write ? serveWrite : serveRead).push_back(std::chrono::duration<double, std::milli>(now - c.started).count());
    }
    if (status == 200) {
      auto &b = bs[c.board];
      auto e = body.find("\"epoch\":\"");
      if (e != std::string::npos) b.epoch = body.substr(e + 9, body.find('"', e + 9) - e - 9);
      auto r = body.find("\"rev\":");
      if (r != std::string::npos) b.since = std::atoll(body.c_str() + r + 6);
    }
    c.busy = false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i;
    epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
    if (closeAfter) shut(i), open(i);
  };

  std::vector<epoll_event> events(1024);
  char buf[65536];
  while (Clock::now() < end) {
    auto now = Clock::now();
    if (!measuring && now >= warm) measuring = true, cpu0 = cpuSeconds(pid);
    while (!due.empty() && due.top().at <= now) {
      auto d = due.top();
      due.pop();
      ready.push_back(d);
      due.push({d.at + period, d.board});
    }
    for (size_t i = 0; i < conns && !ready.empty(); ++i)
      if (cs[i].connected && !cs[i].busy) dispatch(i, ready.front()), ready.pop_front();
    for (size_t i = 0; i < conns; ++i) {
      if (cs[i].busy && now - cs[i].started > std::chrono::seconds(8)) {
        // Past the board's time limit: the board gives up and so do we.
        if (measuring) ++timeouts;
        shut(i), open(i);
      }
    }
    int timeout = 1;
    int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), timeout);
    for (int e = 0; e < n; ++e) {
      size_t i = events[e].data.u64;
      auto &c = cs[i];
      if (!c.connected) continue;
      if ((events[e].events & EPOLLOUT) && c.busy && c.sent < c.out.size()) {
        ssize_t w = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (w > 0) c.sent += static_cast<size_t>(w);
        if (c.sent == c.out.size()) {
          epoll_event ev{};
          ev.events = EPOLLIN;
          ev.data.u64 = i;
          epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
        }
      }
      if (events[e].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        ssize_t r = recv(c.fd, buf, sizeof buf, 0);
        if (r <= 0) {
          if (r < 0 && errno == EAGAIN) continue;
          if (c.busy && measuring && c.due >= warm) ++errors;
          shut(i), open(i);
          continue;
        }
        if (!c.busy) continue;
        c.in.append(buf, static_cast<size_t>(r));
        auto head = c.in.find("\r\n\r\n");
        if (head == std::string::npos) continue;
        auto cl = c.in.find("Content-Length: ");
        if (cl == std::string::npos || cl > head) cl = c.in.find("content-length: ");
        size_t len = cl != std::string::npos && cl < head ? std::strtoul(c.in.c_str() + cl + 16, nullptr, 10) : 0;
        if (c.in.size() < head + 4 + len) continue;
        int status = std::atoi(c.in.c_str() + 9);
        bool closing = c.in.find("Connection: close") < head || c.in.find("connection: close") < head;
        finish(i, status, c.in.substr(head + 4, len), closing);
      }
    }
  }
  double cpu = cpuSeconds(pid) - cpu0;
  auto pctOf = [](std::vector<double> &v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
  };
  double p50 = pctOf(lat, 0.5), p99 = pctOf(lat, 0.99), worst = lat.empty() ? 0.0 : lat.back();
  long ok = statuses[200];
  long answered = 0;
  for (auto &[s, n] : statuses) answered += n;
  double expected = static_cast<double>(boards) * rate * seconds;
  std::printf("boards=%zu due/s=%.0f answered/s=%.0f ok/s=%.0f p50_ms=%.1f p99_ms=%.1f max_ms=%.1f cpu=%.0f%% timeouts=%ld errors=%ld",
              boards, expected / seconds, static_cast<double>(answered) / seconds, static_cast<double>(ok) / seconds, p50,
              p99, worst, pid > 0 ? 100 * cpu / seconds : 0.0, timeouts, errors);
  for (auto &[s, n] : statuses)
    if (s != 200) std::printf(" status%d=%ld", s, n);
  size_t inFlight = 0;
  for (auto &c : cs) inFlight += c.busy;
  // How long the relay took once a request was sent: reads, and changes (which wait for a commit).
  std::printf(" waiting_at_end=%zu serve_p99_read_ms=%.1f serve_p99_write_ms=%.1f\n", ready.size() + inFlight,
              pctOf(serveRead, 0.99), pctOf(serveWrite, 0.99));
  (void)sentTotal;
  return 0;
}
