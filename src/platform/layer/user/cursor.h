// The pointer's confinement to a rectangle (ClipCursor) and the cursor shown.
#pragma once

#include "layer/core/win32.h"

namespace layer {

// Keeps the pointer inside the confinement rectangle.
void EnforceConfinement();
void ReleaseConfinement();
// The point moved into the confinement rectangle, if there is one.
POINT ConfinedPoint(POINT point);
// No confinement and the arrow cursor, as the program starts.
void ResetCursorState();

}  // namespace layer
