// The filled shape of an ellipse, as GDI fills it in a box of any size.
#pragma once

#include "layer/core/image.h"

namespace layer {

// The filled ellipse of a w x h box at (l, t), in one colour.
void EllipseShape(Image565& image, int l, int t, int w, int h, uint16_t colour);

// Row `row` of the computed shape of a w x h box, as [from, to) from the
// box's left column; false when the row is empty. Boxes of 15 pixels or
// more a side take their shape from it; smaller ones from the table
// measured on Windows, which the formula approaches.
bool ComputedEllipseRow(int w, int h, int row, int& from, int& to);

}  // namespace layer
