// The handles the game draws with, loaded once at start-up (app/load_assets.h).
#include "game/asset_handles.h"

HFONT smallFont;
HCURSOR aimCursor;
HICON dragonFrames[9];
HICON treeIcon;
HICON witchIcon;
HICON partIcons[5];
