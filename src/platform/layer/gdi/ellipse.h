// The filled shape of an ellipse, as GDI fills it in a small box.
#pragma once

#include "layer/core/image.h"

namespace layer {

// The filled ellipse of a w x h box at (l, t), in one colour.
void EllipseShape(Image565& image, int l, int t, int w, int h, uint16_t colour);

}  // namespace layer
