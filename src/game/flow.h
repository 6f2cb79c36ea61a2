// The turn order of a match: what a click does in each state, the ready
// button, and the areas the cursor is kept in while the players shoot.
#pragma once

#include <cstdint>

#include "platform/platform.h"

void OnLeftClick(HWND hwnd, LPARAM lParam);
bool PressReadyButton(int x, int y);

// aimMargin for a screen W pixels wide: W * 0.078125, truncated.
int32_t AimMarginFor(int width);
// The aiming areas of player 1 (left) and player 2 (right) from the current
// castle positions, aimMargin and the screen height; right and bottom
// exclusive, as ClipCursor takes them.
RECT Player1AimArea();
RECT Player2AimArea();
