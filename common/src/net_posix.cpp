#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "tavrin/net.h"
#include "net_check.h"

namespace tavrin::net {

bool startup() { return true; }
void cleanup() {}

Socket tcpSocket() {
  check("socket");
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// A listening port is exclusive on Linux anyway; SO_REUSEADDR only lets a new run bind while
// connections of the previous one linger in TIME_WAIT.
void setExclusiveAddress(Socket s) {
  check("setsockopt");
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

// poll rather than select: descriptor numbers in a big process may pass FD_SETSIZE.
bool waitReadable(const std::vector<Socket>& sockets, std::vector<bool>& readable, int timeoutMs) {
  check("select");
  std::vector<pollfd> fds(sockets.size());
  for (size_t i = 0; i < sockets.size(); ++i) fds[i] = pollfd{sockets[i], POLLIN, 0};
  readable.assign(sockets.size(), false);
  int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
  if (n < 0) return false;
  for (size_t i = 0; i < sockets.size(); ++i) readable[i] = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  return true;
}

Socket acceptClient(Socket listening) {
  check("accept");
  return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
}

void setSendTimeout(Socket s, int ms) {
  check("setsockopt");
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int receiveSome(Socket s, char* buffer, int size) {
  check("recv");
  return static_cast<int>(::recv(s, buffer, static_cast<size_t>(size), 0));
}

int sendSome(Socket s, const char* data, int size) {
  check("send");
  return static_cast<int>(::send(s, data, static_cast<size_t>(size), MSG_NOSIGNAL));
}

void closeSocket(Socket s) {
  check("close");
  if (s >= 0) ::close(s);
}

KeptBytes::~KeptBytes() { release(); }

void KeptBytes::release() {
  if (file >= 0) ::close(file);
  file = -1;
  data = nullptr;
  length = 0;
}

// Sends in flight keep the pages they took; the file is never written again, so a send
// still going after the next hold carries the bytes it started with.
bool KeptBytes::hold(std::string_view bytes) {
  check("memfd");
  release();
  int fd = ::memfd_create("tavrin-answer", MFD_CLOEXEC);
  if (fd < 0) return false;
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  file = fd;
  data = bytes.data();
  length = bytes.size();
  return true;
}

// A blocking sendfile waits the send time-out afresh for every piece it moves, so a reader
// that takes a little at a time could hold it far past the time-out: it moves what fits now,
// after one wait of at most timeoutMs for room.
int KeptBytes::send(Socket s, size_t offset, int size, int timeoutMs) {
  check("send");
  if (file < 0 || offset > length || static_cast<size_t>(size) > length - offset) return -1;
  // sendfile has no MSG_NOSIGNAL: a reader gone must not raise SIGPIPE in this thread.
  thread_local bool quiet = [] {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pthread_sigmask(SIG_BLOCK, &pipe, nullptr) == 0;
  }();
  if (!quiet) return sendSome(s, data + offset, size);
  int flags = ::fcntl(s, F_GETFL);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  off_t at = static_cast<off_t>(offset);
  ssize_t sent = ::sendfile(s, file, &at, static_cast<size_t>(size));
  if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    pollfd room{s, POLLOUT, 0};
    if (::poll(&room, 1, timeoutMs) > 0) sent = ::sendfile(s, file, &at, static_cast<size_t>(size));
  }
  ::fcntl(s, F_SETFL, flags);
  return static_cast<int>(sent);
}

void sleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

}  // namespace tavrin::net
