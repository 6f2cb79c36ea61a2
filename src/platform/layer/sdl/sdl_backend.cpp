// The SDL2 backend's life: SDL's video started quietly on the display there
// is, the desktop's size and scale, message boxes and sounds, and the
// backend installed for main(). The window, input, the present and the
// cursor each have a file of their own (see sdl_backend_class.h).
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "layer/core/backend.h"
#include "layer/user/desktop_scale.h"
#include "layer/winmm/mixer.h"
#include "sdl_backend.h"
#include "sdl_backend_class.h"

namespace sdl {

void SdlBackend::Start() {
  // The window's framebuffer is plain memory we write; SDL would otherwise
  // put a 3D renderer behind it, which costs far more to start than a frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The window manager's close is the window's close event alone: SDL would
  // add an SDL_QUIT for the last window, and SDL_QUIT is then left to the
  // signals, so that one close, of either kind, is always one WM_CLOSE.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (!ChooseVideoDriver()) {
    noDisplay_ = DisplayNamed();
    return;
  }
  video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!video_) {
    noDisplay_ = DisplayNamed() + ": " + SDL_GetError();
    return;
  }
  // With no display server SDL falls back to a window-less driver; that is
  // no display, unless someone asked for it by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool windowless = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 ||
                                                SDL_strcmp(driver, "dummy") == 0);
  if (windowless && (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
    noDisplay_ = DisplayNamed();
  }
  if (video_ && driver != nullptr && SDL_strcmp(driver, "wayland") == 0) {
    // Wayland gives a window no framebuffer of its own: SDL then keeps one
    // in memory and sends it through its renderer, which runs on any GL
    // driver, the software one of a machine without a GPU included.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  }
  if (video_) {
    ChooseMonitor();
    const SDL_DisplayMode mode = DesktopMode();
    scale_ = layer::DesktopScale(SDL_getenv("GDK_SCALE"), OnX11() ? XftDpi().c_str() : nullptr, mode.w,
                                 mode.h);
  }
}

namespace {

bool Set(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

// SDL tries every video driver it has in turn, and the Wayland library
// complains on standard error when it finds no runtime folder to look in.
// Unless a driver is asked for by name, the one for the display that is
// named is chosen here, and with none named none is tried at all.
//
// On a Wayland desktop with XWayland (both displays named) the game runs
// under XWayland, as any X11 program does, unless an output is scaled: the
// compositor would stretch XWayland's picture, blurred, so the game runs
// as a Wayland client there, whose picture SDL doubles pixel by pixel.
bool SdlBackend::ChooseVideoDriver() {
  if (Set("SDL_VIDEODRIVER")) return true;
  // (The Wayland library complains without a runtime folder, unless the
  // display is named by its path.)
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const bool reachable = Set("WAYLAND_DISPLAY") && (Set("XDG_RUNTIME_DIR") || wayland[0] == '/');
  if (Set("DISPLAY") && reachable && WaylandOutputScale() > 1)
    return SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland") == SDL_TRUE;
  if (Set("DISPLAY")) return SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11") == SDL_TRUE;
  if (Set("WAYLAND_DISPLAY")) return SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland") == SDL_TRUE;
  // A Wayland compositor may still listen on its default socket.
  if (!Set("XDG_RUNTIME_DIR")) return false;
  const std::string socket = std::string(SDL_getenv("XDG_RUNTIME_DIR")) + "/wayland-0";
  if (access(socket.c_str(), F_OK) != 0) return false;
  return SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland") == SDL_TRUE;
}

std::string SdlBackend::DisplayNamed() {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (x11 != nullptr && *x11 != '\0') return std::string("cannot open the X display '") + x11 + "'";
  if (wayland != nullptr && *wayland != '\0')
    return std::string("cannot open the Wayland display '") + wayland + "'";
  return "no display to open (DISPLAY is not set)";
}

void SdlBackend::Stop() {
  CloseWindow();
  FreeCursors();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_ = false;
  modeWidth_ = modeHeight_ = 0;  // the display's own mode, as the next start finds it
}

// The size of the monitor the game plays on, or the part of the window the
// screen shows when the window manager refused to make it full screen.
// A display mode of another size makes the screen that size.
int SdlBackend::AreaWidth() { return visibleWidth_ > 0 ? visibleWidth_ : GameMonitor().w; }
int SdlBackend::AreaHeight() { return visibleHeight_ > 0 ? visibleHeight_ : GameMonitor().h; }
int SdlBackend::ScreenWidth() { return modeWidth_ > 0 ? modeWidth_ : AreaWidth() / scale_; }
int SdlBackend::ScreenHeight() { return modeHeight_ > 0 ? modeHeight_ : AreaHeight() / scale_; }

bool SdlBackend::SetScreenSize(int width, int height) {
  if (!video_ || width <= 0 || height <= 0) return false;
  const bool desktops = width == AreaWidth() / scale_ && height == AreaHeight() / scale_;
  modeWidth_ = desktops ? 0 : width;
  modeHeight_ = desktops ? 0 : height;
  if (!desktops) fit_ = layer::FitScreen(width, height, AreaWidth(), AreaHeight());
  shownSurface_ = nullptr;  // the next frame is sent whole, black around
  warpedAt_ = POINT{-1, -1};
  // The confinement keeps to the screen that exists, in its new place.
  if (confined_) {
    RECT kept = confinedTo_;
    kept.right = std::min<LONG>(kept.right, ScreenWidth());
    kept.bottom = std::min<LONG>(kept.bottom, ScreenHeight());
    if (kept.left < kept.right && kept.top < kept.bottom) ConfinePointer(&kept);
  }
  return true;
}

void SdlBackend::ShowMessageBox(const char* textUtf8, const char* captionUtf8, bool error) {
  // MessageBoxA has written the box to standard error already.
  if (!video_) return;
  SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                           captionUtf8 != nullptr ? captionUtf8 : "",
                           textUtf8 != nullptr ? textUtf8 : "", window_);
}

void SdlBackend::PlaySound(const char* file) { PlayAudio(file, MonotonicMs()); }
void SdlBackend::StopSound(const char* file) { StopAudio(file); }

SdlBackend& TheBackend() {
  static SdlBackend backend;
  return backend;
}

void InstallBackend() {
  TheBackend().Start();
  layer::InstallBackend(&TheBackend());
  // The installed game's sounds lie in its data folder, found from where
  // the program itself is.
  if (char* base = SDL_GetBasePath()) {
    layer::SetSoundFolder((std::string(base) + VARDHOLM_DATA_FROM_BIN).c_str());
    SDL_free(base);
  }
}

void Shutdown() {
  // A device's thread still held by the sound server keeps SDL's audio
  // (the program is ending, and the thread ends with it).
  const bool audioEnded = CloseAudio();
  TheBackend().Stop();
  layer::InstallBackend(nullptr);
  if (audioEnded) SDL_Quit();
}

}  // namespace sdl
