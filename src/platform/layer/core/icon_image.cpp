// The drawing form of an icon, made once when it is decoded, and its
// 32-bit form for the desktop's own icons and cursors.
#include "layer/core/icon_image.h"

#include "layer/core/image.h"

namespace layer {

void MakeDrawnImage(IconImage& image) {
  constexpr int kSize = kIconSize;
  const int w = image.width, h = image.height;
  // The neutral picture comes first: keep everything, XOR with nothing. The early return below
  // then leaves full-size arrays that change no pixel.
  image.drawKeep.assign(kSize * kSize, 0xFFFF);
  image.drawColour.assign(kSize * kSize, 0);
  if (w <= 0 || h <= 0 || image.andMask.size() < static_cast<size_t>(w) * h ||
      image.xorColour.size() < static_cast<size_t>(w) * h)
    return;
  for (int iy = 0; iy < kSize; ++iy)
    for (int ix = 0; ix < kSize; ++ix) {
      // Nearest source pixel, rounded down: for a 16 x 16 image, iy = 21 reads row 21 * 16 / 32 =
      // 10. As iy and ix stay below 32, the index stays below w * h.
      const size_t from = static_cast<size_t>(iy * h / kSize) * w + ix * w / kSize;
      image.drawKeep[iy * kSize + ix] = image.andMask[from] ? 0xFFFF : 0x0000;
      image.drawColour[iy * kSize + ix] = ToRgb565(image.xorColour[from]);
    }
}

std::vector<uint32_t> IconArgbPixels(const IconImage* image) {
  if (image == nullptr || image->width <= 0 || image->height <= 0) return {};
  const size_t count = static_cast<size_t>(image->width) * image->height;
  if (image->andMask.size() < count || image->xorColour.size() < count) return {};
  std::vector<uint32_t> pixels(count);
  for (size_t i = 0; i < count; ++i) {
    const COLORREF colour = image->xorColour[i];
    // With the mask at 0 the result is the colour alone. COLORREF has red in the low byte, so red
    // and blue change places: 0x000000FF becomes 0xFFFF0000.
    if (image->andMask[i] == 0) {
      pixels[i] = 0xFF000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
                  (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
    } else if (image->isCursor && (colour & 0xFFFFFFu) != 0) {
      pixels[i] = 0xFF000000u;  // opaque black
    } else {
      pixels[i] = 0;
    }
  }
  return pixels;
}

}  // namespace layer
