#include "Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tavrin/update.h"

namespace relay {
namespace {

constexpr uint64_t kListener = 0, kWake = 1;
constexpr auto kIdle = std::chrono::seconds(5);        // keep-alive, and between pieces of a request
constexpr auto kLinger = std::chrono::seconds(2);      // reading what follows a last answer
constexpr auto kTick = std::chrono::milliseconds(50);  // timers' granularity
constexpr size_t kMaxBuffered = 65536;                 // read ahead of the request being answered
constexpr unsigned kMaxPerConnection = 1000;
const size_t kMaxSetupBytes = 31457280;

int64_t wallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A whole file, or nothing when it cannot be read or is over `limit` bytes.
std::optional<std::string> readWhole(const std::filesystem::path &path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
    if (bytes.size() > limit) return std::nullopt;
  }
  return bytes;
}

std::string peerAddress(const sockaddr_storage &a) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(a).sin_addr, text, sizeof text);
  else if (a.ss_family == AF_INET6) inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(a).sin6_addr, text, sizeof text);
  return text;
}

// Descriptors the process may hold, raised to what the system allows.
size_t openFileLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
  if (r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
    getrlimit(RLIMIT_NOFILE, &r);
  }
  return r.rlim_cur == RLIM_INFINITY ? size_t{1} << 20 : static_cast<size_t>(r.rlim_cur);
}

}  // namespace

struct Server::Conn {
  enum Phase { Reading, Saving, Writing, Lingering };
  Conn(uint64_t id_, int fd_, std::string addr_, const HttpLimits &limits) : id(id_), fd(fd_), addr(std::move(addr_)), parser(limits) {}
  uint64_t id;
  int fd;
  std::string addr;
  Phase phase = Reading;
  HttpParser parser;
  std::string in, out;
  size_t inPos = 0, outPos = 0;
  bool slot = false, shed = false, dead = false;
  bool headSeen = false;  // the head of the request being read was looked at
  bool stalled = false;   // reading stopped with more to read
  bool peerDone = false;  // the client sends no more
  bool closeAfter = false;
  unsigned served = 0;
  Clock::time_point queuedAt{}, deadline{};
  // What the answer needs of a request waiting for the store.
  std::optional<SyncRequest> pending;
  int64_t pendingNow = 0;
  std::string origin;
  bool hasOrigin = false, keepAlive = true;
};

Server::Server(const Config &config, Relay &relay)
    : config_(config), relay_(relay), key_(config.key), origins_{config.origins}, rate_(config.rate, config.burst) {
  limits_.maxBody = config.maxBody;
  // Past this much, a body over the limit is not read to its end: the connection ends.
  limits_.drainLimit = std::max<size_t>(4 * config.maxBody, 16 * 1024 * 1024);
  // A few descriptors are the store's, the listener's and the loop's own.
  slots_ = std::min(config.threads, std::max<size_t>(openFileLimit(), 64) - 32);
}

Server::~Server() {
  for (auto &[_, c] : conns_)
    if (!c->dead) ::close(c->fd);
  for (int fd : {listen_, epoll_, wake_})
    if (fd >= 0) ::close(fd);
}

int Server::bind(const std::string &host, int port) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  for (auto *a = found; a && listen_ < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Boards that connect together must not see their connections dropped and retried.
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4096) == 0) listen_ = fd;
    else ::close(fd);
  }
  freeaddrinfo(found);
  if (listen_ < 0) return -1;
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(listen_, reinterpret_cast<sockaddr *>(&bound), &len);
  return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(bound).sin6_port
                                           : reinterpret_cast<sockaddr_in &>(bound).sin_port);
}

void Server::serve() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kListener;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &ev);
  ev.data.u64 = kWake;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);

  epoll_event events[512];
  for (;;) {
    int n = epoll_wait(epoll_, events, 512, static_cast<int>(kTick.count()));
    auto now = Clock::now();
    for (int i = 0; i < n; ++i) {
      auto tag = events[i].data.u64;
      if (tag == kListener) {
        accept(now);
        continue;
      }
      if (tag == kWake) {
        saved();
        continue;
      }
      auto it = conns_.find(tag);
      if (it == conns_.end()) continue;
      Conn &c = *it->second;
      auto e = events[i].events;
      if (e & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) readable(c, now, !(e & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)));
      if ((e & EPOLLOUT) && !c.dead) writable(c, now);
    }
    // Freed slots go to the connections that waited longest.
    while (serving_ < slots_ && !queued_.empty()) {
      auto it = conns_.find(queued_.front());
      queued_.pop_front();
      if (it == conns_.end() || it->second->dead || it->second->shed) continue;
      it->second->slot = true;
      ++serving_;
      resume(*it->second, now);
    }
    if (now - swept_ >= kTick) sweep(now);
    for (auto id : dead_) conns_.erase(id);
    dead_.clear();
    // Out of descriptors earlier: take connections again once some have ended, or after a
    // while (memory short, or none open that could end).
    if (!accepting_ && (conns_.size() < pausedAt_ || now - pausedSince_ >= std::chrono::seconds(1))) {
      epoll_event again{};
      again.events = EPOLLIN;
      again.data.u64 = kListener;
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &again) == 0) accepting_ = true;
    }
  }
}

void Server::accept(Clock::time_point now) {
  for (int i = 0; i < 256; ++i) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(listen_, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: the listen queue holds the rest until connections end.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
        accepting_ = false;
        pausedAt_ = conns_.size();
        pausedSince_ = now;
      }
      return;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    uint64_t id = ++nextId_;
    auto c = std::make_unique<Conn>(id, fd, peerAddress(peer), limits_);
    c->deadline = now + kIdle;
    if (serving_ < slots_ && queued_.empty()) {
      c->slot = true;
      ++serving_;
    } else {
      c->queuedAt = now;
      queued_.push_back(id);
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.u64 = id;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
      if (c->slot) --serving_;
      ::close(fd);
      continue;
    }
    conns_.emplace(id, std::move(c));
  }
}

void Server::readable(Conn &c, Clock::time_point now, bool shortReadDrains) {
  static char buf[65536];
  while (!c.dead) {
    // Input nobody is taking yet (an answer under way, or a whole request waiting for its
    // turn) is read ahead only so far.
    bool taking = c.phase == Conn::Lingering ||
                  (c.phase == Conn::Reading && c.parser.state() != HttpParser::State::Done);
    if (!taking && c.in.size() - c.inPos >= kMaxBuffered) {
      c.stalled = true;
      return;
    }
    ssize_t n = ::read(c.fd, buf, sizeof buf);
    if (n > 0) {
      if (c.phase == Conn::Lingering) continue;
      c.in.append(buf, static_cast<size_t>(n));
      c.deadline = now + kIdle;
      if (c.phase == Conn::Reading) advance(c, now);
      // A stream read short of the buffer took all there was; what comes later is a new edge.
      if (shortReadDrains && static_cast<size_t>(n) < sizeof buf) return;
    } else if (n == 0) {
      c.peerDone = true;
      // Nothing more will come: a request not yet whole never will be.
      if (c.phase == Conn::Reading || c.phase == Conn::Lingering) close(c);
      else c.closeAfter = true;
      return;
    } else if (errno == EINTR) {
      continue;
    } else {
      if (errno != EAGAIN && errno != EWOULDBLOCK) close(c);
      return;
    }
  }
}

void Server::writable(Conn &c, Clock::time_point now) {
  if (c.outPos == c.out.size()) return;
  flush(c, now);
  resume(c, now);
}

void Server::resume(Conn &c, Clock::time_point now) {
  if (c.dead || c.phase != Conn::Reading) return;
  advance(c, now);
  if (c.stalled && !c.dead && c.phase == Conn::Reading && c.parser.state() != HttpParser::State::Done) {
    c.stalled = false;
    readable(c, now);
  }
}

void Server::advance(Conn &c, Clock::time_point now) {
  while (!c.dead && c.phase == Conn::Reading) {
    auto &p = c.parser;
    if (c.inPos < c.in.size() && (p.state() == HttpParser::State::Head || p.state() == HttpParser::State::Body)) {
      c.inPos += p.feed(c.in.data() + c.inPos, c.in.size() - c.inPos);
      if (c.inPos == c.in.size()) c.in.clear(), c.inPos = 0;
      else if (c.inPos >= kMaxBuffered) c.in.erase(0, c.inPos), c.inPos = 0;
    }
    if (!c.headSeen && p.state() != HttpParser::State::Head) {
      c.headSeen = true;
      auto origin = p.request().header("origin");
      c.hasOrigin = origin != nullptr;
      c.origin = origin ? *origin : std::string();
      c.keepAlive = p.request().keepAlive();
      if (p.wantsContinue() && p.state() == HttpParser::State::Body) {
        // A body over the limit is refused before it is sent, when the client asks first.
        if (p.bodyTooLarge())
          return respond(c, text(413, "request body larger than " + std::to_string(config_.maxBody) + " bytes", true), now);
        c.out += "HTTP/1.1 100 Continue\r\n\r\n";
        flush(c, now);
        if (c.dead) return;
      }
    }
    if (p.state() == HttpParser::State::Failed) return respond(c, text(p.status(), p.reason(), true), now);
    if (p.state() != HttpParser::State::Done) return;
    if (!c.slot) {
      // No slot yet: answered when one frees, or refused once it has waited too long.
      if (c.shed) respond(c, text(429, "busy: too many boards at once; try again", true), now);
      return;
    }
    handle(c, now);
    if (c.phase == Conn::Writing) flush(c, now);
  }
}

void Server::handle(Conn &c, Clock::time_point now) {
  const auto &req = c.parser.request();
  std::optional<Response> res;
  try {
    res = route(c, req);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "relay: a request failed: %s\n", e.what());
    res = text(500, "internal error");
  }
  if (res) respond(c, std::move(*res), now);
  else c.phase = Conn::Saving;
}

void Server::respond(Conn &c, Response res, Clock::time_point now) {
  Headers h;
  if (res.status != 204) h.emplace_back("Content-Type", res.type);
  if (res.status == 204 && c.parser.request().method == "OPTIONS" && c.parser.state() == HttpParser::State::Done) {
    h.emplace_back("Access-Control-Allow-Methods", "POST");
    h.emplace_back("Access-Control-Allow-Headers", "Content-Type, X-Room-Key, X-Pass");
    h.emplace_back("Access-Control-Max-Age", "600");
  }
  if (c.hasOrigin && origins_.allows(c.origin)) {
    h.emplace_back("Access-Control-Allow-Origin", c.origin);
    h.emplace_back("Vary", "Origin");
  }
  h.emplace_back("Cache-Control", "no-store");
  h.emplace_back("X-Content-Type-Options", "nosniff");
  ++c.served;
  bool keep = !res.close && c.keepAlive && !c.peerDone && !c.closeAfter && !c.shed && c.served < kMaxPerConnection &&
              c.parser.request().method != "HEAD";
  c.closeAfter = !keep;
  c.out += httpResponse(res.status, h, res.body, keep);
  c.phase = Conn::Writing;
  c.pending.reset();
  flush(c, now);
}

void Server::flush(Conn &c, Clock::time_point now) {
  while (c.outPos < c.out.size()) {
    ssize_t n = ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
    if (n > 0) {
      c.outPos += static_cast<size_t>(n);
      c.deadline = now + kIdle;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) close(c);
      return;
    }
  }
  c.out.clear(), c.outPos = 0;
  if (c.phase != Conn::Writing) return;
  if (c.closeAfter) {
    // What the client still sends is read and dropped for a while, so that closing does not
    // reset the connection before the client has read the answer.
    shutdown(c.fd, SHUT_WR);
    c.phase = Conn::Lingering;
    c.deadline = now + kLinger;
    if (c.peerDone) close(c);
    return;
  }
  c.phase = Conn::Reading;
  c.parser.reset();
  c.headSeen = false;
  c.deadline = now + kIdle;
}

void Server::close(Conn &c) {
  if (c.dead) return;
  c.dead = true;
  dead_.push_back(c.id);
  ::close(c.fd);
  if (c.slot) --serving_, c.slot = false;
}

void Server::saved() {
  uint64_t count = 0;
  if (::read(wake_, &count, sizeof count) < 0 && errno != EAGAIN) return;
  std::vector<std::pair<uint64_t, bool>> done;
  {
    std::lock_guard lock(savedMutex_);
    done.swap(saved_);
  }
  auto now = Clock::now();
  for (auto [id, ok] : done) {
    auto it = conns_.find(id);
    if (it == conns_.end() || it->second->dead || it->second->phase != Conn::Saving) continue;
    Conn &c = *it->second;
    auto answer = relay_.answerSaved(*c.pending, c.pendingNow, ok);
    respond(c, fromAnswer(std::move(answer)), now);
    resume(c, now);
  }
}

void Server::sweep(Clock::time_point now) {
  swept_ = now;
  // A connection that waited the shedding time for a slot is answered 429 at once.
  while (!queued_.empty()) {
    auto it = conns_.find(queued_.front());
    if (it != conns_.end() && !it->second->dead && now - it->second->queuedAt <= std::chrono::milliseconds(config_.shedMs))
      break;
    queued_.pop_front();
    if (it == conns_.end() || it->second->dead) continue;
    it->second->shed = true;
    resume(*it->second, now);
  }
  // A whole request waiting for a slot is the shedding's to answer, not the idle time's.
  for (auto &[_, c] : conns_)
    if (!c->dead && c->phase != Conn::Saving && c->deadline < now &&
        (c->slot || c->shed || c->parser.state() != HttpParser::State::Done))
      close(*c);
}

std::optional<Server::Response> Server::route(Conn &c, const HttpRequest &req) {
  auto path = std::string_view(req.target).substr(0, req.target.find('?'));
  if (req.method == "OPTIONS") {
    // Browsers ask first; only a board's origin gets an answer it can use.
    if (c.hasOrigin && !origins_.allows(c.origin)) return text(403, "bad origin");
    return Response{204, ""};
  }
  if (path == "/sync") {
    if (req.method != "POST") return text(405, "use POST");
    return sync(c, req);
  }
  if (path == "/update/info" && req.method == "POST") return updateInfo(c, req);
  if (path == "/update/file" && req.method == "POST") return updateFile(c, req);
  return text(404, "not found");
}

std::string Server::clientAddress(const Conn &c, const HttpRequest &req) const {
  if (config_.trustProxy) {
    // The proxy appends the address it saw; anything before it came from the client.
    auto h = req.header("x-forwarded-for");
    std::string fwd = h ? *h : std::string();
    auto comma = fwd.rfind(',');
    auto last = fwd.substr(comma == std::string::npos ? 0 : comma + 1);
    auto b = last.find_first_not_of(' '), e = last.find_last_not_of(' ');
    if (b != std::string::npos) return last.substr(b, e - b + 1);
  }
  return c.addr;
}

std::optional<Server::Response> Server::sync(Conn &c, const HttpRequest &req) {
  if (c.hasOrigin && !origins_.allows(c.origin)) return text(403, "bad origin");
  if (!rate_.take(clientAddress(c, req), Clock::now()))
    return text(429, "too many requests from this address; slow down");
  auto key = req.header("x-room-key");
  if (!key_.matches(key ? *key : std::string_view())) return text(401, "wrong room key");

  auto parsed = parseSync(req.body, ParseLimits{200, 30000, 8});
  if (!parsed.request) return text(parsed.status, parsed.reason);
  const auto &sync = *parsed.request;

  if (!config_.minVersion.empty() && !versionAtLeast(sync.ver, config_.minVersion))
    return text(401, "update needed: this live board takes boards from " + config_.minVersion + " on");
  if (config_.signIn) {
    auto pass = req.header("x-pass");
    auto holder = passHolder(pass ? *pass : std::string_view(), config_.passSecret, wallMs() / 1000);
    if (holder.empty()) return text(401, "sign in needed");
    if (!config_.allow.empty() && std::find(config_.allow.begin(), config_.allow.end(), holder) == config_.allow.end())
      return text(401, "not on the list of this live board. Ask its staff to add " + holder + ".");
  }

  int64_t now = wallMs();
  auto answer = relay_.sync(sync, now, [this, id = c.id](bool ok) {
    bool first;
    {
      std::lock_guard lock(savedMutex_);
      first = saved_.empty();
      saved_.emplace_back(id, ok);
    }
    if (first) {
      uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);
    }
  });
  if (!answer) {
    c.pending = std::move(*parsed.request);
    c.pendingNow = now;
    return std::nullopt;
  }
  return fromAnswer(std::move(*answer));
}

std::optional<Server::Response> Server::updateRefusal(const Conn &c, const HttpRequest &req) {
  if (c.hasOrigin && !origins_.allows(c.origin)) return text(403, "bad origin");
  if (!rate_.take(clientAddress(c, req), Clock::now()))
    return text(429, "too many requests from this address; slow down");
  auto key = req.header("x-room-key");
  if (!key_.matches(key ? *key : std::string_view())) return text(401, "wrong room key");
  return std::nullopt;
}

Server::Response Server::updateInfo(const Conn &c, const HttpRequest &req) {
  if (auto refused = updateRefusal(c, req)) return *refused;
  // Only a statement of the right shape is offered; a missing or broken one means none.
  if (config_.updateDir.empty()) return Response{204, ""};
  auto statement = readWhole(std::filesystem::path(config_.updateDir) / "update-info.txt", 4096);
  if (!statement || !tavrin::parseUpdateStatement(*statement)) return Response{204, ""};
  return Response{200, std::move(*statement)};
}

Server::Response Server::updateFile(const Conn &c, const HttpRequest &req) {
  if (auto refused = updateRefusal(c, req)) return *refused;
  auto setup = config_.updateDir.empty() ? std::nullopt
                                         : readWhole(std::filesystem::path(config_.updateDir) / "Tavrin-Setup.exe", kMaxSetupBytes);
  if (!setup) return text(404, "no update");
  return Response{200, std::move(*setup), "application/octet-stream"};
}

}  // namespace relay
