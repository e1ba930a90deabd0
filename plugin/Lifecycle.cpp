#include "Lifecycle.h"

#include <cstdint>
#include <cstdio>

#include "Platform.h"
#include "tavrin/release.h"

namespace tavrin {

bool makeToken(std::string& token) {
  token.clear();
  uint32_t words[4];
  if (!platform::secureRandom(words, 4)) return false;
  for (uint32_t w : words) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(w));
    token += hex;
  }
  return true;
}

std::string folderOf(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  if (path.empty() || cut == std::string_view::npos) return {};
  return std::string(path.substr(0, cut));
}

std::string pluginFolder() { return folderOf(platform::moduleFilePath()); }

std::function<bool(std::string&)> fileLoader(std::string path) {
  return [path = std::move(path)](std::string& out) { return platform::readWholeFile(path, out); };
}

std::string startMessage(bool running, std::string_view reason) {
  if (running) return brandText(releaseNumber()) + " ready. Type .tavrin to open Tavrin.";
  return "Could not start: " + std::string(reason) + ".";
}

}  // namespace tavrin
