// What the plug-in does at load: the access token, its own folder, the board loader and the
// start message.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "Identity.h"

namespace tavrin {

// 32 lowercase hex characters from the OS cryptographic random source; false (and `token`
// empty) when the source fails.
bool makeToken(std::string& token);

// The path up to, not including, its last "\" or "/"; empty without a separator.
std::string folderOf(std::string_view path);
// The folder of the module that holds this code (the plug-in DLL, not EuroScope).
std::string pluginFolder();

// Reads the file at `path` on every call, as raw bytes; false when it cannot be opened.
std::function<bool(std::string&)> fileLoader(std::string path);

// "Tavrin 1.5.3 ready. ..." or "Could not start: {reason}.".
std::string startMessage(bool running, std::string_view reason);

}  // namespace tavrin
