// Loading the font, the cursor and the icons from the program's resources.
#include "app/load_assets.h"

#include "game/asset_handles.h"
#include "resource.h"

// The icons of dragonFrames[1] to [8], and of partIcons[Roof] to [Window].
static const int kDragonFrameIds[9] = {
    0, IDI_DRAGON_FRONT, IDI_DRAGON_FIRE_LEFT, IDI_DRAGON_FIRE_MIDDLE, IDI_DRAGON_FIRE_RIGHT,
    IDI_DRAGON_LEFT_1, IDI_DRAGON_LEFT_2, IDI_DRAGON_RIGHT_1, IDI_DRAGON_RIGHT_2};
// The order has to follow PartKind, because the kind is the index. The leading 0 only pads the
// Empty slot: the loading loop starts at 1 and never reads it.
static const int kPartIconIds[5] = {0, IDI_ROOF, IDI_TOWER, IDI_WALL, IDI_WINDOW};

// Takes each handle in turn from the resources of the given instance; hwnd serves only as the
// owner of the message boxes. A box is modal, so start-up waits there until the player closes it.
void LoadAssets(HINSTANCE instance, HWND hwnd) {
  // The first two TRUE arguments make the font italic and underlined. RUSSIAN_CHARSET makes the
  // single-byte Cyrillic strings come out as letters.
  smallFont = CreateFontA(15, 9, 0, 0, FW_THIN, TRUE, TRUE, FALSE, RUSSIAN_CHARSET,
                          OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          FF_DECORATIVE | DEFAULT_PITCH, "MyFont");
  aimCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_AIM));

  dragonFrames[0] = NULL;
  for (int frame = 1; frame <= 8; ++frame) {
    dragonFrames[frame] = LoadIconA(instance, MAKEINTRESOURCEA(kDragonFrameIds[frame]));
  }

  treeIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_TREE));
  if (treeIcon == NULL) {
    // "Не удалось загрузить иконку с деревом." / "Ошибка"
    MessageBoxA(hwnd,
                "\xCD\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xE7\xE0\xE3\xF0\xF3\xE7\xE8\xF2\xFC "
                "\xE8\xEA\xEE\xED\xEA\xF3 \xF1 \xE4\xE5\xF0\xE5\xE2\xEE\xEC.",
                "\xCE\xF8\xE8\xE1\xEA\xE0", MB_ICONERROR);
  }
  for (int frame = 1; frame <= 8; ++frame) {
    if (dragonFrames[frame] == NULL) {
      // "не удалось загрузить одну из иконок Змея Горыныча." / "Ошибка загрузки"
      MessageBoxA(hwnd,
                  "\xED\xE5 \xF3\xE4\xE0\xEB\xEE\xF1\xFC \xE7\xE0\xE3\xF0\xF3\xE7\xE8\xF2\xFC "
                  "\xEE\xE4\xED\xF3 \xE8\xE7 \xE8\xEA\xEE\xED\xEE\xEA \xC7\xEC\xE5\xFF "
                  "\xC3\xEE\xF0\xFB\xED\xFB\xF7\xE0.",
                  "\xCE\xF8\xE8\xE1\xEA\xE0 \xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE8", MB_OK);
    }
  }

  witchIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_WITCH));
  // The main window's class has no cursor, so the arrow has to be set by hand.
  SetCursor(LoadCursorA(NULL, IDC_ARROW));

  partIcons[0] = NULL;
  for (int kind = 1; kind <= 4; ++kind) {
    // The explicit size of 32 by 32 holds, since LR_DEFAULTSIZE matters only for a dimension of
    // zero.
    partIcons[kind] = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kPartIconIds[kind]),
                                                    IMAGE_ICON, 32, 32, LR_DEFAULTSIZE));
  }
  if (partIcons[1] == NULL) {
    MessageBoxA(hwnd, "Error Loading Icon", "", MB_OK);
  }
}
