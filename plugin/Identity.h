// The plug-in's name: registered with the host, and the handler and sender of its messages.
// Without includes, so that the Microsoft-ABI part can use it too.
#pragma once

namespace tavrin {

inline constexpr const char* kPluginName = "Tavrin";

}  // namespace tavrin
