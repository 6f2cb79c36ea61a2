// Loading the game's font, cursor and icons into the handles of game/asset_handles.h.
#pragma once

#include "platform/platform.h"

// Loads the font, the cursor and the icons of the program's resources. A
// failed load of the tree, of a dragon frame or of the first part icon shows
// a box; loading always goes on.
void LoadAssets(HINSTANCE instance, HWND hwnd);
