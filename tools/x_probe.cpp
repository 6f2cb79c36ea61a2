// Looks at the X server from outside the game, for the end-to-end tests:
//   x_probe cursor          the cursor shown at the pointer: "W H HOTX HOTY HASH"
//   x_probe arrow           the same for the cursor font's arrow (XC_left_ptr,
//                           themed if the desktop has a theme), shown in a
//                           window of its own under the pointer for a moment
//   x_probe pointer         the pointer's position, "X Y" a line, read as fast
//                           as XQueryPointer answers until standard input
//                           closes
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <cstdio>
#include <cstring>

namespace {

int PrintCursor(Display* display) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(display, &event, &error)) {
    std::fprintf(stderr, "x_probe: the server has no XFIXES\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) return 1;
  // FNV-1a over the ARGB pixels (each an unsigned long holding 32 bits).
  unsigned long long hash = 1469598103934665603ull;
  for (int i = 0; i < image->width * image->height; ++i) {
    const unsigned long argb = image->pixels[i] & 0xFFFFFFFFul;
    for (int b = 0; b < 4; ++b) {
      hash ^= (argb >> (8 * b)) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  std::printf("%d %d %d %d %016llx\n", image->width, image->height, image->xhot, image->yhot, hash);
  XFree(image);
  return 0;
}

// A window covering the screen with the font's arrow, the pointer in it.
int PrintArrow(Display* display) {
  const Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.cursor = XCreateFontCursor(display, XC_left_ptr);
  const Window window = XCreateWindow(display, root, 0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0),
                                      0, CopyFromParent, InputOnly, CopyFromParent,
                                      CWOverrideRedirect | CWCursor, &attributes);
  XMapRaised(display, window);
  XWarpPointer(display, None, window, 0, 0, 0, 0, 5, 5);
  XSync(display, False);
  const int result = PrintCursor(display);
  XDestroyWindow(display, window);
  XSync(display, False);
  return result;
}

int PrintPointer(Display* display) {
  const Window root = DefaultRootWindow(display);
  for (long i = 0;; ++i) {
    if (i % 64 == 0) {
      pollfd input{0, POLLIN, 0};
      if (poll(&input, 1, 0) > 0) break;  // closed (or written to): the end
    }
    Window rootOut, child;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootOut, &child, &x, &y, &wx, &wy, &mask);
    std::printf("%d %d\n", x, y);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x_probe cursor | arrow | pointer\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_probe: cannot open the display\n");
    return 1;
  }
  int result = 2;
  if (std::strcmp(argv[1], "cursor") == 0) result = PrintCursor(display);
  if (std::strcmp(argv[1], "arrow") == 0) result = PrintArrow(display);
  if (std::strcmp(argv[1], "pointer") == 0) result = PrintPointer(display);
  XCloseDisplay(display);
  return result;
}
