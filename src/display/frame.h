// One frame of the game, composed from nothing on every timer tick.
#pragma once

#include "platform/platform.h"

// Draws the whole picture of the current state, moving the scenery and the
// cannonball on the way, and presents it. Always true.
bool TickFrame(HWND hwnd);

extern char counterText[100];
