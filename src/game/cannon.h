// Drawing the cannonball and the two cannons whose barrels follow the mouse.
#pragma once

#include "platform/platform.h"

void DrawCannonball(HDC hdc, int x, int y);
void DrawCannon(HDC hdc, int x, int y);

// The tip of a 20-pixel barrel at the muzzle (x, y) aimed at the cursor
// (cx, cy); the barrel never points below the muzzle's row.
POINT BarrelTip(int x, int y, int cx, int cy);
