// The castles' grids: picking a part from the palette, placing and erasing
// parts within the budget, and drawing a castle.
#pragma once

#include "game/game_state.h"

void PickPalettePart(int x, int y);
void EditCell(Castle& castle, int x, int y);
void DrawCastle(const Castle& castle, HDC hdc);
