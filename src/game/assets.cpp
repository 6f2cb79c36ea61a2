/*
 * Gives the shared font, cursor and icon handles their storage.
 */
#include "game/assets.h"

HFONT smallFont;
HCURSOR aimCursor;
HICON dragonFrames[9];
HICON treeIcon;
HICON witchIcon;
HICON partIcons[5];
