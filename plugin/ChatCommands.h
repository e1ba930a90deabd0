// The chat commands .tavrin, .ostrel and .czwg.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tavrin {

struct ChatContext {
  bool running = false;
  bool& readOnly;
  int port = 17852;
  std::string folder;                           // where Tavrin.exe would be
  std::function<void(const std::string&)> say;  // shows one message to the controller
};

// Handles one command line; false when it is not one of ours.
bool compileCommand(std::string_view line, ChatContext& context);

// "Link running, read-only. Commands: ..."
std::string statusText(bool running, bool readOnly);

}  // namespace tavrin
