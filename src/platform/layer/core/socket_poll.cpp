#include "layer/core/socket_poll.h"

namespace layer {

namespace {
SocketPoller currentPoller = nullptr;
}

void SetSocketPoller(SocketPoller poller) { currentPoller = poller; }

bool PollSockets() { return currentPoller != nullptr && currentPoller(); }

}  // namespace layer
