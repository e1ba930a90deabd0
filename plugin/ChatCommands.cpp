#include "ChatCommands.h"

#include "Platform.h"
#include "tavrin/text.h"

namespace tavrin {

namespace {

void openBoard(ChatContext& context, bool browser) {
  if (!context.running) {
    context.say("The link is not running.");
    return;
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(context.port) + "/";
  if (!browser) {
    const std::string program = context.folder + platform::kPathSeparator + "Tavrin.exe";
    if (platform::pathExists(program) && platform::shellOpen(program, address, context.folder) > 32) {
      context.say("Opening Tavrin.");
      return;
    }
  }
  platform::shellOpen(address, "", "");
  context.say("Opening " + address);
}

}  // namespace

std::string statusText(bool running, bool readOnly) {
  std::string text = running ? "Link running" : "Link stopped";
  if (readOnly) text += ", read-only";
  return text + ". Commands: .tavrin, .tavrin browser, .tavrin readonly on, .tavrin readonly off";
}

bool compileCommand(std::string_view line, ChatContext& context) {
  std::vector<std::string> words = splitWords(line, " \t\r\n");
  for (std::string& w : words) w = asciiLower(w);
  if (words.empty() || (words[0] != ".tavrin" && words[0] != ".ostrel" && words[0] != ".czwg")) return false;
  if (words.size() == 1 || words[1] == "open") {
    openBoard(context, false);
  } else if (words[1] == "browser") {
    openBoard(context, true);
  } else if (words[1] == "readonly" && words.size() >= 3) {
    context.readOnly = words[2] != "off";
    context.say(context.readOnly ? "Read-only: the board cannot change anything." : "The board can make changes.");
  } else {
    context.say(statusText(context.running, context.readOnly));
  }
  return true;
}

}  // namespace tavrin
