// How the message loop learns of the sockets' events without a thread: the
// layer's Winsock registers a poller here while a socket is watched, and
// GetMessageA calls it before it hands out input and while it waits.
#pragma once

namespace layer {

// Posts the events of the watched sockets as their windows' messages;
// returns whether any socket is watched.
using SocketPoller = bool (*)();
void SetSocketPoller(SocketPoller poller);
// false (and nothing done) when no poller is set.
bool PollSockets();

// The sockets the last poll watched, and for what; a backend that waits on
// descriptors wakes for them too (Backend::WaitsOnSockets), so the loop
// needs no poll of its own between ticks.
struct WatchedSocket {
  int fd;
  bool read;
  bool write;
};
void SetWatchedSockets(const WatchedSocket* sockets, int count);
int WatchedSockets(const WatchedSocket** sockets);
constexpr int kMostWatchedSockets = 16;

// Where the backend cannot wait on the sockets, the longest GetMessageA
// waits between two polls while sockets are watched, in milliseconds.
constexpr unsigned kSocketPollMs = 5;

}  // namespace layer
