// A long game of random clicks and pointer moves across every state, with
// balls left to fall for hours of game time. Run under the sanitizers, it
// looks for undefined behaviour, overflows and unbounded work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "game/ballistics.h"
#include "game/flow.h"
#include "game/layout.h"
#include "game_fixture.h"

namespace {

// The sub-step intervals the next tick will test: the work of that tick.
int64_t NextTickWork(const Projectile& ball, int height) {
  if (GameState == Intro) return 0;  // the ball does not move in the introduction
  if (BallAtRest(ball, height)) return 0;
  return SubStepsOfNextTick(ball);
}

TEST(Soak, AMillionTicksOfRandomPlay) {
  const int W = 800, H = 600;
  ResetGame(W, H);
  HWND hwnd = StartGameWindow();
  std::mt19937 random(20261222);
  const int64_t bound = 4 * (W + H);
  int64_t lastWork = 0;
  const int kTicks = 1000000;

  for (int tick = 0; tick < kTicks; ++tick) {
    // Most ticks go without a context and with a lost surface, so they cost
    // only the game's motion; every thousandth draws and shows a whole frame.
    const bool drawn = tick % 1000 == 0;
    headless::Faults()[layer::Call::BackGetDC] = !drawn;
    headless::Faults().bltSurfaceLost = drawn ? 0 : 1;
    headless::SetClock(1000000000 + tick / 20);

    const unsigned roll = random() % 1000;
    if (roll < 30) {
      headless::SetPointer(static_cast<int>(random() % (W + 40)) - 20,
                           static_cast<int>(random() % (H + 40)) - 20);
    }
    // Long quiet stretches let a missed ball fall for hours of game time.
    const bool quiet = (tick / 100000) % 2 == 1;
    if (!quiet && roll < 8) {
      POINT p;
      GetCursorPos(&p);
      // Aim for the ready button now and then, so the states move on.
      if (roll < 3) p = {50, H - 17};
      if (GameState == Player1Builds || GameState == Player2Builds) {
        const Castle& c = GameState == Player1Builds ? castle1 : castle2;
        if (roll >= 3 && roll < 6) p = {c.x + 1 + static_cast<int>(random() % 255),
                                        c.y + 1 + static_cast<int>(random() % 255)};
        if (roll == 6) p = {51 + static_cast<int>(random() % 159), 60};
      }
      OnLeftClick(hwnd, MAKELPARAM(std::clamp<int>(p.x, 0, W - 1), std::clamp<int>(p.y, 0, H - 1)));
    }
    MainWindowProc(hwnd, WM_TIMER, 1, 0);

    ASSERT_LE(GameState, Player2Won);
    ASSERT_GE(partsUsed, 0);
    ASSERT_LE(partsUsed, partsBudget);
    lastWork = NextTickWork(projectile, H);
    ASSERT_LE(lastWork, bound) << "tick " << tick;
  }
  // The game ended in a quiet stretch: the last ball lies at rest.
  EXPECT_EQ(lastWork, 0);
}

}  // namespace
