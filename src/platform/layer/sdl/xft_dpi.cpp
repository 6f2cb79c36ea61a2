// Xlib's names (None, Window, Display...) clash with the layer's, so the
// one Xlib call the backend makes lives alone here.
#include <X11/Xlib.h>

#include "sdl_backend.h"

namespace sdl {

std::string XftDpi() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return "";
  const char* value = XGetDefault(display, "Xft", "dpi");
  std::string dpi = value != nullptr ? value : "";
  XCloseDisplay(display);
  return dpi;
}

}  // namespace sdl
