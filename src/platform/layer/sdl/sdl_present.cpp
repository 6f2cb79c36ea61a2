// The SDL backend's present: each frame's changed rows written into the
// window's own framebuffer (no renderer, so start-up loads no 3D driver and
// colours widen exactly) and sent to the screen; a screen of another size
// than the desktop's through its fit (layer/core/screen_fit.h), its changed
// bands scaled.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>


#include "layer/core/image.h"
#include "sdl_backend_class.h"

namespace sdl {

namespace {

// Whether each colour channel of the format is one whole byte (XRGB8888,
// ARGB8888, XBGR8888 and the like): then the widened channels are only
// shifted into place.
bool WholeBytes(const SDL_PixelFormat& format) {
  return format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0 &&
         format.Rmask == (0xFFu << format.Rshift) && format.Gmask == (0xFFu << format.Gshift) &&
         format.Bmask == (0xFFu << format.Bshift);
}

}  // namespace

void SdlBackend::Present(const layer::Image565& frame, const uint8_t* changedRows,
                         const layer::ChangedSpan* changedSpans) {
  if (window_ == nullptr || frame.width <= 0 || frame.height <= 0) return;
  SDL_Surface* surface = WindowPixels();  // made again after a resize
  if (surface == nullptr) return;
  // The window keeps what it was last given: only the rows that changed
  // are converted and sent, unless the window's pixels are new.
  if (surface != shownSurface_ || surface->w != shownWidth_ || surface->h != shownHeight_) {
    changedRows = nullptr;
    cursorOn_ = false;  // the cursor drawn there went with the old pixels
    cursorWas_ = SDL_Rect{0, 0, 0, 0};
  }
  // A cursor the backend draws comes off before the frame is written and
  // goes back on after (sdl_drawn_cursor.cpp).
  UndrawCursor(*surface);
  if (modeWidth_ != 0) ShowFitted(frame, *surface, changedRows, changedRows != nullptr ? changedSpans : nullptr);
  else Show(frame, *surface, changedRows, changedRows != nullptr ? changedSpans : nullptr);
}

// A screen of another size than the desktop's, through its fit: a whole
// frame on black, else the changed bands, each with the window pixels the
// filter carries it to.
void SdlBackend::ShowFitted(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* changedRows,
                            const layer::ChangedSpan* changedSpans) {
  const layer::ScreenFit& fit = fit_;
  const bool fits = fit.x.offset >= 0 && fit.y.offset >= 0 && fit.x.offset + fit.x.shown <= surface.w &&
                    fit.y.offset + fit.y.shown <= surface.h;
  // A frame of the size before the mode changed, or pixels smaller than
  // the area the screen is shown in, waits for the next.
  if (frame.width != fit.x.size || frame.height != fit.y.size || !fits) return;
  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return;
  if (changedRows == nullptr) {
    SDL_FillRect(&surface, nullptr, SDL_MapRGB(surface.format, 0, 0, 0));
    changedBands_.assign(1, layer::ChangedBand{0, 0, frame.width, frame.height});
  } else {
    layer::ChangedBands(changedRows, changedSpans, frame.width, frame.height, changedBands_);
  }
  const SDL_PixelFormat& format = *surface.format;
  const bool direct = format.BytesPerPixel == 4 && WholeBytes(format);
  layer::PixelPlacement place;
  if (direct) place = layer::PixelPlacement{format.Rshift, format.Gshift, format.Bshift, format.Amask};
  bands_.clear();
  for (const layer::ChangedBand& band : changedBands_) {
    const layer::ChangedBand r = scaled_.WindowRect(fit, band);
    if (r.right <= r.left) continue;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (direct) {
      scaled_.Write(frame, fit, r, static_cast<uint8_t*>(surface.pixels), surface.pitch, place);
    } else {
      // Any other format: written as XRGB8888 first, and SDL converts.
      scaledPixels_.resize(static_cast<size_t>(w) * h);  // grows to the largest band, then stays
      const layer::ChangedBand local{0, 0, w, h};
      layer::ScreenFit shifted = fit;
      shifted.x.offset -= r.left;
      shifted.y.offset -= r.top;
      scaled_.Write(frame, shifted, local, reinterpret_cast<uint8_t*>(scaledPixels_.data()), w * 4, place);
      auto* out = static_cast<uint8_t*>(surface.pixels) + static_cast<size_t>(r.top) * surface.pitch +
                  static_cast<size_t>(r.left) * format.BytesPerPixel;
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_XRGB8888, scaledPixels_.data(), w * 4, format.format, out,
                        surface.pitch);
    }
    bands_.push_back(SDL_Rect{r.left, r.top, w, h});
  }
  if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
  SendShown(surface, changedRows == nullptr);
}

// Converts the rows of the frame that changed (all, for nullptr) into the
// window's pixels and sends them to the screen, in bands of neighbouring
// rows. Where the window's pixels are 32-bit and unscaled and the layer
// says which columns changed, only those are converted and sent: a moving
// sprite changes a few dozen pixels of each row it crosses, and whole rows
// of 1920 cost the conversion and the display server far more.
void SdlBackend::Show(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* changedRows,
                      const layer::ChangedSpan* changedSpans) {
  const bool columns = changedSpans != nullptr && scale_ == 1 && surface.format->BytesPerPixel == 4 &&
                       !SDL_MUSTLOCK(&surface);
  if (columns) {
    ConvertChangedSpans(frame, surface, changedRows, changedSpans);
  } else {
    Convert(frame, surface, changedRows);
  }
  bands_.clear();
  if (changedRows != nullptr) {
    layer::ChangedBands(changedRows, columns ? changedSpans : nullptr, std::min(frame.width, surface.w / scale_),
                        std::min(frame.height, surface.h / scale_), changedBands_);
    for (const layer::ChangedBand& band : changedBands_)
      bands_.push_back(SDL_Rect{band.left * scale_, band.top * scale_, (band.right - band.left) * scale_,
                                (band.bottom - band.top) * scale_});
  }
  SendShown(surface, changedRows == nullptr);
}

// After a frame is written into the window's pixels: the cursor drawn back
// on, and the pixels sent, the whole window for a whole frame, else the
// bands written (bands_) and the cursor's old and new places.
void SdlBackend::SendShown(SDL_Surface& surface, bool wholeFrame) {
  framePresented_ = true;
  shownSurface_ = &surface;
  shownWidth_ = surface.w;
  shownHeight_ = surface.h;
  DrawCursor(surface);
  cursorMoved_ = false;
  if (wholeFrame) {
    cursorWas_ = SDL_Rect{0, 0, 0, 0};
    SendPixels(nullptr, 0);
    return;
  }
  if (cursorWas_.w > 0) bands_.push_back(cursorWas_);
  if (cursorOn_) bands_.push_back(cursorAt_);
  cursorWas_ = SDL_Rect{0, 0, 0, 0};
  if (!bands_.empty()) SendPixels(bands_.data(), static_cast<int>(bands_.size()));
}

// Converts only the columns of each flagged row that changed into the
// window's pixels.
void SdlBackend::ConvertChangedSpans(const layer::Image565& frame, SDL_Surface& surface,
                                     const uint8_t* changedRows, const layer::ChangedSpan* changedSpans) {
  const int width = std::min(frame.width, surface.w);
  const int height = std::min(frame.height, surface.h);
  for (int y = 0; y < height; ++y) {
    if (changedRows[y] == 0) continue;
    const int left = std::clamp(changedSpans[y].left, 0, width);
    const int right = std::clamp(changedSpans[y].right, left, width);
    if (left == right) continue;
    auto* out = static_cast<uint8_t*>(surface.pixels) + static_cast<size_t>(y) * surface.pitch;
    ConvertRow(frame.Row(y) + left, out + static_cast<size_t>(left) * 4, right - left, *surface.format);
  }
}

void SdlBackend::Repaint() {
  if (window_ != nullptr && framePresented_) SendPixels(nullptr, 0);
}

SDL_Surface* SdlBackend::WindowPixels() {
  if (window_ == nullptr) return nullptr;
  if (onWayland_ && !waylandFramesRefused_) {
    int w = 0, h = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &pixelsW, &pixelsH);
    // On a scaled output SDL's renderer doubles the pixels instead.
    if (pixelsW == w && pixelsH == h) {
      if (waylandFrames_.IsOpen() && (waylandFrames_.Width() == w && waylandFrames_.Height() == h))
        return waylandFrames_.Pixels();
      if (waylandFrames_.Open(window_, w, h)) return waylandFrames_.Pixels();
      waylandFramesRefused_ = true;
    } else {
      waylandFrames_.Close();
    }
  }
  return SDL_GetWindowSurface(window_);
}

void SdlBackend::SendPixels(const SDL_Rect* rects, int count) {
  if (waylandFrames_.IsOpen()) {
    waylandFrames_.Send(rects, count);
  } else if (rects == nullptr) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, rects, count);
  }
}

// Writes the RGB565 frame's rows (those flagged, or all for nullptr) into
// the window's pixels, each channel widened with its high bits repeated
// below, as a 16-bit display shows it.
void SdlBackend::Convert(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* rows) {
  const int width = std::min(frame.width, surface.w / scale_);
  const int height = std::min(frame.height, surface.h / scale_);
  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return;
  for (int y = 0; y < height; ++y)
    if (rows == nullptr || rows[y] != 0) WriteRow(frame.Row(y), width, surface, y);
  if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
}

// Writes row y of the frame into the window's pixels: at scale 1 as it
// is, at scale s as the rows y * s to y * s + s - 1 with every pixel s wide.
void SdlBackend::WriteRow(const uint16_t* in, int width, SDL_Surface& surface, int y) {
  const SDL_PixelFormat& format = *surface.format;
  auto* out = static_cast<uint8_t*>(surface.pixels) + static_cast<size_t>(y) * scale_ * surface.pitch;
  if (scale_ == 1) {
    ConvertRow(in, out, width, format);
    return;
  }
  const size_t bytes = format.BytesPerPixel;
  scaledRow_.resize(static_cast<size_t>(width) * bytes);  // allocates with the first frame only
  ConvertRow(in, scaledRow_.data(), width, format);
  if (bytes == 4) {
    const auto* from = reinterpret_cast<const uint32_t*>(scaledRow_.data());
    auto* to = reinterpret_cast<uint32_t*>(out);
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < scale_; ++k) *to++ = from[x];
  } else {
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < scale_; ++k)
        std::memcpy(out + (static_cast<size_t>(x) * scale_ + k) * bytes, scaledRow_.data() + x * bytes, bytes);
  }
  const size_t rowBytes = static_cast<size_t>(width) * scale_ * bytes;
  for (int k = 1; k < scale_; ++k) std::memcpy(out + static_cast<size_t>(k) * surface.pitch, out, rowBytes);
}

// One row of RGB565 pixels into the window's pixel format.
void SdlBackend::ConvertRow(const uint16_t* in, uint8_t* out, int width, const SDL_PixelFormat& format) {
  if (format.format == SDL_PIXELFORMAT_RGB565) {
    std::memcpy(out, in, static_cast<size_t>(width) * sizeof(uint16_t));
  } else if (format.BytesPerPixel == 4 && WholeBytes(format)) {
    layer::WidenPixels(in, reinterpret_cast<uint32_t*>(out), width,
                       layer::PixelPlacement{format.Rshift, format.Gshift, format.Bshift, format.Amask});
  } else if (format.BytesPerPixel == 4) {
    if (formatKey_ != format.format) BuildTables(format);
    auto* to = reinterpret_cast<uint32_t*>(out);
    for (int x = 0; x < width; ++x) {
      const uint16_t p = in[x];
      to[x] = red_[p >> 11] | green_[(p >> 5) & 0x3F] | blue_[p & 0x1F];
    }
  } else {
    // Any other depth: SDL converts (its rounding differs in the low bits).
    SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB565, in, width * static_cast<int>(sizeof(uint16_t)),
                      format.format, out, width * format.BytesPerPixel);
  }
}

// Each channel's widened value placed in the format, for formats whose
// channels are not whole bytes.
void SdlBackend::BuildTables(const SDL_PixelFormat& format) {
  auto place = [](unsigned value8, Uint32 mask, Uint8 shift, Uint8 loss) {
    return ((static_cast<Uint32>(value8) >> loss) << shift) & mask;
  };
  for (unsigned v = 0; v < 32; ++v) {
    red_[v] = place(layer::WidenChannel(v, 5), format.Rmask, format.Rshift, format.Rloss) | format.Amask;
    blue_[v] = place(layer::WidenChannel(v, 5), format.Bmask, format.Bshift, format.Bloss);
  }
  for (unsigned v = 0; v < 64; ++v) green_[v] = place(layer::WidenChannel(v, 6), format.Gmask, format.Gshift, format.Gloss);
  formatKey_ = format.format;
}

}  // namespace sdl
