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

// The longest GetMessageA waits between two polls while sockets are
// watched, in milliseconds.
constexpr unsigned kSocketPollMs = 5;

}  // namespace layer
