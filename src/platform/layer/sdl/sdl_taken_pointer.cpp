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

namespace {

// The arrow, for the arrow shape while the cursor is drawn here (the
// system's own arrow cannot be read): 'k' black, 'w' white, hotspot at
// the tip.
constexpr const char* kArrow[] = {
    "k...........", "kk..........", "kwk.........", "kwwk........", "kwwwk.......", "kwwwwk......",
    "kwwwwwk.....", "kwwwwwwk....", "kwwwwwwwk...", "kwwwwwwwwk..", "kwwwwwwwwwk.", "kwwwwwkkkkkk",
    "kwwkwwk.....", "kwk.kwwk....", "kk..kwwk....", "k....kwwk...", ".....kwwk...", "......kk....",
};
constexpr int kArrowWidth = 12, kArrowHeight = static_cast<int>(sizeof(kArrow) / sizeof(kArrow[0]));

}  // namespace

void SdlBackend::ChoosePointerWay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  onWayland_ = driver != nullptr && SDL_strcmp(driver, "wayland") == 0;
  if (OnX11()) {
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

// The game's shape, or its pixels and mask in the window's format, at the
// desktop's scale: made again only when the shape or the format changes.
void SdlBackend::PrepareDrawnShape(const SDL_PixelFormat& format) {
  if (shapeReady_ && shapeDrawn_ == shape_ && drawnFormat_ == format.format) return;
  shapeDrawn_ = shape_;
  drawnFormat_ = format.format;
  shapeReady_ = true;
  int w = kArrowWidth, h = kArrowHeight, hotX = 0, hotY = 0;
  std::vector<uint32_t> argb;
  if (shape_ != nullptr) {
    argb = layer::IconArgbPixels(shape_);
    if (!argb.empty()) {
      w = shape_->width;
      h = shape_->height;
      hotX = shape_->hotspotX;
      hotY = shape_->hotspotY;
    }
  }
  if (argb.empty()) {
    argb.assign(static_cast<size_t>(kArrowWidth) * kArrowHeight, 0);
    for (int y = 0; y < kArrowHeight; ++y)
      for (int x = 0; x < kArrowWidth; ++x) {
        const char c = kArrow[y][x];
        if (c != '.') argb[static_cast<size_t>(y) * kArrowWidth + x] = c == 'w' ? 0xFFFFFFFFu : 0xFF000000u;
      }
  }
  drawnW_ = w * scale_;
  drawnH_ = h * scale_;
  drawnHotX_ = hotX * scale_;
  drawnHotY_ = hotY * scale_;
  const size_t count = static_cast<size_t>(drawnW_) * drawnH_;
  drawnPixels_.assign(count, 0);
  drawnMask_.assign(count, 0);
  underCursor_.assign(count, 0);
  for (int y = 0; y < drawnH_; ++y)
    for (int x = 0; x < drawnW_; ++x) {
      const uint32_t p = argb[static_cast<size_t>(y / scale_) * w + x / scale_];
      const size_t i = static_cast<size_t>(y) * drawnW_ + x;
      drawnMask_[i] = (p >> 24) != 0;
      drawnPixels_[i] = SDL_MapRGB(&format, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
}

// Puts back what the cursor covered; the place it left is sent with the
// next update (cursorWas_).
void SdlBackend::UndrawCursor(SDL_Surface& surface) {
  if (!cursorOn_) return;
  cursorOn_ = false;
  const SDL_Rect& at = cursorAt_;
  for (int y = 0; y < at.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(surface.pixels) +
                                          static_cast<size_t>(at.y + y) * surface.pitch) + at.x;
    std::copy_n(underCursor_.data() + static_cast<size_t>(y) * at.w, at.w, row);
  }
  if (cursorWas_.w > 0) {
    SDL_UnionRect(&cursorWas_, &at, &cursorWas_);
  } else {
    cursorWas_ = at;
  }
}

// Draws the cursor at the pointer, keeping what it covers. Only 32-bit
// pixels in plain memory, which every desktop's window has.
void SdlBackend::DrawCursor(SDL_Surface& surface) {
  if (cursorOn_ || !taken_ || shapeHidden_ || surface.format->BytesPerPixel != 4 || SDL_MUSTLOCK(&surface)) return;
  PrepareDrawnShape(*surface.format);
  if (drawnW_ <= 0 || drawnH_ <= 0) return;
  const POINT pointer = PointerPosition();
  int x = pointer.x * scale_, y = pointer.y * scale_;
  if (confined_) {
    x = std::clamp(x, confinement_.x, confinement_.x + confinement_.w - 1);
    y = std::clamp(y, confinement_.y, confinement_.y + confinement_.h - 1);
  }
  const SDL_Rect shape{x - drawnHotX_, y - drawnHotY_, drawnW_, drawnH_};
  const SDL_Rect bounds{0, 0, surface.w, surface.h};
  SDL_Rect at;
  if (!SDL_IntersectRect(&shape, &bounds, &at)) return;
  for (int row = 0; row < at.h; ++row) {
    auto* out = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(surface.pixels) +
                                          static_cast<size_t>(at.y + row) * surface.pitch) + at.x;
    const size_t from = static_cast<size_t>(at.y - shape.y + row) * drawnW_ + (at.x - shape.x);
    std::copy_n(out, at.w, underCursor_.data() + static_cast<size_t>(row) * at.w);
    for (int k = 0; k < at.w; ++k)
      if (drawnMask_[from + k] != 0) out[k] = drawnPixels_[from + k];
  }
  cursorAt_ = at;
  cursorOn_ = true;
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
