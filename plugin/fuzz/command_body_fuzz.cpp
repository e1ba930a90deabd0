// Fuzzes the command body checks and the queue behind POST /cmd.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  tavrin::BoardCommand command;
  bool accepted = tavrin::parseCommandBody(body, command);
  if (accepted) {
    // What was accepted splits back into the body it came from.
    std::string joined = command.cs + "\n" + command.field + "\n" + command.value;
    if (joined != body) std::abort();
    if (command.cs.empty() || command.cs.size() > 12 || command.value.size() > 900) std::abort();
  }
  tavrin::BridgeServer server;
  std::string answer = server.acceptCommand(body);
  bool queued = answer.compare(0, 12, "HTTP/1.1 200") == 0;
  if (queued != accepted || server.commandQueue.size() != (accepted ? 1u : 0u)) std::abort();
  return 0;
}
