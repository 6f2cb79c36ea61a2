// Loading the font, the cursor and the icons from the program's resources.
#include "app/load_assets.h"

#include "game/asset_handles.h"
#include "resource.h"

// The icons of dragonFrames[1] to [8], and of partIcons[Roof] to [Window].
static const int kDragonFrameIds[9] = {
    0, IDI_DRAGON_FRONT, IDI_DRAGON_FIRE_LEFT, IDI_DRAGON_FIRE_MIDDLE, IDI_DRAGON_FIRE_RIGHT,
    IDI_DRAGON_LEFT_1, IDI_DRAGON_LEFT_2, IDI_DRAGON_RIGHT_1, IDI_DRAGON_RIGHT_2};
// Slot 0 is a placeholder that is never loaded, since the loop over kinds starts at 1; kind 3, for
// example, gives IDI_WALL.
static const int kPartIconIds[5] = {0, IDI_ROOF, IDI_TOWER, IDI_WALL, IDI_WINDOW};

// A box whose text and caption are strings of the resources.
static void ShowFailure(HINSTANCE instance, HWND hwnd, UINT textId, UINT captionId, UINT type) {
  char text[256], caption[100];
  LoadStringA(instance, textId, text, sizeof text);
  // A captionId of 0 means the box has no caption string, so it gets an empty title.
  if (captionId != 0) LoadStringA(instance, captionId, caption, sizeof caption);
  else caption[0] = '\0';
  MessageBoxA(hwnd, text, caption, type);
}

void LoadAssets(HINSTANCE instance, HWND hwnd) {
  // The two TRUE arguments ask for italic and underline. If no font has this name, the system's
  // font mapper picks the closest match.
  smallFont = CreateFontA(15, 9, 0, 0, FW_THIN, TRUE, TRUE, FALSE, RUSSIAN_CHARSET,
                          OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          FF_DECORATIVE | DEFAULT_PITCH, "MyFont");
  aimCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_AIM));

  dragonFrames[0] = NULL;
  for (int frame = 1; frame <= 8; ++frame) {
    dragonFrames[frame] = LoadIconA(instance, MAKEINTRESOURCEA(kDragonFrameIds[frame]));
  }

  treeIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_TREE));
  if (treeIcon == NULL) ShowFailure(instance, hwnd, IDS_TREE_FAILED, IDS_TREE_FAILED_CAPTION, MB_ICONERROR);
  // A second pass, so all eight frames have been tried before the first box appears; each missing
  // frame shows its own box.
  for (int frame = 1; frame <= 8; ++frame) {
    if (dragonFrames[frame] == NULL)
      ShowFailure(instance, hwnd, IDS_DRAGON_FAILED, IDS_DRAGON_FAILED_CAPTION, MB_OK);
  }

  witchIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_WITCH));
  // The main window's class has no cursor of its own, so the arrow is set explicitly here.
  SetCursor(LoadCursorA(NULL, IDC_ARROW));

  partIcons[0] = NULL;
  for (int kind = 1; kind <= 4; ++kind) {
    // LR_DEFAULTSIZE only matters for a zero width or height, so the icons come at 32 x 32.
    partIcons[kind] = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kPartIconIds[kind]),
                                                    IMAGE_ICON, 32, 32, LR_DEFAULTSIZE));
  }
  if (partIcons[1] == NULL) ShowFailure(instance, hwnd, IDS_PART_ICON_FAILED, 0, MB_OK);
}
