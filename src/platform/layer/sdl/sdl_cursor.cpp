// The SDL backend's cursor: the system's arrow (the desktop theme's, or the
// cursor font's arrow, never the root window's cursor that SDL's default
// is on X11), or the game's own cursors made once each at the desktop's
// scale, and the pointer hidden.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "layer/core/icon_image.h"
#include "sdl_backend_class.h"

namespace sdl {

// While the backend holds the pointer its cursor is drawn with the frame
// (sdl_taken_pointer.cpp) and the system's stays hidden; the shape is kept
// for when the pointer is given back.
void SdlBackend::ShowCursorImage(const layer::IconImage* cursor) {
  shape_ = cursor;
  shapeHidden_ = false;
  cursorMoved_ = true;
  if (!taken_) ShowSystemCursor();
}

void SdlBackend::HideCursor() {
  shapeHidden_ = true;
  cursorMoved_ = true;
  if (!taken_) ShowSystemCursor();
}

void SdlBackend::ShowSystemCursor() {
  if (!video_) return;
  if (shapeHidden_) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_Cursor* shown = shape_ != nullptr ? CursorFor(*shape_) : nullptr;
  if (shown == nullptr) shown = Arrow();
  SDL_SetCursor(shown != nullptr ? shown : SDL_GetDefaultCursor());
  SDL_ShowCursor(SDL_ENABLE);
}

SDL_Cursor* SdlBackend::Arrow() {
  if (arrow_ == nullptr) arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  return arrow_;
}

void SdlBackend::FreeCursors() {
  if (arrow_ != nullptr) SDL_FreeCursor(arrow_);
  arrow_ = nullptr;
  for (CachedCursor& cached : cursors_) {
    if (cached.cursor != nullptr) SDL_FreeCursor(cached.cursor);
    cached = {};
  }
}

SDL_Cursor* SdlBackend::CursorFor(const layer::IconImage& image) {
  for (const CachedCursor& cached : cursors_) {
    if (cached.image == &image) return cached.cursor;
  }
  const std::vector<uint32_t> pixels = layer::IconArgbPixels(&image);
  if (pixels.empty()) return nullptr;
  // Shown at the desktop's scale, as the game's own pixels are.
  const int w = image.width * scale_, h = image.height * scale_;
  std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      shown[static_cast<size_t>(y) * w + x] = pixels[static_cast<size_t>(y / scale_) * image.width + x / scale_];
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(shown.data(), w, h, 32, w * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotspotX * scale_, image.hotspotY * scale_);
  SDL_FreeSurface(surface);
  for (CachedCursor& cached : cursors_) {
    if (cached.image == nullptr) {
      cached = {&image, cursor};
      return cursor;
    }
  }
  return cursor;  // the cache is full: this one is never freed, which is rare and small
}

}  // namespace sdl
