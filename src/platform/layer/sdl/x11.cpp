// The backend's few words with the X server itself. Xlib's names (None,
// Window, Display...) clash with the layer's, so they live alone here.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>

#include <cmath>
#include <cstring>

#include "sdl_backend.h"

namespace sdl {

std::string XftDpi() {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return "";
  const char* value = XGetDefault(display, "Xft", "dpi");
  std::string dpi = value != nullptr ? value : "";
  XCloseDisplay(display);
  return dpi;
}

bool X11MonitorAt(int x, int y, int& left, int& top, int& width, int& height) {
  // Looked up as SDL looks the library up, so the program does not depend on it.
  using GetMonitors = XRRMonitorInfo* (*)(::Display*, ::Window, Bool, int*);
  using FreeMonitors = void (*)(XRRMonitorInfo*);
  static void* library = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto getMonitors = reinterpret_cast<GetMonitors>(dlsym(library, "XRRGetMonitors"));
  auto freeMonitors = reinterpret_cast<FreeMonitors>(dlsym(library, "XRRFreeMonitors"));
  if (getMonitors == nullptr || freeMonitors == nullptr) return false;
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  int count = 0;
  XRRMonitorInfo* monitors = getMonitors(display, DefaultRootWindow(display), True, &count);
  const XRRMonitorInfo* chosen = nullptr;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    if (x < m.x || y < m.y || x >= m.x + m.width || y >= m.y + m.height) continue;
    if (chosen == nullptr || (m.primary && !chosen->primary)) chosen = &m;
  }
  if (chosen != nullptr) {
    left = chosen->x;
    top = chosen->y;
    width = chosen->width;
    height = chosen->height;
  }
  if (monitors != nullptr) freeMonitors(monitors);
  XCloseDisplay(display);
  return chosen != nullptr;
}

namespace {

// The window's X display and window, or false when the window is not on X11.
bool WindowOnX11(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// SDL reads the pointer's moves and buttons as XInput 2 events where the
// server has them; their data is there while SDL hands the event on.
bool XInputPointerIn(::Display* display, const XGenericEventCookie& cookie, ::Window window, int& x, int& y) {
  static int opcode = -1;  // the extension's, asked once
  if (opcode == -1) {
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) opcode = -2;
  }
  if (cookie.extension != opcode || cookie.data == nullptr) return false;
  if (cookie.evtype != XI_Motion && cookie.evtype != XI_ButtonPress && cookie.evtype != XI_ButtonRelease)
    return false;
  const auto* device = static_cast<const XIDeviceEvent*>(cookie.data);
  if (device->event != window) return false;
  x = static_cast<int>(std::floor(device->event_x));
  y = static_cast<int>(std::floor(device->event_y));
  return true;
}

}  // namespace

bool AskFullScreenBeforeShowing(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!WindowOnX11(window, info)) return false;
  ::Display* display = info.info.x11.display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  // Added to the states SDL has set (staying on top among them).
  XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<unsigned char*>(&fullScreen), 1);
  return true;
}

bool PutX11WindowBack(SDL_Window* window, int x, int y, int width, int height) {
  SDL_SysWMinfo info;
  if (!WindowOnX11(window, info)) return false;
  ::Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return false;
  // Out of the full-screen state, which the window manager keeps to one
  // monitor of its choosing, as a window manager is asked to change it.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = info.info.x11.window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 0;  // remove
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;  // from a program
  XSendEvent(display, attributes.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XMoveResizeWindow(display, info.info.x11.window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
  return true;
}

bool X11PointerIn(const SDL_SysWMmsg& message, SDL_Window* window, int& x, int& y) {
  SDL_SysWMinfo info;
  if (message.subsystem != SDL_SYSWM_X11 || !WindowOnX11(window, info)) return false;
  const XEvent& event = message.msg.x11.event;
  if (event.type == GenericEvent) return XInputPointerIn(info.info.x11.display, event.xcookie, info.info.x11.window, x, y);
  if (event.xany.window != info.info.x11.window) return false;
  switch (event.type) {
    case MotionNotify:
      x = event.xmotion.x;
      y = event.xmotion.y;
      return true;
    case ButtonPress:
    case ButtonRelease:
      x = event.xbutton.x;
      y = event.xbutton.y;
      return true;
    case EnterNotify:
    case LeaveNotify:
      x = event.xcrossing.x;
      y = event.xcrossing.y;
      return true;
    default:
      return false;
  }
}

bool X11WindowOnScreen(SDL_Window* window, int& x, int& y, int& width, int& height) {
  SDL_SysWMinfo info;
  if (!WindowOnX11(window, info)) return false;
  ::Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return false;
  ::Window child = 0;
  if (XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool WarpX11Pointer(SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  if (!WindowOnX11(window, info)) return false;
  XWarpPointer(info.info.x11.display, 0, info.info.x11.window, 0, 0, 0, 0, x, y);
  // Done before the next read of the pointer, as SDL's own warp is.
  XSync(info.info.x11.display, False);
  return true;
}

bool WaitForX11Input(SDL_Window* window, uint32_t timeoutMs) {
  SDL_SysWMinfo info;
  if (!WindowOnX11(window, info)) return false;
  ::Display* display = info.info.x11.display;
  // XPending sends what is still buffered and takes in what has arrived;
  // events already read wait in Xlib's queue, not on the socket.
  if (XPending(display) > 0) return true;
  WaitOnDisplayAndSockets(ConnectionNumber(display), timeoutMs);
  return true;
}

bool OnXWayland(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!WindowOnX11(window, info)) return false;
  ::Display* display = info.info.x11.display;
  int event = 0, error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return false;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return false;
  bool xwayland = false;
  for (int i = 0; i < resources->noutput && !xwayland; ++i) {
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    if (output == nullptr) continue;
    xwayland = output->name != nullptr && std::strncmp(output->name, "XWAYLAND", 8) == 0;
    XRRFreeOutputInfo(output);
  }
  XRRFreeScreenResources(resources);
  return xwayland;
}

namespace {

PointerBarrier barriers[4] = {};

}  // namespace

bool BarriersAroundX11(SDL_Window* window, const SDL_Rect* rect) {
  SDL_SysWMinfo info;
  if (!WindowOnX11(window, info)) return false;
  ::Display* display = info.info.x11.display;
  for (PointerBarrier& barrier : barriers) {
    if (barrier != 0) XFixesDestroyPointerBarrier(display, barrier);
    barrier = 0;
  }
  if (rect != nullptr) {
    int major = 0, minor = 0, event = 0, error = 0;
    if (!XFixesQueryExtension(display, &event, &error) || !XFixesQueryVersion(display, &major, &minor) || major < 5) {
      XSync(display, False);
      return false;
    }
    const ::Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, info.info.x11.window, root, rect->x, rect->y, &x, &y, &child);
    const int right = x + rect->w, bottom = y + rect->h;
    // Each edge a line across the whole screen, so that no corner lets the
    // pointer through; each lets it move only back inside.
    constexpr int kFar = 32767;
    barriers[0] = XFixesCreatePointerBarrier(display, root, x, 0, x, kFar, BarrierPositiveX, 0, nullptr);
    barriers[1] = XFixesCreatePointerBarrier(display, root, right, 0, right, kFar, BarrierNegativeX, 0, nullptr);
    barriers[2] = XFixesCreatePointerBarrier(display, root, 0, y, kFar, y, BarrierPositiveY, 0, nullptr);
    barriers[3] = XFixesCreatePointerBarrier(display, root, 0, bottom, kFar, bottom, BarrierNegativeY, 0, nullptr);
  }
  XSync(display, False);
  return true;
}

bool HideX11Cursor(SDL_Window* window, bool hide) {
  SDL_SysWMinfo info;
  if (!WindowOnX11(window, info)) return false;
  ::Display* display = info.info.x11.display;
  int event = 0, error = 0;
  if (!XFixesQueryExtension(display, &event, &error)) return false;
  if (hide) {
    XFixesHideCursor(display, info.info.x11.window);
  } else {
    XFixesShowCursor(display, info.info.x11.window);
  }
  XSync(display, False);
  return true;
}

}  // namespace sdl
