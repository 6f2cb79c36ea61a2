// The browser build's side of the layer's Winsock: the page has no TCP, so
// a connection is a WebSocket to the relay (sockets.js), holding the same
// byte stream. The layer's Winsock above keeps its rules for when each event
// is posted; this file answers its questions (may it read, may it write, has
// the other end closed) from the WebSocket's state and its queue of
// received bytes.
//
// A WebSocket is opened to a host name, not an address, and a certificate
// is checked against that name, so a name the program resolves stays a
// name: gethostbyname hands out a stand-in address from the reserved
// 240.0.0.0/4 block for each name it is asked, and connecting to that
// address opens the name. A dotted address is opened as it stands.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "layer/winsock/posix_socket.h"

extern "C" {
int web_socket_open(void);
int web_socket_connect(int id, const char* host, int port);
int web_socket_state(int id);
int web_socket_queued(int id);
int web_socket_writable(int id);
int web_socket_read(int id, void* out, int size);
int web_socket_send(int id, const void* data, int size);
void web_socket_close(int id);
}

namespace layer::posix {

namespace {

enum State { Connecting = 0, Open = 1, ClosedByPeer = 2, Failed = 3 };

// The names resolved so far; the stand-in address of names[i] is 240.0.0.(i + 1).
constexpr int kMostNames = 16;
constexpr size_t kLongestName = 253;  // as DNS allows
char names[kMostNames][kLongestName + 1];
int nameCount = 0;

uint32_t StandIn(int index) { return 240u | (static_cast<uint32_t>(index + 1) << 24); }

// A host name a WebSocket's address may hold: letters, digits, dots and
// dashes, or an IPv6 address in brackets. Anything else (a slash, a space,
// an "@") would change what the address means.
bool IsHostName(const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > kLongestName) return false;
  if (name[0] == '[') {
    if (length < 3 || name[length - 1] != ']') return false;
    for (size_t i = 1; i + 1 < length; ++i) {
      const char c = name[i];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
        return false;
    }
    return true;
  }
  for (size_t i = 0; i < length; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-'))
      return false;
  }
  return true;
}

int StateError(int state) { return state == ClosedByPeer ? 0 : -ECONNRESET; }

}  // namespace

int OpenTcpSocket() {
  const int id = web_socket_open();
  return id > 0 ? id : -EAFNOSUPPORT;
}

int ConnectIPv4(int fd, uint32_t addressNetOrder, uint16_t portNetOrder) {
  char host[kLongestName + 1];
  const int index = static_cast<int>(addressNetOrder >> 24) - 1;
  if ((addressNetOrder & 0xffffffu) == 240u && index >= 0 && index < nameCount) {
    std::memcpy(host, names[index], sizeof host);
  } else {
    const uint32_t a = addressNetOrder;
    std::snprintf(host, sizeof host, "%u.%u.%u.%u", a & 0xff, (a >> 8) & 0xff, (a >> 16) & 0xff, a >> 24);
  }
  const int port = (portNetOrder >> 8) | ((portNetOrder & 0xff) << 8);
  return web_socket_connect(fd, host, port) == 0 ? -EINPROGRESS : -ECONNREFUSED;
}

long SendBytes(int fd, const void* data, size_t size) {
  if (size > 0x7fffffff) size = 0x7fffffff;
  const int state = web_socket_state(fd);
  if (state == Connecting) return -ENOTCONN;
  if (state != Open) return -EPIPE;
  if (size == 0) return 0;
  const int sent = web_socket_send(fd, data, static_cast<int>(size));
  if (sent == -1) return -EAGAIN;
  return sent < 0 ? -EPIPE : sent;
}

long ReceiveBytes(int fd, void* data, size_t size) {
  if (size > 0x7fffffff) size = 0x7fffffff;
  if (web_socket_queued(fd) > 0) return web_socket_read(fd, data, static_cast<int>(size));
  const int state = web_socket_state(fd);
  if (state == Connecting) return -ENOTCONN;
  return state == Open ? -EAGAIN : StateError(state);
}

void CloseSocket(int fd) { web_socket_close(fd); }

int PendingError(int fd) {
  const int state = web_socket_state(fd);
  if (state == Failed) return -ECONNREFUSED;
  return 0;
}

int PeekState(int fd) {
  if (web_socket_queued(fd) > 0) return 1;
  const int state = web_socket_state(fd);
  return state == Open || state == Connecting ? -EAGAIN : StateError(state);
}

void PollNow(Watch* watches, int count) {
  for (int i = 0; i < count; ++i) {
    Watch& watch = watches[i];
    const int state = web_socket_state(watch.fd);
    watch.readable = web_socket_queued(watch.fd) > 0;
    watch.writable = web_socket_writable(watch.fd) != 0;
    watch.failed = state == ClosedByPeer || state == Failed;
  }
}

uint32_t ResolveIPv4(const char* name) {
  if (!IsHostName(name)) return 0xffffffffu;
  for (int i = 0; i < nameCount; ++i)
    if (std::strcmp(names[i], name) == 0) return StandIn(i);
  if (nameCount == kMostNames) return 0xffffffffu;
  std::memcpy(names[nameCount], name, std::strlen(name) + 1);
  return StandIn(nameCount++);
}

}  // namespace layer::posix
