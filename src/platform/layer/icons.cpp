// DrawIcon: an icon drawn 32 x 32 through its AND mask and XOR image.
#include <algorithm>

#include "gdi_objects.h"
#include "resources.h"

namespace layer {
namespace {

constexpr int kIconSize = 32;  // icons are always drawn 32 x 32, the system's icon size

// Row iy of an icon drawn with its left edge at x, over `row`, a row of
// `width` pixels: the masked icon row, the third pixel primitive.
void DrawIconRow(const IconImage& icon, int x, int iy, uint16_t* row, int width) {
  const int x0 = std::max(0, -x), x1 = std::min(kIconSize, width - x);
  const uint16_t* keep = icon.drawKeep.data() + iy * kIconSize;
  const uint16_t* colour = icon.drawColour.data() + iy * kIconSize;
  for (int ix = x0; ix < x1; ++ix)
    row[x + ix] = static_cast<uint16_t>((row[x + ix] & keep[ix]) ^ colour[ix]);
}

}  // namespace
}  // namespace layer

using layer::DeviceContext;
using layer::Image565;
using layer::ToRgb565;

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  const layer::IconImage* image = layer::IconFromHandle(icon);
  if (dc == nullptr || image == nullptr) return FALSE;
  if (dc->target == nullptr || image->width <= 0 || image->height <= 0) return TRUE;
  Image565& target = *dc->target;
  constexpr int kSize = layer::kIconSize;
  const int w = image->width, h = image->height;
  if (image->andMask.size() < static_cast<size_t>(w) * h ||
      image->xorColour.size() < static_cast<size_t>(w) * h)
    return TRUE;
  if (image->drawKeep.empty()) {
    // The image stretched to 32 x 32 pixel by pixel, in 16-bit colour.
    image->drawKeep.resize(kSize * kSize);
    image->drawColour.resize(kSize * kSize);
    for (int iy = 0; iy < kSize; ++iy)
      for (int ix = 0; ix < kSize; ++ix) {
        const size_t from = static_cast<size_t>(iy * h / kSize) * w + ix * w / kSize;
        image->drawKeep[iy * kSize + ix] = image->andMask[from] ? 0xFFFF : 0x0000;
        image->drawColour[iy * kSize + ix] = ToRgb565(image->xorColour[from]);
      }
  }
  if (x >= target.width || x + kSize <= 0) return TRUE;
  for (int py = std::max(0, y); py < std::min(target.height, y + kSize); ++py)
    layer::DrawIconRow(*image, x, py - y, target.Row(py), target.width);
  return TRUE;
}
