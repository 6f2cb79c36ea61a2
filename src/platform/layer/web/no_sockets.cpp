// The browser build's side of the layer's Winsock, until it carries the
// relay's connection over the browser's WebSocket: the page has no TCP, so
// every socket fails to open and a name resolves to nothing, and the game
// says it cannot reach its relay.
#include <cerrno>

#include "layer/winsock/posix_socket.h"

namespace layer::posix {

int OpenTcpSocket() { return -ENOSYS; }
int ConnectIPv4(int, uint32_t, uint16_t) { return -ENOSYS; }
long SendBytes(int, const void*, size_t) { return -ENOSYS; }
long ReceiveBytes(int, void*, size_t) { return -ENOSYS; }
void CloseSocket(int) {}
int PendingError(int) { return -ENOSYS; }
int PeekState(int) { return -ENOSYS; }
void PollNow(Watch* watches, int count) {
  for (int i = 0; i < count; ++i) watches[i].readable = watches[i].writable = watches[i].failed = false;
}
uint32_t ResolveIPv4(const char*) { return 0xffffffffu; }
uint16_t HostToNet16(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }
uint32_t ParseIPv4(const char* text) {
  // Dotted IPv4 only, in network order (the first number in the low byte).
  uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (*text < '0' || *text > '9') return 0xffffffffu;
    uint32_t value = 0;
    for (int digits = 0; *text >= '0' && *text <= '9'; ++text, ++digits) {
      value = value * 10 + static_cast<uint32_t>(*text - '0');
      if (value > 255 || digits == 3) return 0xffffffffu;
    }
    address |= value << (8 * part);
    if (part < 3 && *text++ != '.') return 0xffffffffu;
  }
  return *text == '\0' ? address : 0xffffffffu;
}

}  // namespace layer::posix
