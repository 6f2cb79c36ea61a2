/*
 * Opens a TCP listener on the loopback address, accepts from it and moves bytes over the
 * connection with blocking system calls. Listen gives the descriptor that Accept waits on, and
 * Accept the one that Write and Read use. Nothing is remembered between calls, so the caller keeps
 * each descriptor and ends it with Close.
 */
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

int Listen(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, which makes bind pick a free one; getsockname then tells which.
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  port = ntohs(address.sin_port);
  return fd;
}

uint16_t UnusedPort() {
  uint16_t port = 0;
  const int fd = Listen(port);
  if (fd >= 0) ::close(fd);
  return port;
}

int Accept(int listener, int timeoutMs) {
  pollfd p = {listener, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) != 1) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// MSG_NOSIGNAL turns a closed peer into false instead of a SIGPIPE that would end the test
// program. A partial send is false too.
bool Write(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string Read(int fd, size_t most, int timeoutMs) {
  std::string out;
  pollfd p = {fd, POLLIN, 0};
  while (out.size() < most && ::poll(&p, 1, timeoutMs) == 1) {
    char buffer[256];
    // Asks for no more than is still wanted, so bytes beyond `most` stay queued for the next Read.
    const ssize_t got = ::recv(fd, buffer, sizeof buffer < most - out.size() ? sizeof buffer : most - out.size(), 0);
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

void Close(int fd) { ::close(fd); }

std::string HostName() {
  // The last byte is kept zero because gethostname may leave a truncated name unterminated.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

}  // namespace loopback
