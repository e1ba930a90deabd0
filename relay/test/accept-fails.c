// Preloaded into the relay by a test: the first accept4 fails as when memory runs short.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/socket.h>

int accept4(int fd, struct sockaddr *addr, socklen_t *len, int flags) {
  static int calls;
  static int (*real)(int, struct sockaddr *, socklen_t *, int);
  if (!real) real = (int (*)(int, struct sockaddr *, socklen_t *, int))dlsym(RTLD_NEXT, "accept4");
  if (calls++ == 0) {
    errno = ENOBUFS;
    return -1;
  }
  return real(fd, addr, len, flags);
}
