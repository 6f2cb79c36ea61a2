// DrawIcon: an icon drawn 32 x 32 through its AND mask and XOR image.
#include <algorithm>

#include "layer/core/icon_image.h"
#include "layer/gdi/gdi_objects.h"

namespace layer {
namespace {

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
  if (image->drawKeep.size() < kSize * kSize || image->drawColour.size() < kSize * kSize) return TRUE;
  if (x >= target.width || x + kSize <= 0) return TRUE;
  for (int py = std::max(0, y); py < std::min(target.height, y + kSize); ++py)
    layer::DrawIconRow(*image, x, py - y, target.Row(py), target.width);
  return TRUE;
}
