// Lines in a pen: one pixel wide, or wider with round ends.
#pragma once

#include "layer/core/image.h"
#include "layer/gdi/gdi_objects.h"

namespace layer {

// A one-pixel line from (x0, y0) towards (x1, y1), the last point left out.
void ThinLine(Image565& image, int x0, int y0, int x1, int y1, uint16_t colour);
// A line in the pen: thin, or with round ends in a pen wider than a pixel.
void PenLine(Image565& image, const GdiObject& pen, int x0, int y0, int x1, int y1);

}  // namespace layer
