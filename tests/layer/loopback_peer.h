// The other end of the layer's sockets in the Winsock tests: a listener on
// 127.0.0.1 and its accepted connection, on the system's own sockets (in a
// file of its own, as the system's socket names are Winsock's too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace loopback {

// A listener on 127.0.0.1 at a free port; returns its descriptor.
int Listen(uint16_t& port);
// A port of 127.0.0.1 on which nothing listens (bound, then closed).
uint16_t UnusedPort();
// The next connection, waited for at most `timeoutMs`; -1 when none came.
int Accept(int listener, int timeoutMs);
bool Write(int fd, const std::string& bytes);
// What arrives within `timeoutMs`, up to `most` bytes.
std::string Read(int fd, size_t most, int timeoutMs);
void Close(int fd);
// This machine's name, as the system gives it.
std::string HostName();

}  // namespace loopback
