// The 16-bit image every surface holds, its colour rule, and the pixel
// primitives every shape reduces to: solid runs of one row, boxes of them,
// and single pixels, all clipped to the image.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "layer/core/simd_tier.h"
#include "layer/core/win32.h"

namespace layer {

// A 16-bit display keeps the top 5 bits of red and blue and the top 6 of
// green, and shows each channel with its high bits repeated below.
inline uint16_t ToRgb565(COLORREF c) {
  return static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) |
                               (GetBValue(c) >> 3));
}
// A channel of `bits` bits (5 or 6) shown as 8: its high bits repeated below.
constexpr unsigned WidenChannel(unsigned value, int bits) {
  return (value << (8 - bits)) | (value >> (2 * bits - 8));
}
inline COLORREF FromRgb565(uint16_t p) {
  return RGB(WidenChannel((p >> 11) & 0x1F, 5), WidenChannel((p >> 5) & 0x3F, 6), WidenChannel(p & 0x1F, 5));
}

// Where a 32-bit pixel's channels go: each channel is one byte, shifted
// into place, with the alpha bits set (XRGB8888 by default; the canvas's
// RGBA bytes are {0, 8, 16, 0xFF000000}).
struct PixelPlacement {
  int redShift = 16, greenShift = 8, blueShift = 0;
  uint32_t alpha = 0;
};
// Widens n RGB565 pixels into 32-bit ones placed so, each channel as
// WidenChannel does, 8 at a time where the CPU allows.
void WidenPixels(const uint16_t* in, uint32_t* out, int n, const PixelPlacement& place);

// Fills n pixels with one colour, 16 at a time where the CPU allows: the
// one primitive under every solid span, line and box.
void FillPixels(uint16_t* p, int n, uint16_t colour);

// Where rows a and b first differ in [from, to) (`to` when they are alike
// there), and one past where they last differ (`from` when alike): 8 pixels
// a step where the CPU allows, so finding the few changed pixels of a row
// is one pass over it.
int FirstDifference(const uint16_t* a, const uint16_t* b, int from, int to);
int DifferenceEnd(const uint16_t* a, const uint16_t* b, int from, int to);

// A W x H image of RGB565 pixels, rows top-down, no padding: what a 16-bit
// surface holds. Every drawing call writes its pixels here when it is made.
class Image565 {
 public:
  int width = 0;
  int height = 0;

  void Resize(int w, int h) {  // black
    width = w;
    height = h;
    pixels_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  }
  uint16_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width; }
  const uint16_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width; }
  std::vector<uint16_t>& Pixels() { return pixels_; }
  const std::vector<uint16_t>& Pixels() const { return pixels_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

 private:
  std::vector<uint16_t> pixels_;
};

// Fills [x0, x1) on row y.
inline void Span(Image565& image, int y, int x0, int x1, uint16_t colour) {
  if (y < 0 || y >= image.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, image.width);
  if (x0 < x1) FillPixels(image.Row(y) + x0, x1 - x0, colour);
}

// Fills [l, r) x [t, b).
inline void Box(Image565& image, int l, int t, int r, int b, uint16_t colour) {
  for (int y = std::max(t, 0); y < std::min(b, image.height); ++y) Span(image, y, l, r, colour);
}

inline void Plot(Image565& image, int x, int y, uint16_t colour) {
  if (image.Contains(x, y)) image.Row(y)[x] = colour;
}

}  // namespace layer
