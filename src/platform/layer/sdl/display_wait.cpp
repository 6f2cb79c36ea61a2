// Waiting between ticks on the display's connection and the program's
// sockets at once, so that a socket's event wakes the message loop as
// input does, without a poll every few milliseconds.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include <climits>

#include "layer/core/socket_poll.h"
#include "sdl_backend.h"

namespace sdl {

short WaitOnDisplayAndSockets(int displayFd, uint32_t timeoutMs) {
  pollfd inputs[1 + layer::kMostWatchedSockets];
  inputs[0] = pollfd{displayFd, POLLIN, 0};
  const layer::WatchedSocket* sockets = nullptr;
  nfds_t count = 1;
  for (int i = 0; i < layer::WatchedSockets(&sockets); ++i) {
    // A socket waiting for the program's own call (its read posted, not yet
    // taken) is left out: a hung-up one would end every wait at once.
    const short events = static_cast<short>((sockets[i].read ? POLLIN : 0) | (sockets[i].write ? POLLOUT : 0));
    if (events != 0) inputs[count++] = pollfd{sockets[i].fd, events, 0};
  }
  // A signal ends the wait too (poll is never restarted), so SDL's
  // handler's quit event is read at once.
  if (poll(inputs, count, timeoutMs >= INT_MAX ? -1 : static_cast<int>(timeoutMs)) <= 0) return 0;
  return inputs[0].revents;
}

bool WaitForWaylandInput(SDL_Window* window, uint32_t timeoutMs) {
  const layer::WatchedSocket* sockets = nullptr;
  if (layer::WatchedSockets(&sockets) == 0) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  wl_display* display = info.info.wl.display;
  // libwayland's way to wait on its connection beside other descriptors:
  // claim the next read (handing what is already read to its listeners,
  // SDL's among them, first), send what is buffered, wait, then read what
  // came or give the claim back. SDL's pump handles what was read.
  while (wl_display_prepare_read(display) != 0)
    if (wl_display_dispatch_pending(display) < 0) return false;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    wl_display_cancel_read(display);
    return true;
  }
  wl_display_flush(display);
  if ((WaitOnDisplayAndSockets(wl_display_get_fd(display), timeoutMs) & POLLIN) != 0) {
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
  return true;
}

}  // namespace sdl
