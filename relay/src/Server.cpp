#include "Server.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <sys/socket.h>

#include "Access.h"
#include "tavrin/update.h"

namespace relay {
namespace {

using httplib::Request;
using httplib::Response;

void text(Response &res, int status, const std::string &body) {
  res.status = status;
  res.set_content(body + "\n", "text/plain; charset=utf-8");
}

// Ends the connection after this answer: the rest of the request was not read.
void closing(Response &res) { res.set_header("Connection", "close"); }

int64_t wallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Server::Server(const Config &config, Relay &relay)
    : config_(config),
      relay_(relay),
      origins_{config.origins},
      rate_(config.rate, config.burst),
      queue_(config.threads, std::chrono::milliseconds(config.shedMs)) {
  http_.new_task_queue = [this] { return new WorkQueueHandle(queue_); };
  http_.set_keep_alive_max_count(1000);
  http_.set_keep_alive_timeout(5);
  http_.set_read_timeout(5);
  http_.set_write_timeout(5);
  http_.set_tcp_nodelay(true);

  // Browsers ask first; only a board's origin gets an answer it can use.
  http_.set_pre_routing_handler([this](const Request &req, Response &res) {
    if (req.method != "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
    auto origin = req.get_header_value("Origin");
    if (req.has_header("Origin") && !origins_.allows(origin)) {
      text(res, 403, "bad origin");
    } else {
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "POST");
      res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Room-Key, X-Pass");
      res.set_header("Access-Control-Max-Age", "600");
    }
    return httplib::Server::HandlerResponse::Handled;
  });
  http_.set_post_routing_handler([this](const Request &req, Response &res) {
    auto origin = req.get_header_value("Origin");
    if (req.has_header("Origin") && origins_.allows(origin)) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
  });
  http_.set_error_handler(httplib::Server::HandlerWithResponse([](const Request &, Response &res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    text(res, res.status, res.status == 404 ? "not found" : "bad request");
    return httplib::Server::HandlerResponse::Handled;
  }));
  http_.set_exception_handler([](const Request &, Response &res, std::exception_ptr) {
    text(res, 500, "internal error");
  });
  // A body over the limit is refused before it is sent, when the client asks first.
  http_.set_expect_100_continue_handler([this](const Request &req, Response &) {
    auto length = req.get_header_value<uint64_t>("Content-Length");
    return length > config_.maxBody ? 413 : 100;
  });

  http_.Post("/sync", [this](const Request &req, Response &res, const httplib::ContentReader &read) {
    sync(req, res, read);
  });
  http_.Get("/sync", [](const Request &, Response &res) { text(res, 405, "use POST"); });
  http_.Post("/update/info", [this](const Request &req, Response &res) { updateInfo(req, res); });
  http_.Post("/update/file", [this](const Request &req, Response &res) { updateFile(req, res); });
}

std::string Server::clientAddress(const Request &req) const {
  if (config_.trustProxy) {
    // The proxy appends the address it saw; anything before it came from the client.
    auto fwd = req.get_header_value("X-Forwarded-For");
    auto comma = fwd.rfind(',');
    auto last = fwd.substr(comma == std::string::npos ? 0 : comma + 1);
    auto b = last.find_first_not_of(' '), e = last.find_last_not_of(' ');
    if (b != std::string::npos) return last.substr(b, e - b + 1);
  }
  return req.remote_addr;
}

void Server::sync(const Request &req, Response &res, const httplib::ContentReader &read) {
  // The body is read (and what is over the limit thrown away) before any answer, so the
  // answer reaches a client that is still sending; past the drain limit the connection ends.
  const size_t drainLimit = std::max<size_t>(4 * config_.maxBody, 16 * 1024 * 1024);
  if (req.has_header("Content-Length") && req.get_header_value<uint64_t>("Content-Length") > drainLimit) {
    text(res, 413, "request body larger than " + std::to_string(config_.maxBody) + " bytes");
    return closing(res);
  }
  std::string body;
  size_t seen = 0;
  bool over = false;
  bool whole = read([&](const char *data, size_t n) {
    seen += n;
    if (!over && body.size() + n <= config_.maxBody) body.append(data, n);
    else over = true, body.clear();
    return seen <= drainLimit;
  });
  if (over) {
    text(res, 413, "request body larger than " + std::to_string(config_.maxBody) + " bytes");
    return closing(res);
  }
  if (!whole) {
    text(res, 400, "the request body could not be read");
    return closing(res);
  }

  if (WorkQueue::shedding()) {
    text(res, 429, "busy: too many boards at once; try again");
    return closing(res);
  }
  if (req.has_header("Origin") && !origins_.allows(req.get_header_value("Origin"))) return text(res, 403, "bad origin");
  if (!rate_.take(clientAddress(req), std::chrono::steady_clock::now()))
    return text(res, 429, "too many requests from this address; slow down");
  if (!keyMatches(req.get_header_value("X-Room-Key"), config_.key)) return text(res, 401, "wrong room key");

  auto parsed = parseSync(body, ParseLimits{200, 30000, 8});
  if (!parsed.request) return text(res, parsed.status, parsed.reason);
  const auto &sync = *parsed.request;

  if (!config_.minVersion.empty() && !versionAtLeast(sync.ver, config_.minVersion))
    return text(res, 401, "update needed: this live board takes boards from " + config_.minVersion + " on");
  if (config_.signIn) {
    auto holder = passHolder(req.get_header_value("X-Pass"), config_.passSecret, wallMs() / 1000);
    if (holder.empty()) return text(res, 401, "sign in needed");
    if (!config_.allow.empty() && std::find(config_.allow.begin(), config_.allow.end(), holder) == config_.allow.end())
      return text(res, 401, "not on the list of this live board. Ask its staff to add " + holder + ".");
  }

  auto answer = relay_.sync(sync, wallMs());
  if (answer.status == 200) {
    res.status = 200;
    res.set_content(answer.body, "application/json");
  } else {
    text(res, answer.status, answer.body);
  }
}

namespace {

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

const size_t kMaxSetupBytes = 31457280;

}  // namespace

bool Server::updateAllowed(const Request &req, Response &res) {
  if (req.has_header("Origin") && !origins_.allows(req.get_header_value("Origin"))) {
    text(res, 403, "bad origin");
    return false;
  }
  if (!rate_.take(clientAddress(req), std::chrono::steady_clock::now())) {
    text(res, 429, "too many requests from this address; slow down");
    return false;
  }
  if (!keyMatches(req.get_header_value("X-Room-Key"), config_.key)) {
    text(res, 401, "wrong room key");
    return false;
  }
  return true;
}

void Server::updateInfo(const Request &req, Response &res) {
  if (!updateAllowed(req, res)) return;
  // Only a statement of the right shape is offered; a missing or broken one means none.
  if (config_.updateDir.empty()) return void(res.status = 204);
  auto statement = readWhole(std::filesystem::path(config_.updateDir) / "update-info.txt", 4096);
  if (!statement || !tavrin::parseUpdateStatement(*statement)) return void(res.status = 204);
  res.status = 200;
  res.set_content(*statement, "text/plain; charset=utf-8");
}

void Server::updateFile(const Request &req, Response &res) {
  if (!updateAllowed(req, res)) return;
  auto setup = config_.updateDir.empty() ? std::nullopt
                                         : readWhole(std::filesystem::path(config_.updateDir) / "Tavrin-Setup.exe", kMaxSetupBytes);
  if (!setup) return text(res, 404, "no update");
  res.status = 200;
  res.set_content(std::move(*setup), "application/octet-stream");
}

void HttpServer::widenBacklog() { ::listen(svr_sock_, 1024); }

int Server::bind(const std::string &host, int port) {
  int bound = port == 0 ? http_.bind_to_any_port(host) : (http_.bind_to_port(host, port) ? port : -1);
  if (bound > 0) http_.widenBacklog();
  return bound;
}

void Server::serve() { http_.listen_after_bind(); }

}  // namespace relay
