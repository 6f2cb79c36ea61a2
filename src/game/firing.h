// Firing: the areas the cursor is kept in while the players shoot; the ball
// leaves the shooter's muzzle with the offset of the live cursor as its
// velocity, and the turn passes at once.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// aimMargin for a screen W pixels wide: W * 0.078125, truncated.
int32_t AimMarginFor(int width);
// The aiming areas of player 1 (left) and player 2 (right) from the current
// castle positions, aimMargin and the screen height; right and bottom
// exclusive, as ClipCursor takes them.
RECT Player1AimArea();
RECT Player2AimArea();
// The aiming area of shooter 1 or 2 for a given margin, the castles where
// they stand and the screen's height.
RECT AimArea(int shooter, int32_t margin);

// Shooter 1 fires from the left cannon, shooter 2 from the right one,
// towards the live cursor, or towards `shotAim` when it is set: in a match
// on two machines the ball leaves towards the point of the click that both
// sides received, wherever each side's pointer is.
void FireShot(int shooter);
extern const POINT* shotAim;
