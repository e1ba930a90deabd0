// The plug-in's few operating system calls: sockets (common/ net, each call checked against the
// lock), module path, shell, files and the cryptographic random source; POSIX stand-ins natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tavrin/net.h"

namespace tavrin::platform {

using Socket = net::Socket;
inline constexpr Socket kInvalidSocket = net::kInvalidSocket;

// Between a folder and a file name in paths this module makes.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Sockets are tavrin::net's (common/include/tavrin/net.h); the lock check sees every call.
inline bool netStartup() { return net::startup(); }
inline void netCleanup() { net::cleanup(); }
using net::KeptBytes;
using net::acceptClient, net::bindLoopbackAndListen, net::closeSocket, net::receiveSome, net::sendSome,
    net::setExclusiveAddress, net::setSendTimeout, net::sleepMs, net::tcpSocket, net::waitReadable;

// Full path of the module (DLL or program) that holds this code; empty when unknown.
std::string moduleFilePath();
// True when something exists at the path.
bool pathExists(const std::string& path);
// Reads the whole file as raw bytes; false when it cannot be opened.
bool readWholeFile(const std::string& path, std::string& out);
// ShellExecuteA(no window, "open", file, params, dir, normal); its result (above 32: started).
intptr_t shellOpen(const std::string& file, const std::string& params, const std::string& dir);
// Fills `out` from the OS cryptographic random source; false when it fails.
bool secureRandom(uint32_t* out, size_t count);

// Test seams: replace the shell (nullptr restores the platform's own) and observe every
// socket, file and shell call (the lock check hangs here).
using ShellHandler = std::function<intptr_t(const std::string&, const std::string&, const std::string&)>;
void setShellHandler(ShellHandler handler);
using CallObserver = void (*)(const char* what);
void setCallObserver(CallObserver observer);

}  // namespace tavrin::platform
