// The Windows side of the seam: Winsock 2, the module path, the shell, files and rand_s.
#define _CRT_RAND_S
#include <stdlib.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "LockCheck.h"
#include "Platform.h"

namespace tavrin::platform {

const Socket kInvalidSocket = INVALID_SOCKET;

bool netStartup() {
  WSADATA data;
  return WSAStartup(0x0202, &data) == 0;
}

void netCleanup() { WSACleanup(); }

Socket tcpSocket() {
  checkUnlocked("socket");
  return ::socket(AF_INET, SOCK_STREAM, 0);
}

void setExclusiveAddress(Socket s) {
  checkUnlocked("setsockopt");
  BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
}

bool bindLoopbackAndListen(Socket s, int port, int backlog, int& boundPort) {
  checkUnlocked("bind");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  if (::listen(s, backlog) != 0) return false;
  int len = sizeof addr;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
  boundPort = ntohs(addr.sin_port);
  return true;
}

bool waitReadable(const std::vector<Socket>& sockets, std::vector<bool>& readable, int timeoutMs) {
  checkUnlocked("select");
  fd_set set;
  FD_ZERO(&set);
  for (Socket s : sockets) FD_SET(s, &set);
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  readable.assign(sockets.size(), false);
  if (sockets.empty()) {
    ::Sleep(static_cast<DWORD>(timeoutMs));
    return true;
  }
  if (::select(0, &set, nullptr, nullptr, &tv) == SOCKET_ERROR) return false;
  for (size_t i = 0; i < sockets.size(); ++i) readable[i] = FD_ISSET(sockets[i], &set) != 0;
  return true;
}

Socket acceptClient(Socket listening) {
  checkUnlocked("accept");
  return ::accept(listening, nullptr, nullptr);
}

void setSendTimeout(Socket s, int ms) {
  checkUnlocked("setsockopt");
  DWORD value = static_cast<DWORD>(ms);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}

int receiveSome(Socket s, char* buffer, int size) {
  checkUnlocked("recv");
  return ::recv(s, buffer, size, 0);
}

int sendSome(Socket s, const char* data, int size) {
  checkUnlocked("send");
  return ::send(s, data, size, 0);
}

void closeSocket(Socket s) {
  checkUnlocked("close");
  if (s != INVALID_SOCKET) ::closesocket(s);
}

void sleepMs(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

std::string moduleFilePath() {
  checkUnlocked("module");
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&moduleFilePath), &module))
    return {};
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::string(path, n);
}

bool pathExists(const std::string& path) {
  checkUnlocked("attributes");
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool readWholeFile(const std::string& path, std::string& out) {
  checkUnlocked("file");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  std::fclose(f);
  return true;
}

intptr_t systemShellOpen(const std::string& file, const std::string& params, const std::string& dir) {
  HINSTANCE r = ShellExecuteA(nullptr, "open", file.c_str(), params.empty() ? nullptr : params.c_str(),
                              dir.empty() ? nullptr : dir.c_str(), SW_SHOWNORMAL);
  return reinterpret_cast<intptr_t>(r);
}

bool secureRandom(uint32_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return false;
    out[i] = value;
  }
  return true;
}

}  // namespace tavrin::platform
