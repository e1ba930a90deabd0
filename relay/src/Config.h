// The relay's settings, read from the deployment settings file: LIVE_URL and LIVE_KEY as
// the boards have them, and the optional RELAY_* keys with their defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace relay {

struct Config {
  std::string key;             // LIVE_KEY
  int port = 0;                // from LIVE_URL unless given
  std::string listen = "127.0.0.1";
  std::string minVersion;      // empty: every version
  bool signIn = false;
  std::string passSecret;
  std::vector<std::string> allow;  // pass ids let in; empty: everyone signed in
  std::vector<std::string> origins{"http://127.0.0.1:17852", "http://localhost:17852", "null"};
  bool trustProxy = false;     // take the client address from X-Forwarded-For
  size_t maxBody = 2 * 1024 * 1024;
  size_t maxReply = 1024 * 1024;
  size_t maxValues = 20000;    // per room
  size_t maxRooms = 2000;
  size_t maxRoomBytes = 16 * 1024 * 1024;
  size_t maxStoreBytes = size_t{1024} * 1024 * 1024;
  size_t maxPeers = 50;        // per room
  double rate = 20, burst = 40;
  int64_t pruneMs = int64_t{30} * 24 * 3600 * 1000;
  size_t threads = 10000;      // connections served at once (the name is older than the event loop)
  int64_t shedMs = 2000;
  int64_t waitMs = 500;
  bool syncFull = true;        // every commit flushed to the disk, not only handed to the system
  std::string updateDir;       // the signed release folder; empty: no update offered
};

// Reads the file; a missing or invalid key is an error with its name.
Config loadConfig(const std::string &path);

}  // namespace relay
