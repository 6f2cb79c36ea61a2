// The open modal dialog, as other modules see it.
#pragma once

#include "layer/core/image.h"

namespace layer {

// Whether a dialog is open and shown.
bool DialogOpen();
// The dialog drawn over a frame, as the screen shows it while it is open.
void DrawDialog(Image565& image);
// No dialog open, as the program starts.
void ResetDialogState();

}  // namespace layer
