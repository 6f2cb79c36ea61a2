// The cursor the backend draws on the window's pixels while it holds the
// pointer (sdl_taken_pointer.cpp says when): the game's shape at the
// desktop's scale, drawn at the pointer after each frame is written and
// taken off before the next, what it covers kept meanwhile.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "layer/core/icon_image.h"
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
  // Pixels of another size are new: nothing of the cursor is on them.
  if (at.x + at.w > surface.w || at.y + at.h > surface.h) return;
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
  int x = cursorPoint_.x, y = cursorPoint_.y;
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

}  // namespace sdl
