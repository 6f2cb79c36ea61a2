#include "game/firing.h"

#include "game/game_state.h"
#include "game/layout.h"

const POINT* shotAim = nullptr;

int32_t AimMarginFor(int width) { return static_cast<int32_t>(width * 0.078125); }

RECT AimArea(int shooter, int32_t margin) {
  RECT area;
  area.top = castle1.y - margin;  // both castles always share one y
  area.bottom = GetSystemMetrics(SM_CYSCREEN);
  if (shooter == 1) {
    area.left = 0;
    area.right = castle1.x + kCastleSize + margin;
  } else {
    area.left = castle2.x - margin;
    area.right = GetSystemMetrics(SM_CXSCREEN);
  }
  return area;
}

RECT Player1AimArea() { return AimArea(1, aimMargin); }

RECT Player2AimArea() { return AimArea(2, aimMargin); }

void FireShot(int shooter) {
  const ScreenPoint muzzle = shooter == 1 ? LeftMuzzle(castle1) : RightMuzzle(castle2);
  projectile.x = muzzle.x;
  projectile.y = muzzle.y;
  POINT cursor;
  if (shotAim != nullptr) cursor = *shotAim;
  else GetCursorPos(&cursor);
  projectile.vx = cursor.x - projectile.x;
  projectile.vy = cursor.y - projectile.y;

  GameState = shooter == 1 ? Player2Shoots : Player1Shoots;
  RECT area = shooter == 1 ? Player2AimArea() : Player1AimArea();
  mciSendStringA("play fire.wav", NULL, 0, NULL);

  // One row below the screen: the system keeps the cursor on the bottom row,
  // and the confinement then brings it to the point of the next shooter's
  // area nearest the middle of the screen.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN));
  ClipCursor(&area);
}
