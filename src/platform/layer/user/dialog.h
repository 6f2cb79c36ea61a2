// The About box, as other modules see it.
#pragma once

#include "layer/core/image.h"

namespace layer {

// Whether the box is open and shown.
bool AboutBoxOpen();
// The box drawn over a frame, as the screen shows it while it is open.
void DrawAboutBox(Image565& image);
// No dialog open, as the program starts.
void ResetDialogState();

}  // namespace layer
