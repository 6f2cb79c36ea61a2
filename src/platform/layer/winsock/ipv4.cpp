// The address readers every build's sockets share: the browser's libc reads
// dotted addresses and swaps byte orders as the system's does.
#include <arpa/inet.h>
#include <netinet/in.h>

#include "layer/winsock/posix_socket.h"

namespace layer::posix {

uint16_t HostToNet16(uint16_t value) { return htons(value); }

uint32_t ParseIPv4(const char* text) {
  // The Berkeley forms a.b.c.d, a.b.c, a.b and a, each part decimal, octal
  // (0...) or hexadecimal (0x...), as inet_aton reads them.
  in_addr address;
  if (inet_aton(text, &address) == 0) return 0xffffffffu;
  return address.s_addr;
}

}  // namespace layer::posix
