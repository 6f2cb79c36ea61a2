// Reading back what a device context of our layer has drawn, and what the
// headless screen shows.
#pragma once

#include "layer/gdi/gdi_objects.h"
#include "layer/headless/headless.h"

// The colour of a pixel of the image the context draws on, as a 16-bit
// display shows it; CLR_INVALID outside the image.
inline COLORREF PixelOf(HDC hdc, int x, int y) {
  const layer::DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr || !dc->target->Contains(x, y)) return CLR_INVALID;
  return layer::FromRgb565(dc->target->Row(y)[x]);
}

// The colour of a pixel of the headless screen, as a 16-bit display shows it.
inline COLORREF ScreenPixel(int x, int y) { return layer::FromRgb565(headless::Screen().Row(y)[x]); }
