// The handles of the font, the cursor and the icons the game draws with:
// loaded once at start-up (app/load_assets.h) and never destroyed.
#pragma once

#include "platform/platform.h"

extern HFONT smallFont;
extern HCURSOR aimCursor;
extern HICON dragonFrames[9];  // [0] holds no icon
extern HICON treeIcon;
extern HICON witchIcon;
extern HICON partIcons[5];  // indexed by PartKind; [0] (Empty) holds no icon
