// Web messages from the board: every text goes through route(), the one dispatcher, which
// says what the window does with it. Texts not listed do nothing.
#pragma once
#include <string>
#include <string_view>

namespace desktop {

enum class BoardRequest {
  None,           // unknown or malformed: ignored
  ExitDone,       // the board's goodbye has finished
  PdcSend,        // type the PDC command into EuroScope
  UpdateInstall,  // start the update with `value` as the live-board password
  UpdateRefused,  // answer "update-failed:no live-board password"
};

struct Routed {
  BoardRequest request = BoardRequest::None;
  std::string value;  // the update password as 8-bit text
};

Routed route(std::wstring_view text);

// The answer to the board for the PDC typing's result (empty means typed).
std::wstring pdcAnswer(std::wstring_view failure);

}  // namespace desktop
