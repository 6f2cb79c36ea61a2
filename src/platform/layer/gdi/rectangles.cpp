// Rectangles and fills: FillRect, and Rectangle with its outline in the pen
// and its inside in the brush, as solid spans.
#include <algorithm>

#include "layer/gdi/gdi_objects.h"
#include "layer/gdi/lines.h"

using namespace layer;

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || rect == nullptr) return 0;
  GdiObject* object = layer::ObjectFromHandle(brush);
  if (object == nullptr || object->kind != layer::ObjectKind::Brush) return 0;
  if (object->style == BS_NULL) return 1;
  const COLORREF colour = object->colour;
  if (dc->target == nullptr) return 1;
  // A reversed rectangle covers (right, left] rather than [left, right).
  int l = rect->left, r = rect->right, t = rect->top, b = rect->bottom;
  if (l > r) {
    std::swap(l, r);
    ++l;
    ++r;
  }
  if (t > b) {
    std::swap(t, b);
    ++t;
    ++b;
  }
  Image565& image = *dc->target;
  layer::Box(image, l, t, r, b, ToRgb565(colour));
  return 1;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  if (layer::Drawable(hdc) == nullptr) return TRUE;
  Image565& image = *dc->target;
  NormaliseBox(left, top, right, bottom);
  if (left == right || top == bottom) return TRUE;
  const GdiObject* pen = dc->state.pen;
  const GdiObject* brush = dc->state.brush;
  const bool stroke = layer::Strokes(pen);
  if (!stroke) {
    // No outline: the brush covers the rectangle less its right column and
    // bottom row.
    if (layer::Paints(brush))
      layer::Box(image, left, top, right - 1, bottom - 1, ToRgb565(brush->colour));
    return TRUE;
  }
  if (pen->width <= 1) {
    if (right - left < 2 || bottom - top < 2) {
      // A rectangle one pixel thin is only its outline, traced as a closed
      // path of lines (so a one-pixel square leaves no mark).
      const uint16_t c = ToRgb565(pen->colour);
      layer::ThinLine(image, left, top, left, bottom - 1, c);
      layer::ThinLine(image, left, bottom - 1, left, top, c);
      layer::ThinLine(image, left, top, right - 1, top, c);
      layer::ThinLine(image, right - 1, top, left, top, c);
      return TRUE;
    }
    // The outline's rows and columns, and the brush inside them.
    const uint16_t c = ToRgb565(pen->colour);
    layer::Span(image, top, left, right, c);
    layer::Span(image, bottom - 1, left, right, c);
    for (int y = std::max(top + 1, 0); y < std::min(bottom - 1, image.height); ++y) {
      if (layer::Paints(brush)) layer::Span(image, y, left + 1, right - 1, ToRgb565(brush->colour));
      layer::Plot(image, left, y, c);
      layer::Plot(image, right - 1, y, c);
    }
    return TRUE;
  }
  // A wide pen is centred on the outline through the outer pixels, with
  // round corners.
  if (layer::Paints(brush))
    layer::Box(image, left + 1, top + 1, right - 1, bottom - 1, ToRgb565(brush->colour));
  const int x[4] = {left, right - 1, right - 1, left};
  const int y[4] = {top, top, bottom - 1, bottom - 1};
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) & 3;
    layer::PenLine(image, *pen, x[i], y[i], x[j], y[j]);
  }
  return TRUE;
}

