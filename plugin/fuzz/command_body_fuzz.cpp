// Fuzzes the command body checks and the queue behind POST /cmd.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "RouteRewrite.h"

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
  // Route rewriting over any text: the body as the route, an accepted procedure value (or
  // none) as the new procedure and runway.
  std::string procedure, runway;
  if (accepted && (command.field == "depproc" || command.field == "arrproc")) {
    size_t bar = command.value.find('|');
    procedure = command.value.substr(0, bar);
    runway = command.value.substr(bar + 1);
  }
  std::vector<std::string> known = {"KENPA", std::string(body.substr(0, 8))};
  for (bool departure : {true, false}) {
    std::string out = tavrin::rewriteRoute(body, departure, "CYWG", procedure, runway, known);
    if (out.size() > body.size() + procedure.size() + runway.size() + 6) std::abort();
    if (!out.empty() && (out.front() == ' ' || out.back() == ' ')) std::abort();
    if (out.find("  ") != std::string::npos) std::abort();
  }
  tavrin::BridgeServer server;
  std::string answer = server.acceptCommand(body);
  bool queued = answer.compare(0, 12, "HTTP/1.1 200") == 0;
  if (queued != accepted || server.commandQueue.size() != (accepted ? 1u : 0u)) std::abort();
  return 0;
}
