// The drawing form of an icon, made once when it is decoded.
#include "layer/core/icon_image.h"

#include "layer/core/image.h"

namespace layer {

void MakeDrawnImage(IconImage& image) {
  constexpr int kSize = kIconSize;
  const int w = image.width, h = image.height;
  image.drawKeep.assign(kSize * kSize, 0xFFFF);
  image.drawColour.assign(kSize * kSize, 0);
  if (w <= 0 || h <= 0 || image.andMask.size() < static_cast<size_t>(w) * h ||
      image.xorColour.size() < static_cast<size_t>(w) * h)
    return;
  for (int iy = 0; iy < kSize; ++iy)
    for (int ix = 0; ix < kSize; ++ix) {
      const size_t from = static_cast<size_t>(iy * h / kSize) * w + ix * w / kSize;
      image.drawKeep[iy * kSize + ix] = image.andMask[from] ? 0xFFFF : 0x0000;
      image.drawColour[iy * kSize + ix] = ToRgb565(image.xorColour[from]);
    }
}

}  // namespace layer
