// The SDL backend's window: the desktop it covers, and one borderless
// window over all of it, in full-screen state from the start, with the
// game's icon.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/icon_image.h"
#include "sdl_backend.h"
#include "sdl_backend_class.h"

namespace sdl {

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && SDL_strcmp(driver, "x11") == 0;
}

bool SdlBackend::WaitsOnSockets() { return video_ && window_ != nullptr && (OnX11() || onWayland_); }

SDL_DisplayMode SdlBackend::DesktopMode() {
  SDL_DisplayMode mode{};
  if (!video_ || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
    mode.w = 1024;
    mode.h = 768;
  }
  return mode;
}

// With several monitors on one display the game keeps to the monitor it
// started on (the one at the display's top-left corner), in that
// monitor's size, whatever monitors come or go later; never more than the
// display has now.
void SdlBackend::ChooseMonitor() {
  monitor_ = SDL_Rect{0, 0, 0, 0};
  if (!OnX11()) return;
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) return;
  SDL_Rect m{0, 0, 0, 0};
  if (!X11MonitorAt(bounds.x, bounds.y, m.x, m.y, m.w, m.h) || m.w <= 0 || m.h <= 0) return;
  monitor_ = m;
}

SDL_Rect SdlBackend::GameMonitor() {
  const SDL_DisplayMode mode = DesktopMode();
  SDL_Rect r{0, 0, mode.w, mode.h};
  if (video_) SDL_GetDisplayBounds(0, &r);
  r.w = mode.w;
  r.h = mode.h;
  if (monitor_.w > 0) r = SDL_Rect{monitor_.x, monitor_.y, std::min(monitor_.w, mode.w), std::min(monitor_.h, mode.h)};
  return r;
}

bool SdlBackend::OpenWindow(const char* titleUtf8, const layer::IconImage* icon, bool topmost) {
  if (!video_) {
    layer::Complain("%s", noDisplay_.c_str());
    return false;
  }
  if (window_ != nullptr) return true;
  const SDL_Rect bounds = GameMonitor();
  // Borderless over the whole desktop, in full-screen state from the
  // start. On X11 the state is set before the window is shown, which the
  // window manager honours as it maps it: SDL's own switch of a shown
  // window waits up to a tenth of a second to see the window change,
  // which one of the desktop's size never does.
  const bool x11 = OnX11();
  const Uint32 flags = SDL_WINDOW_BORDERLESS | (topmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0) |
                       (x11 ? SDL_WINDOW_HIDDEN : SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI);
  window_ = SDL_CreateWindow(titleUtf8 != nullptr ? titleUtf8 : "", bounds.x, bounds.y, bounds.w,
                             bounds.h, flags);
  if (window_ == nullptr) {
    layer::Complain("cannot make the game's window: %s", SDL_GetError());
    return false;
  }
  if (x11) {
    StartWatchingServerPointer();
    AskFullScreenBeforeShowing(window_);
    SDL_ShowWindow(window_);  // returns once the window is mapped, where the window manager put it
    KeepToTheVisiblePart(bounds);
    if (visibleWidth_ == 0) home_ = bounds;
  }
  ChoosePointerWay();
  std::vector<uint32_t> pixels = layer::IconArgbPixels(icon);
  if (!pixels.empty()) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window_, surface);
      SDL_FreeSurface(surface);
    }
  }
  SDL_Surface* surface = WindowPixels();
  if (surface == nullptr) {
    layer::Complain("cannot draw in the game's window: %s", SDL_GetError());
    CloseWindow();
    return false;
  }
  if (confined_) SDL_SetWindowMouseRect(window_, &confinement_);
  // Until the first frame, the window shows black.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SendPixels(nullptr, 0);
  return true;
}

void SdlBackend::CloseWindow() {
  waylandFrames_.Close();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  home_ = SDL_Rect{0, 0, 0, 0};
  homeTries_ = 0;
  homeTriedAtMs_ = 0;
  window_ = nullptr;
  framePresented_ = false;
  visibleWidth_ = visibleHeight_ = 0;
  serverPointerKnown_ = false;
  taken_ = false;
  cursorOn_ = false;
}

// A window manager may refuse full screen (a rule of its own placing the
// window elsewhere): the game then plays in the part of the window that
// the screen shows, from the window's top-left corner, so that all of it
// can be seen and reached, and says so once. Windows gives a full-screen
// program the whole screen; a game that ended here would not be played.
void SdlBackend::KeepToTheVisiblePart(const SDL_Rect& desktop) {
  int x = 0, y = 0, w = 0, h = 0;
  if (!X11WindowOnScreen(window_, x, y, w, h)) return;
  if (x == desktop.x && y == desktop.y && w >= desktop.w && h >= desktop.h) return;
  const int right = std::min(x + w, desktop.x + desktop.w), bottom = std::min(y + h, desktop.y + desktop.h);
  const int visibleW = right - std::max(x, desktop.x), visibleH = bottom - std::max(y, desktop.y);
  if (visibleW < scale_ || visibleH < scale_) return;  // nothing to play in: keep the desktop's size
  visibleWidth_ = visibleW;
  visibleHeight_ = visibleH;
  layer::Complain("the window manager did not make the window full screen (%dx%d at %d,%d): the game plays "
                  "in the %dx%d of it on the screen",
                  w, h, x, y, visibleW / scale_, visibleH / scale_);
}

}  // namespace sdl
