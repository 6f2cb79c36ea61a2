// The pointer where the system will not move or hold its own for us.
//
// On X11 a warp moves the pointer the player sees and barriers hold it, so
// the system's pointer and cursor serve. Under XWayland a warp moves only
// XWayland's copy and barriers do not stop the compositor's pointer,
// unless the cursor is hidden: XWayland then locks the compositor's
// pointer and moves its own by the relative motion, which the barriers
// hold. A Wayland client may not warp at all; with the pointer locked
// (SDL's relative mode) SDL moves its own copy by the relative motion, and
// that copy can be set. In both cases, while the game moves or confines
// the pointer, the backend takes it, hides the system's cursor and draws
// the game's cursor on the window's pixels itself, as the browser build
// does under its pointer lock. The way is chosen once a window exists,
// from what its display is.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/icon_image.h"
#include "sdl_backend.h"
#include "sdl_backend_class.h"

namespace sdl {


void SdlBackend::ChoosePointerWay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  onWayland_ = driver != nullptr && SDL_strcmp(driver, "wayland") == 0;
  if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
    pointerWay_ = OnXWayland(window_) ? PointerWay::XWayland : PointerWay::System;
  } else if (onWayland_) {
    pointerWay_ = PointerWay::Relative;
  } else {
    pointerWay_ = PointerWay::System;
  }
}

void SdlBackend::TakePointer() {
  if (taken_ || pointerWay_ == PointerWay::System || window_ == nullptr) return;
  if (pointerWay_ == PointerWay::XWayland) {
    if (!HideX11Cursor(window_, true)) {
      layer::Complain("the X server cannot hide the cursor: the pointer is moved and held only as the game reads it");
      pointerWay_ = PointerWay::System;
      return;
    }
  } else if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
    // A compositor without the pointer-constraints or relative-pointer protocol.
    layer::Complain("the compositor cannot lock the pointer (%s): it is moved and held only as the game reads it",
                    SDL_GetError());
    pointerWay_ = PointerWay::System;
    return;
  }
  taken_ = true;
  cursorMoved_ = true;
}

void SdlBackend::GiveBackPointer() {
  if (!taken_) return;
  taken_ = false;
  if (pointerWay_ == PointerWay::XWayland) {
    HideX11Cursor(window_, false);
  } else {
    SDL_SetRelativeMouseMode(SDL_FALSE);
  }
  if (cursorOn_) {
    SDL_Surface* surface = WindowPixels();
    if (surface != nullptr && surface == shownSurface_) {
      UndrawCursor(*surface);
      SendPixels(&cursorWas_, 1);
    }
    cursorOn_ = false;
    cursorWas_ = SDL_Rect{0, 0, 0, 0};
  }
  ShowSystemCursor();
}

// Between frames, as the program waits: the cursor follows the pointer's
// moves since the last draw, all of them at once.
void SdlBackend::MoveDrawnCursor() {
  cursorMoved_ = false;
  if ((!taken_ && !cursorOn_) || window_ == nullptr || !framePresented_) return;
  SDL_Surface* surface = WindowPixels();
  if (surface == nullptr || surface != shownSurface_) return;
  const bool wasOn = cursorOn_;
  const SDL_Rect was = cursorAt_;
  UndrawCursor(*surface);
  DrawCursor(*surface);
  if (wasOn && cursorOn_ && SDL_RectEquals(&was, &cursorAt_)) {
    cursorWas_ = SDL_Rect{0, 0, 0, 0};
    return;
  }
  SDL_Rect rects[2] = {cursorWas_, cursorAt_};
  const int count = cursorOn_ ? 2 : 1;
  if (cursorWas_.w > 0) {
    SendPixels(rects, count);
  } else if (cursorOn_) {
    SendPixels(rects + 1, 1);
  }
  cursorWas_ = SDL_Rect{0, 0, 0, 0};
}

}  // namespace sdl
