// The Winsock subset the game calls, on POSIX sockets: TCP over IPv4 with
// every socket non-blocking once WSAAsyncSelect watches it, as Windows makes
// it. Events reach the window as its message, with the socket in wParam and
// the event and its error in lParam, with Windows' rules for when each is
// posted again:
// - nothing for a socket never connected;
// - FD_CONNECT once, when a connect ends (its error in the high word);
// - FD_READ when bytes wait, and again only after a recv or a new
//   WSAAsyncSelect;
// - FD_WRITE once the socket is connected, and again only after a send
//   refused with WSAEWOULDBLOCK, when there is room, or a new
//   WSAAsyncSelect;
// - FD_CLOSE once, when the other end has closed or reset the connection.
// No thread: the message loop polls the watched sockets (socket_poll.h).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "layer/core/socket_poll.h"
#include "layer/winsock/winsock.h"
#include "layer/winsock/posix_socket.h"

namespace layer {

namespace {

constexpr int kMaxSockets = kMostWatchedSockets;

struct Socket {
  bool open = false;
  int fd = -1;
  HWND hwnd = nullptr;
  UINT message = 0;
  long events = 0;
  bool connecting = false;
  bool connected = false;
  bool connectPending = false;  // FD_CONNECT to post
  int connectError = 0;
  bool readEnabled = true;      // FD_READ may be posted
  bool writeWanted = false;     // FD_WRITE to post when writable
  bool closeSent = false;
};

Socket sockets[kMaxSockets];
int startups = 0;
int lastError = 0;

int WsaError(int negativeErrno) {
  switch (-negativeErrno) {
    case EAGAIN:
    case EINPROGRESS:
      return WSAEWOULDBLOCK;
    case EALREADY:
      return WSAEALREADY;
    case EISCONN:
      return WSAEISCONN;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case ECONNRESET:
    case EPIPE:
      return WSAECONNRESET;
    case ENOTCONN:
      return WSAENOTCONN;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case EBADF:
    case ENOTSOCK:
      return WSAENOTSOCK;
  }
  return WSAEINVAL;
}

Socket* Find(SOCKET s) {
  for (Socket& socket : sockets)
    if (socket.open && static_cast<SOCKET>(socket.fd) == s) return &socket;
  return nullptr;
}

bool Post(Socket& socket, int event, int error) {
  return PostMessageA(socket.hwnd, socket.message, static_cast<WPARAM>(socket.fd),
                      MAKELPARAM(event, error)) != FALSE;
}

bool Poll() {
  posix::Watch watches[kMaxSockets];
  Socket* watched[kMaxSockets];
  int count = 0;
  for (Socket& socket : sockets) {
    if (!socket.open || socket.hwnd == nullptr || socket.events == 0) continue;
    if (!socket.connecting && !socket.connectPending && !socket.connected) continue;
    watched[count] = &socket;
    watches[count] = posix::Watch{socket.fd,
                                  socket.connected && !socket.closeSent && socket.readEnabled,
                                  socket.connecting || (socket.connected && socket.writeWanted), false, false,
                                  false};
    ++count;
  }
  WatchedSocket waitFor[kMaxSockets] = {};
  for (int i = 0; i < count; ++i) waitFor[i] = WatchedSocket{watches[i].fd, watches[i].read, watches[i].write};
  SetWatchedSockets(waitFor, count);
  if (count == 0) return false;
  posix::PollNow(watches, count);
  for (int i = 0; i < count; ++i) {
    Socket& socket = *watched[i];
    const posix::Watch& watch = watches[i];
    if (socket.connecting && (watch.writable || watch.failed)) {
      socket.connecting = false;
      const int error = posix::PendingError(socket.fd);
      socket.connectPending = true;
      socket.connectError = error == 0 ? 0 : WsaError(error);
      socket.connected = error == 0;
      socket.writeWanted = error == 0;
    }
    if (socket.connectPending) {
      if ((socket.events & FD_CONNECT) == 0 || Post(socket, FD_CONNECT, socket.connectError))
        socket.connectPending = false;
      else
        continue;  // the queue is full: next time
      if (socket.connectError != 0) continue;
    }
    if (!socket.connected) continue;
    if (!socket.closeSent && socket.readEnabled && (watch.readable || watch.failed)) {
      const int state = posix::PeekState(socket.fd);
      if (state > 0) {
        if ((socket.events & FD_READ) != 0 && Post(socket, FD_READ, 0)) socket.readEnabled = false;
      } else if (state == 0 || state != -EAGAIN) {
        const int error = state == 0 ? 0 : WsaError(state);
        if ((socket.events & FD_CLOSE) == 0 || Post(socket, FD_CLOSE, error)) socket.closeSent = true;
      }
    }
    if (socket.writeWanted && watch.writable && !socket.closeSent) {
      if ((socket.events & FD_WRITE) == 0 || Post(socket, FD_WRITE, 0)) socket.writeWanted = false;
    }
  }
  return true;
}

}  // namespace

}  // namespace layer

using layer::Find;
using layer::lastError;

int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data) {
  if (data == nullptr) return WSAEINVAL;
  std::memset(data, 0, sizeof *data);
  data->wVersion = versionRequested;
  data->wHighVersion = MAKEWORD(2, 2);
  std::snprintf(data->szDescription, sizeof data->szDescription, "POSIX sockets");
  std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
  data->iMaxSockets = layer::kMaxSockets;
  ++layer::startups;
  layer::SetSocketPoller(layer::Poll);
  return 0;
}

int WINAPI WSACleanup() {
  if (layer::startups == 0) {
    lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  if (--layer::startups == 0) {
    for (layer::Socket& socket : layer::sockets)
      if (socket.open) closesocket(static_cast<SOCKET>(socket.fd));
    layer::SetSocketPoller(nullptr);
  }
  return 0;
}

int WINAPI WSAGetLastError() { return lastError; }

SOCKET WINAPI socket(int af, int type, int protocol) {
  if (layer::startups == 0) {
    lastError = WSANOTINITIALISED;
    return INVALID_SOCKET;
  }
  if (af != AF_INET || type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
    lastError = WSAEINVAL;
    return INVALID_SOCKET;
  }
  for (layer::Socket& socket : layer::sockets) {
    if (socket.open) continue;
    const int fd = layer::posix::OpenTcpSocket();
    if (fd < 0) {
      lastError = layer::WsaError(fd);
      return INVALID_SOCKET;
    }
    socket = layer::Socket{};
    socket.open = true;
    socket.fd = fd;
    return static_cast<SOCKET>(fd);
  }
  lastError = WSAEINVAL;
  return INVALID_SOCKET;
}

int WINAPI connect(SOCKET s, const struct sockaddr* name, int nameLength) {
  layer::Socket* socket = Find(s);
  if (socket == nullptr || name == nullptr || nameLength < static_cast<int>(sizeof(sockaddr_in))) {
    lastError = socket == nullptr ? WSAENOTSOCK : WSAEINVAL;
    return SOCKET_ERROR;
  }
  // A second connect is refused and changes nothing.
  if (socket->connecting) {
    lastError = WSAEALREADY;
    return SOCKET_ERROR;
  }
  if (socket->connected) {
    lastError = WSAEISCONN;
    return SOCKET_ERROR;
  }
  sockaddr_in address;
  std::memcpy(&address, name, sizeof address);
  if (address.sin_family != AF_INET) {
    lastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  const int result = layer::posix::ConnectIPv4(socket->fd, address.sin_addr.s_addr, address.sin_port);
  if (result == 0) {
    socket->connectPending = true;
    socket->connectError = 0;
    socket->connected = true;
    socket->writeWanted = true;
    return 0;
  }
  if (result == -EINPROGRESS) {
    socket->connecting = true;
    lastError = WSAEWOULDBLOCK;
  } else {
    // Windows reports a refused non-blocking connect through FD_CONNECT.
    socket->connectPending = true;
    socket->connectError = layer::WsaError(result);
    lastError = WSAEWOULDBLOCK;
  }
  return SOCKET_ERROR;
}

namespace {

// The socket of a send or a receive, nullptr (with the error set) for a
// socket that is not one or a buffer that is not.
layer::Socket* SocketForBytes(SOCKET s, const char* buffer, int length) {
  layer::Socket* socket = Find(s);
  if (socket == nullptr || buffer == nullptr || length < 0) {
    lastError = socket == nullptr ? WSAENOTSOCK : WSAEINVAL;
    return nullptr;
  }
  return socket;
}

}  // namespace

int WINAPI send(SOCKET s, const char* buffer, int length, int) {
  layer::Socket* socket = SocketForBytes(s, buffer, length);
  if (socket == nullptr) return SOCKET_ERROR;
  if (!socket->connected) {
    lastError = WSAENOTCONN;
    return SOCKET_ERROR;
  }
  const long sent = layer::posix::SendBytes(socket->fd, buffer, static_cast<size_t>(length));
  if (sent < 0) {
    lastError = layer::WsaError(static_cast<int>(sent));
    if (lastError == WSAEWOULDBLOCK) socket->writeWanted = true;
    return SOCKET_ERROR;
  }
  return static_cast<int>(sent);
}

int WINAPI recv(SOCKET s, char* buffer, int length, int) {
  layer::Socket* socket = SocketForBytes(s, buffer, length);
  if (socket == nullptr) return SOCKET_ERROR;
  socket->readEnabled = true;  // the next bytes are told again
  if (!socket->connected) {
    lastError = WSAENOTCONN;
    return SOCKET_ERROR;
  }
  const long got = layer::posix::ReceiveBytes(socket->fd, buffer, static_cast<size_t>(length));
  if (got < 0) {
    lastError = layer::WsaError(static_cast<int>(got));
    return SOCKET_ERROR;
  }
  return static_cast<int>(got);
}

int WINAPI closesocket(SOCKET s) {
  layer::Socket* socket = Find(s);
  if (socket == nullptr) {
    lastError = WSAENOTSOCK;
    return SOCKET_ERROR;
  }
  layer::posix::CloseSocket(socket->fd);
  *socket = layer::Socket{};
  return 0;
}

int WINAPI WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events) {
  layer::Socket* socket = Find(s);
  if (socket == nullptr) {
    lastError = WSAENOTSOCK;
    return SOCKET_ERROR;
  }
  socket->hwnd = hwnd;
  socket->message = message;
  socket->events = events;
  // What already holds is told again at once, as Windows does: bytes that
  // wait, and the room to write on a connected socket.
  socket->readEnabled = true;
  if (socket->connected && !socket->connectPending) socket->writeWanted = true;
  return 0;
}

u_short WINAPI htons(u_short host) { return layer::posix::HostToNet16(host); }

unsigned long WINAPI inet_addr(const char* text) {
  if (text == nullptr || text[0] == '\0') return INADDR_NONE;
  if (std::strcmp(text, " ") == 0) return 0;  // one space is the address 0
  return layer::posix::ParseIPv4(text);
}

struct hostent* WINAPI gethostbyname(const char* name) {
  static uint32_t address;
  static char* addresses[2];
  static char hostName[256];
  static hostent entry;
  // No name is this machine's.
  address = layer::posix::ResolveIPv4(name);
  if (address == 0xffffffffu) {
    lastError = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  std::snprintf(hostName, sizeof hostName, "%s", name != nullptr ? name : "");
  addresses[0] = reinterpret_cast<char*>(&address);
  addresses[1] = nullptr;
  entry = hostent{hostName, nullptr, AF_INET, 4, addresses};
  return &entry;
}
