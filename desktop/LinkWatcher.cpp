// The link probe (a short TCP connect to the plug-in's port) and the thread that watches it.
#include "App.h"

#include <ws2tcpip.h>


namespace desktop {
namespace {

constexpr u_short kLinkPort = 17852;
constexpr long kProbeMs = 400;
constexpr DWORD kWatchMs = 3000;

DWORD WINAPI watch(void*) {
  // Taken before the loop, so a link that is already up posts nothing; only a change from silent
  // to answering does.
  bool was = linkAnswers();
  for (;;) {
    Sleep(kWatchMs);
    bool now = linkAnswers();
    if (now && !was) PostMessageW(app().window, kShowLink, 0, 0);
    was = now;
  }
}

}  // namespace

bool linkAnswers() {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  bool answers = false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s != INVALID_SOCKET) {
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kLinkPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a non-blocking socket this returns before the connection is made, so its result says
    // little; select below gives the verdict.
    connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    // Winsock reports a refused connect in this set; without it a refusal would last the whole
    // time limit.
    FD_SET(s, &failed);
    // 400 * 1000 gives 400000 microseconds, below the full second that belongs in the first field.
    timeval limit{0, kProbeMs * 1000};
    int ready = select(0, nullptr, &writable, &failed, &limit);
    answers = ready > 0 && FD_ISSET(s, &writable);
    closesocket(s);
  }
  WSACleanup();
  return answers;
}

void startLinkWatcher() {
  HANDLE thread = CreateThread(nullptr, 0, watch, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);
}

}  // namespace desktop
