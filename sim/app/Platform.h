// What the simulator program needs from the operating system: loading the plug-in module,
// loopback sockets, the console and stop signals.
#pragma once
#include <EuroScopePlugIn.h>

#include <cstdint>
#include <string>

namespace simapp {

using InitFn = void (*)(EuroScopePlugIn::CPlugIn**);
using ExitFn = void (*)();

struct Module {
  void* handle = nullptr;
  InitFn init = nullptr;
  ExitFn exit = nullptr;
};
// Loads the plug-in and finds its two entry points by the names the host uses.
bool loadModule(const std::string& path, Module& out, std::string& error);
void freeModule(Module& m);

using Socket = std::intptr_t;
constexpr Socket kNoSocket = -1;
bool netStart();
// Listens on 127.0.0.1:port (0 picks a free port); `chosen` gets the port.
Socket listenLoopback(int port, int& chosen, std::string& error);
Socket acceptClient(Socket listener);
void closeSocket(Socket s);
// Waits up to `ms` for any of the sockets to be readable; marks them in `ready`.
int waitReadable(const Socket* sockets, int count, bool* ready, int ms);
// recv/send wrappers: bytes moved, 0 on close, -1 on error.
int receive(Socket s, char* buffer, int size);
bool sendAll(Socket s, const std::string& data);

bool stdinIsTerminal();
void onStopSignal(void (*handler)(int));

}  // namespace simapp
