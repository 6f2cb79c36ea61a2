/*
 * Gives the drawing handles their storage and fills them in one pass from the resources of
 * appInstance, which must therefore be set before LoadAssets runs. A handle whose load fails is
 * left NULL and the pass goes on to the next, so a message box here only informs the player.
 */
#include "app/assets.h"

#include "app/shell.h"

HFONT smallFont;
HCURSOR aimCursor;
HICON dragonFrames[9];
HICON treeIcon;
HICON witchIcon;
HICON partIcons[5];

void LoadAssets(HWND hwnd) {
  smallFont = CreateFontA(15, 9, 0, 0, FW_THIN, TRUE, TRUE, FALSE, RUSSIAN_CHARSET,
                          OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          FF_DECORATIVE | DEFAULT_PITCH, "MyFont");
  aimCursor = LoadCursorA(appInstance, MAKEINTRESOURCEA(106));

  dragonFrames[0] = NULL;
  for (int frame = 1; frame <= 8; ++frame) {
    // Frame 1 takes resource 139 and frame 8 takes 146, so these ids must stay consecutive.
    dragonFrames[frame] = LoadIconA(appInstance, MAKEINTRESOURCEA(138 + frame));
  }

  treeIcon = LoadIconA(appInstance, MAKEINTRESOURCEA(147));
  if (treeIcon == NULL) {
    // "Не удалось загрузить иконку с деревом." / "Ошибка"
    MessageBoxA(hwnd,
                "\xCD\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xE7\xE0\xE3\xF0\xF3\xE7\xE8\xF2\xFC "
                "\xE8\xEA\xEE\xED\xEA\xF3 \xF1 \xE4\xE5\xF0\xE5\xE2\xEE\xEC.",
                "\xCE\xF8\xE8\xE1\xEA\xE0", MB_ICONERROR);
  }
  for (int frame = 1; frame <= 8; ++frame) {
    // Each missing frame brings its own box, so up to eight can follow one another.
    if (dragonFrames[frame] == NULL) {
      // "не удалось загрузить одну из иконок Змея Горыныча." / "Ошибка загрузки"
      MessageBoxA(hwnd,
                  "\xED\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xE7\xE0\xE3\xF0\xF3\xE7\xE8\xF2\xFC "
                  "\xEE\xE4\xED\xF3 \xE8\xE7 \xE8\xEA\xEE\xED\xEE\xEA \xC7\xEC\xE5\xFF "
                  "\xC3\xEE\xF0\xFB\xED\xFB\xF7\xE0.",
                  "\xCE\xF8\xE8\xE1\xEA\xE0 \xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE8", MB_OK);
    }
  }

  witchIcon = LoadIconA(appInstance, MAKEINTRESOURCEA(138));
  SetCursor(LoadCursorA(NULL, IDC_ARROW));

  partIcons[0] = NULL;
  for (int kind = 1; kind <= 4; ++kind) {
    // Kinds 1 to 4 take resources 148 to 151. The explicit size of 32 by 32 holds, since
    // LR_DEFAULTSIZE matters only for a dimension of zero.
    partIcons[kind] = static_cast<HICON>(LoadImageA(appInstance, MAKEINTRESOURCEA(147 + kind),
                                                    IMAGE_ICON, 32, 32, LR_DEFAULTSIZE));
  }
  if (partIcons[1] == NULL) {
    MessageBoxA(hwnd, "Error Loading Icon", "", MB_OK);
  }
}
