/*
 * Flies the cannonball one tick at a time and applies what it strikes. StepProjectile hands the
 * two global castles to FlyOneTick, which changes just the ball and reports the struck cell; Hit
 * then empties that cell, takes the hit point and may end the match. A tick strikes at most one
 * cell, since the flight stops at the first.
 */
#include "game/ballistics.h"

#include <algorithm>
#include <cstdlib>

#include "game/layout.h"

const float gravity = 9.81f;

// The double sum keeps 0.49999997f below 1, so it rounds to 0; a float sum would reach 1.
int32_t RoundHalfAway(float value) {
  const double v = value;
  return v > 0 ? static_cast<int32_t>(v + 0.5) : static_cast<int32_t>(v - 0.5);
}

int StruckCell(const Castle& castle, int32_t px, int32_t py) {
  const int32_t dx = px - castle.x;
  const int32_t dy = py - castle.y;
  // Checked before dividing, as -5 / 32 would truncate to column 0. An offset of (70, 40) gives
  // column 2, row 0, index 16.
  if (dx < 0 || dx >= kCastleSize || dy < kCellSize || dy >= kCastleSize + kCellSize) return -1;
  const int index = (dx / kCellSize) * kGridCells + (dy / kCellSize - 1);
  return castle.cells[index] != Empty ? index : -1;
}

// The cell is gone (the ball has bounced already), the explosion sounds, and
// the castle's owner loses a hit point; at exactly zero the other player has
// won.
static void Hit(Castle& castle, int index) {
  castle.cells[index] = Empty;
  mciSendStringA("stop explode.wav", NULL, 0, NULL);
  mciSendStringA("play explode.wav", NULL, 0, NULL);

  // The owner is told by address, so the castle must be one of the two globals.
  int32_t& hitPoints = &castle == &castle1 ? hitPoints1 : hitPoints2;
  hitPoints -= 1;
  if (hitPoints == 0) {
    GameState = &castle == &castle1 ? Player2Won : Player1Won;
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ClipCursor(&screen);
    SetCursor(LoadCursorA(NULL, IDC_ARROW));
  }
}

int32_t SubStepsOfNextTick(const Projectile& ball) {
  // Truncation towards zero turns a vy of 0 into 9 and -20 into -10; with vx 30 the latter gives
  // 60 sub-steps.
  const int32_t nextVy = static_cast<int32_t>(static_cast<double>(ball.vy) + gravity);
  return 2 * std::max(std::abs(ball.vx), std::abs(nextVy));
}

BallStrike FlyOneTick(Projectile& ball, const Castle& left, const Castle& right, int32_t H) {
  const int32_t x0 = ball.x, y0 = ball.y, vx = ball.vx, vy = ball.vy;

  if (BallAtRest(ball, H)) return BallStrike{};

  const int32_t nextVy = static_cast<int32_t>(static_cast<double>(vy) + gravity);
  const int32_t n = SubStepsOfNextTick(ball);
  // With vx 0 and vy -9 or -10, n is 0 and the loop is skipped, which avoids 0 / 0.
  for (int32_t t = 0; n != 0 && t <= n; ++t) {
    const float s = static_cast<float>(static_cast<double>(t) / n);
    const int32_t px = RoundHalfAway(static_cast<float>(
        static_cast<double>(static_cast<float>(x0)) + static_cast<double>(vx) * s));
    int32_t py = RoundHalfAway(static_cast<float>(static_cast<double>(static_cast<float>(y0)) +
                                                  (static_cast<double>(vy) + gravity) * s));
    if (py < H + kRestDepth) py += vy;
    ball.x = px;
    ball.y = py;
    for (int which = 1; which <= 2; ++which) {
      const int index = StruckCell(which == 1 ? left : right, px, py);
      if (index < 0) continue;
      // The bounce: gravity is not applied in a tick with a hit.
      ball.vx = vx / -10;
      ball.vy = -vy;
      return BallStrike{which, index};
    }
  }
  // No cell was met: the ball moves by its new velocity, not to the last tested point.
  ball.x = x0 + vx;
  ball.vy = nextVy;
  ball.y = y0 + nextVy;
  return BallStrike{};
}

void StepProjectile(Projectile& ball) {
  const BallStrike strike = FlyOneTick(ball, castle1, castle2, GetSystemMetrics(SM_CYSCREEN));
  if (strike.castle != 0) Hit(strike.castle == 1 ? castle1 : castle2, strike.cell);
}
