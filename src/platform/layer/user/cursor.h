// The pointer's confinement to a rectangle (ClipCursor) and the cursor shown.
#pragma once

#include "layer/core/win32.h"

namespace layer {

// Keeps the pointer inside the confinement rectangle.
void EnforceConfinement();
void ReleaseConfinement();
// The point moved into the confinement rectangle, if there is one.
POINT ConfinedPoint(POINT point);
// The window lost the keyboard focus to another window (false) or has it
// back (true): the confinement is let go meanwhile, so that the pointer
// can reach the other window, and taken again when the focus comes back.
void FocusChanged(bool focused);
// No confinement and the arrow cursor, as the program starts.
void ResetCursorState();

}  // namespace layer
