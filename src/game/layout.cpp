/*
 * Places the field for a given screen size; LayOut must have run before the muzzles and the button
 * test can give usable answers.
 */
#include "game/layout.h"

void LayOut(int32_t W, int32_t H) {
  castle1.x = kCastleInset;
  // With H = 768 this is 768 - 50 - 256 = 462.
  castle1.y = H - kCastleInset - kCastleSize;
  castle2.x = W - kCastleInset - kCastleSize;
  castle2.y = H - kCastleInset - kCastleSize;
  Palette = kPalettePosition;
  ReadyButton = {kReadyButtonInset, H - kReadyButtonLift};
}

ScreenPoint LeftMuzzle(const Castle& left) {
  return {left.x + kCastleSize + kCellSize, left.y + kCastleSize};
}

ScreenPoint RightMuzzle(const Castle& right) { return {right.x - kCellSize, right.y + kCastleSize}; }

bool OnReadyButton(int32_t x, int32_t y) {
  return ReadyButton.x < x && x < ReadyButton.x + kReadyButtonWidth && ReadyButton.y < y &&
         y < ReadyButton.y + kReadyButtonHeight;
}

// A rising ball below the screen still flies on.
bool BallAtRest(const Projectile& ball, int32_t H) { return ball.y >= H + kRestDepth && ball.vy >= 0; }
