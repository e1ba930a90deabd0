// What the simulator program needs from the operating system: loading the plug-in module,
// loopback sockets, the console and stop signals.
#pragma once
#include <EuroScopePlugIn.h>

#include <cstdint>
#include <string>

#include "tavrin/net.h"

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

// Sockets are the plug-in's own loopback code in common/.
using Socket = tavrin::net::Socket;
constexpr Socket kNoSocket = tavrin::net::kInvalidSocket;
using tavrin::net::acceptClient;
using tavrin::net::closeSocket;
using tavrin::net::receiveSome;
using tavrin::net::waitReadable;
// Listens on 127.0.0.1:port (0 picks a free port); `chosen` gets the port.
Socket listenLoopback(int port, int& chosen, std::string& error);
bool sendAll(Socket s, const std::string& data);

// Closes another listener of this process on 127.0.0.1:port (a plug-in's) and opens it again
// later in the same descriptor, so its owner goes on waiting on it: meanwhile connections are
// refused, as when the plug-in stops answering. Natively only.
bool setPortOpen(int port, bool open, std::string& error);

bool stdinIsTerminal();
void onStopSignal(void (*handler)(int));

}  // namespace simapp
