// The screen as the player sees it: the primary surface presented through
// the backend, with at most one overlay (the About box) drawn over it.
#pragma once

#include <cstdint>

#include "layer/core/image.h"

namespace layer {

struct ChangedSpan;

// Shows the primary surface, with the overlay drawn over it unless the
// change covered it. Called whenever the primary surface changes, with the
// rows that changed (one flag a row; nullptr: any may have) and, where
// known, the columns of each that did.
void ShowPrimary(const Image565& primary, const uint8_t* changedRows = nullptr,
                 bool coversOverlay = false, const ChangedSpan* changedSpans = nullptr);
// Shows the last primary surface again, with the overlay over it.
void RedrawScreen();
// What is drawn over every frame shown (nullptr: nothing); the About box
// sets it while it is open.
using Overlay = void (*)(Image565& image);
void SetOverlay(Overlay overlay);
// Nothing shown yet and no overlay, as the program starts.
void ResetScreenState();

}  // namespace layer
