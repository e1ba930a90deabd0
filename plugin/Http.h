// HTTP answers of the bridge server.
#pragma once
#include <string>
#include <string_view>

namespace tavrin {

// A whole answer: status line, Content-Type, Content-Length, the fixed security headers,
// "Connection: close", the empty line and the body.
std::string makeResponse(int status, std::string_view contentType, std::string_view body);

}  // namespace tavrin
