/*
 * Non-blocking TCP over IPv4, with addresses and ports in network byte order. Functions returning
 * int or long give errors as a negated errno. A connect still under way is followed with PollNow
 * until writable or failed, then PendingError tells how it ended. ResolveIPv4 may wait on a
 * lookup.
 */
#include "layer/winsock/posix_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace layer::posix {

int OpenTcpSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    // close may overwrite errno, so the cause is kept first.
    const int error = errno;
    ::close(fd);
    return -error;
  }
  // A game's messages are small and each is wanted at once.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

int ConnectIPv4(int fd, uint32_t addressNetOrder, uint16_t portNetOrder) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = portNetOrder;
  address.sin_addr.s_addr = addressNetOrder;
  // Usually -EINPROGRESS here: the handshake goes on after the return.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  return -errno;
}

long SendBytes(int fd, const void* data, size_t size) {
  // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE; now it gives -EPIPE.
  // Fewer than size bytes may be taken.
  const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
  return sent < 0 ? -errno : static_cast<long>(sent);
}

long ReceiveBytes(int fd, void* data, size_t size) {
  const ssize_t got = ::recv(fd, data, size, 0);
  return got < 0 ? -errno : static_cast<long>(got);
}

void CloseSocket(int fd) { ::close(fd); }

int PendingError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR clears it, so a second call may return 0.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return -errno;
  return -error;
}

int PeekState(int fd) {
  char byte;
  // The peeked byte stays queued for ReceiveBytes; 0 means the peer has finished sending, -EAGAIN
  // that nothing has arrived.
  const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (got > 0) return 1;
  if (got == 0) return 0;
  return -errno;
}

void PollNow(Watch* watches, int count) {
  pollfd fds[64];
  if (count > 64) count = 64;
  for (int i = 0; i < count; ++i) {
    fds[i].fd = watches[i].fd;
    fds[i].events = static_cast<short>((watches[i].read ? POLLIN : 0) | (watches[i].write ? POLLOUT : 0));
    fds[i].revents = 0;
  }
  // If poll fails, the watches keep their earlier results.
  if (::poll(fds, static_cast<nfds_t>(count), 0) < 0) return;
  for (int i = 0; i < count; ++i) {
    watches[i].readable = (fds[i].revents & POLLIN) != 0;
    watches[i].writable = (fds[i].revents & POLLOUT) != 0;
    // poll reports these unasked, even with neither read nor write wanted.
    watches[i].failed = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
}

uint32_t ResolveIPv4(const char* name) {
  // No name: this machine's own.
  char own[256];
  if (name == nullptr || name[0] == '\0') {
    if (::gethostname(own, sizeof own) != 0) return 0xffffffffu;
    // A truncated host name may lack its terminator.
    own[sizeof own - 1] = '\0';
    name = own;
  }
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return 0xffffffffu;
  const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return address;
}

}  // namespace layer::posix
