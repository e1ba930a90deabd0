// What the plug-in object owns and does, in GNU C++: the bridge server, its listener, the
// link flag and the read-only mode; the chat commands; the timer's commands and snapshot.
// The host's plug-in class (Ostrel) holds one and reaches it only through the C calls
// below, which never let an exception out.
#pragma once

namespace EuroScopePlugIn {
class CPlugIn;
}

namespace tavrin {
struct PlugInCore;
}

extern "C" {
// Starts the link and shows the start message through `host`; null when even that failed.
tavrin::PlugInCore* tavrin_core_create(EuroScopePlugIn::CPlugIn* host);
// A chat command line; true when it was one of ours.
bool tavrin_core_command(tavrin::PlugInCore* core, const char* commandLine);
void tavrin_core_timer(tavrin::PlugInCore* core);
// Stops the listener (its thread ends) and frees the core.
void tavrin_core_destroy(tavrin::PlugInCore* core);
}
