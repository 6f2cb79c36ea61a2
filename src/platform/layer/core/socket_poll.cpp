#include "layer/core/socket_poll.h"

namespace layer {

namespace {
SocketPoller currentPoller = nullptr;
WatchedSocket watched[kMostWatchedSockets];
int watchedCount = 0;
}  // namespace

void SetSocketPoller(SocketPoller poller) {
  currentPoller = poller;
  if (poller == nullptr) watchedCount = 0;
}

void SetWatchedSockets(const WatchedSocket* sockets, int count) {
  watchedCount = count < kMostWatchedSockets ? count : kMostWatchedSockets;
  for (int i = 0; i < watchedCount; ++i) watched[i] = sockets[i];
}

int WatchedSockets(const WatchedSocket** sockets) {
  *sockets = watched;
  return watchedCount;
}

bool PollSockets() { return currentPoller != nullptr && currentPoller(); }

}  // namespace layer
