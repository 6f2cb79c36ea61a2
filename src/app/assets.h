// The handles loaded once at start-up and never destroyed.
#pragma once

#include "platform/platform.h"

extern HFONT smallFont;
extern HCURSOR aimCursor;
extern HICON dragonFrames[9];  // [0] holds no icon
extern HICON treeIcon;
extern HICON witchIcon;
extern HICON partIcons[5];  // indexed by PartKind; [0] (Empty) holds no icon

// Loads the font, the cursor and the icons. A failed load of the tree, of a
// dragon frame or of the first part icon shows a box; loading always goes on.
void LoadAssets(HWND hwnd);
