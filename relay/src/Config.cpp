#include "Config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "Access.h"

namespace relay {
namespace {

using nlohmann::json;

[[noreturn]] void bad(const std::string &path, const std::string &what) {
  throw std::runtime_error("settings " + path + ": " + what);
}

template <class T>
void number(const json &s, const std::string &path, const char *name, T &out, double lo, double hi, double scale = 1) {
  auto it = s.find(name);
  if (it == s.end()) return;
  if (!it->is_number() || it->get<double>() < lo || it->get<double>() > hi)
    bad(path, std::string(name) + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  out = static_cast<T>(it->get<double>() * scale);
}

std::vector<std::string> texts(const json &s, const std::string &path, const char *name, std::vector<std::string> dflt) {
  auto it = s.find(name);
  if (it == s.end()) return dflt;
  if (!it->is_array()) bad(path, std::string(name) + " must be a list of texts");
  std::vector<std::string> out;
  for (const auto &e : *it) {
    if (!e.is_string()) bad(path, std::string(name) + " must be a list of texts");
    out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace

Config loadConfig(const std::string &path) {
  std::ifstream in(path);
  if (!in) bad(path, "cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  json s;
  try {
    s = json::parse(text.str());
  } catch (const json::exception &e) {
    bad(path, std::string("not JSON: ") + e.what());
  }
  if (!s.is_object()) bad(path, "not a JSON object");

  Config c;
  if (!s.contains("LIVE_KEY") || !s["LIVE_KEY"].is_string() || s["LIVE_KEY"].get<std::string>().empty())
    bad(path, "LIVE_KEY is missing");
  c.key = s["LIVE_KEY"].get<std::string>();
  if (!s.contains("LIVE_URL") || !s["LIVE_URL"].is_string()) bad(path, "LIVE_URL is missing");
  std::smatch m;
  auto url = s["LIVE_URL"].get<std::string>();
  static const std::regex origin(R"(^(https?)://([^/:\s]+|\[[0-9a-fA-F:]+\])(?::(\d{1,5}))?(/.*)?$)");
  if (!std::regex_match(url, m, origin)) bad(path, "LIVE_URL is not an http or https address");
  c.port = m[3].matched ? std::stoi(m[3].str()) : (m[1] == "https" ? 443 : 80);

  if (s.contains("RELAY_LISTEN")) {
    if (!s["RELAY_LISTEN"].is_string()) bad(path, "RELAY_LISTEN must be an address");
    c.listen = s["RELAY_LISTEN"].get<std::string>();
  }
  if (s.contains("RELAY_MIN_VERSION")) {
    if (!s["RELAY_MIN_VERSION"].is_string() || !isVersion(s["RELAY_MIN_VERSION"].get<std::string>()))
      bad(path, "RELAY_MIN_VERSION must be three dotted numbers");
    c.minVersion = s["RELAY_MIN_VERSION"].get<std::string>();
  }
  if (s.contains("RELAY_SIGN_IN")) {
    if (!s["RELAY_SIGN_IN"].is_boolean()) bad(path, "RELAY_SIGN_IN must be true or false");
    c.signIn = s["RELAY_SIGN_IN"].get<bool>();
  }
  if (s.contains("RELAY_PASS_SECRET")) {
    if (!s["RELAY_PASS_SECRET"].is_string()) bad(path, "RELAY_PASS_SECRET must be text");
    c.passSecret = s["RELAY_PASS_SECRET"].get<std::string>();
  }
  c.allow = texts(s, path, "RELAY_ALLOW", {});
  if ((c.signIn || !c.allow.empty()) && c.passSecret.size() < 32)
    bad(path, "RELAY_SIGN_IN and RELAY_ALLOW need RELAY_PASS_SECRET of at least 32 characters");
  if (!c.allow.empty()) c.signIn = true;
  c.origins = texts(s, path, "RELAY_ORIGINS", c.origins);
  if (s.contains("RELAY_TRUST_PROXY")) {
    if (!s["RELAY_TRUST_PROXY"].is_boolean()) bad(path, "RELAY_TRUST_PROXY must be true or false");
    c.trustProxy = s["RELAY_TRUST_PROXY"].get<bool>();
  }
  if (s.contains("RELAY_DISK_SYNC")) {
    auto v = s["RELAY_DISK_SYNC"];
    if (!v.is_string() || (v != "full" && v != "normal")) bad(path, "RELAY_DISK_SYNC must be \"full\" or \"normal\"");
    c.syncFull = v == "full";
  }
  if (s.contains("RELAY_UPDATE_DIR")) {
    if (!s["RELAY_UPDATE_DIR"].is_string()) bad(path, "RELAY_UPDATE_DIR must be a folder");
    c.updateDir = s["RELAY_UPDATE_DIR"].get<std::string>();
  }
  number(s, path, "RELAY_MAX_BODY_KB", c.maxBody, 16, 65536, 1024);
  number(s, path, "RELAY_MAX_REPLY_KB", c.maxReply, 64, 65536, 1024);
  number(s, path, "RELAY_MAX_VALUES", c.maxValues, 1, 1e7);
  number(s, path, "RELAY_MAX_ROOMS", c.maxRooms, 1, 1e6);
  number(s, path, "RELAY_MAX_ROOM_MB", c.maxRoomBytes, 0.0625, 4096, 1024 * 1024);
  number(s, path, "RELAY_MAX_STORE_MB", c.maxStoreBytes, 1, 1e6, 1024 * 1024);
  number(s, path, "RELAY_MAX_PEERS", c.maxPeers, 1, 10000);
  number(s, path, "RELAY_RATE", c.rate, 0.1, 1e6);
  number(s, path, "RELAY_BURST", c.burst, 1, 1e6);
  number(s, path, "RELAY_PRUNE_DAYS", c.pruneMs, 0.00001, 3650, 24.0 * 3600 * 1000);
  number(s, path, "RELAY_THREADS", c.threads, 2, 1e6);
  number(s, path, "RELAY_SHED_MS", c.shedMs, 10, 7000);
  number(s, path, "RELAY_WAIT_MS", c.waitMs, 500, 15000);
  return c;
}

}  // namespace relay
