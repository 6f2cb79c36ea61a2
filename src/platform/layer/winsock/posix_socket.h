// The POSIX side of the layer's Winsock: TCP sockets on file descriptors,
// in a file of their own because the system's names (socket, send, recv)
// are the Winsock names the layer declares with Windows' types.
// Errors are returned as negative errno values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace layer::posix {

int OpenTcpSocket();  // non-blocking
// 0 when connected, -EINPROGRESS while connecting, another -errno on failure.
int ConnectIPv4(int fd, uint32_t addressNetOrder, uint16_t portNetOrder);
long SendBytes(int fd, const void* data, size_t size);  // never raises SIGPIPE
long ReceiveBytes(int fd, void* data, size_t size);
void CloseSocket(int fd);
// The socket's pending error (SO_ERROR), as -errno, or 0.
int PendingError(int fd);
// Whether bytes wait (1), the peer has closed (0), or an error (-errno);
// -EAGAIN when nothing is there yet.
int PeekState(int fd);

struct Watch {
  int fd;
  bool read;
  bool write;
  // Out:
  bool readable;
  bool writable;
  bool failed;  // an error or a hang-up
};
// Polls without waiting.
void PollNow(Watch* watches, int count);

// Network order; 0xffffffff when not found. No name (empty or null) is
// this machine's.
uint32_t ResolveIPv4(const char* name);
uint16_t HostToNet16(uint16_t value);
// Network order; 0xffffffff when not an address in dots (a.b.c.d, a.b.c,
// a.b or a, each part decimal, octal or hexadecimal).
uint32_t ParseIPv4(const char* text);

}  // namespace layer::posix
