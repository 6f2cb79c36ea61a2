// One frame of the game, composed from nothing on every timer tick.
#pragma once

#include "platform/platform.h"

// Draws the whole picture of the current state, moving the scenery and the
// cannonball on the way, and presents it. Always true.
bool TickFrame(HWND hwnd);
// While set, TickFrame draws the game as it stands without moving the ball:
// a match on two machines that waits for the other side shows its frame
// and its message without running a tick.
extern bool frameHoldsBall;

extern char counterText[100];
