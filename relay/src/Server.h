// The relay's HTTP side: routes, CORS, the checks every request passes before the rooms see
// it, and the limits on what a request may be.
#pragma once

#include <httplib.h>

#include "Access.h"
#include "Config.h"
#include "RateLimit.h"
#include "Relay.h"
#include "WorkQueue.h"

namespace relay {

// cpp-httplib listens with a backlog of 5: boards that connect together would see their
// connections dropped and retried seconds later. The backlog is raised after binding.
class HttpServer : public httplib::Server {
 public:
  void widenBacklog();
};

class Server {
 public:
  Server(const Config &config, Relay &relay);
  // Binds; port 0 takes any free port. Returns the port, or -1.
  int bind(const std::string &host, int port);
  // Serves until the process ends.
  void serve();

 private:
  void sync(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &read);
  std::string clientAddress(const httplib::Request &req) const;
  // The checks both update endpoints share; false when `res` already holds the refusal.
  bool updateAllowed(const httplib::Request &req, httplib::Response &res);
  void updateInfo(const httplib::Request &req, httplib::Response &res);
  void updateFile(const httplib::Request &req, httplib::Response &res);

  const Config &config_;
  Relay &relay_;
  Origins origins_;
  RateLimit rate_;
  WorkQueue queue_;
  HttpServer http_;
};

}  // namespace relay
