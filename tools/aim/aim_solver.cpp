// Finds where the pointer must stand for a shot to strike the other castle,
// by flying candidate shots with the game's own ballistics. The end-to-end
// tests and the demonstration use it to play a real match through real
// input.
//
//   aim_solver WIDTH HEIGHT SHOOTER CASTLE1 CASTLE2
//
// SHOOTER is 1 or 2; CASTLE1 and CASTLE2 are 64 characters each, one per
// cell in the game's order (column by column), '.' for an empty cell and any
// other character for a part. Prints "X Y TICKS CELL": the pointer position,
// the ticks the ball takes to strike, and the index of the cell it knocks out.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/firing.h"
#include "game/game_state.h"
#include "layer/headless/headless.h"
#include "opponent/aim.h"

namespace {

bool ParseCastle(const char* text, Castle& castle) {
  if (std::strlen(text) != 64) return false;
  for (int i = 0; i < 64; ++i) castle.cells[i] = text[i] == '.' ? Empty : Wall;
  return true;
}

// Flies one shot from the shooter's muzzle towards the pointer (cx, cy),
// as the computer player does.
ShotOutcome Fly(const Castle& start1, const Castle& start2, int shooter, int cx, int cy, int height) {
  int64_t cost = 0;
  return FlyShot(start1, start2, shooter, cx, cy, height, cost);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: aim_solver WIDTH HEIGHT SHOOTER CASTLE1 CASTLE2\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const int shooter = std::atoi(argv[3]);
  Castle start1 = {50, height - 306, {}};
  Castle start2 = {width - 306, height - 306, {}};
  if (width < 640 || height < 480 || (shooter != 1 && shooter != 2) ||
      !ParseCastle(argv[4], start1) || !ParseCastle(argv[5], start2)) {
    std::fprintf(stderr, "aim_solver: bad arguments\n");
    return 2;
  }
  headless::Install(width, height);
  castle1 = start1;
  castle2 = start2;
  aimMargin = AimMarginFor(width);
  const RECT area = shooter == 1 ? Player1AimArea() : Player2AimArea();

  // The quickest strike wins; among equals, the one farthest from the
  // area's edges, so that a pixel of difference cannot matter.
  ShotOutcome best;
  int bestX = 0, bestY = 0, bestScore = -1;
  for (int cy = area.top + 4; cy < area.bottom - 4; cy += 3) {
    for (int cx = area.left + 4; cx < area.right - 4; cx += 3) {
      const ShotOutcome shot = Fly(start1, start2, shooter, cx, cy, height);
      if (!shot.strikes) continue;
      // A neighbourhood that strikes the same cell makes the aim robust.
      bool steady = true;
      for (int d = -1; d <= 1 && steady; d += 2) {
        steady = Fly(start1, start2, shooter, cx + d, cy, height).cell == shot.cell &&
                 Fly(start1, start2, shooter, cx, cy + d, height).cell == shot.cell;
      }
      if (!steady) continue;
      const int score = 10000 - shot.ticks * 10;
      if (score > bestScore) {
        bestScore = score;
        best = shot;
        bestX = cx;
        bestY = cy;
      }
    }
  }
  if (bestScore < 0) {
    std::fprintf(stderr, "aim_solver: no shot strikes\n");
    return 1;
  }
  std::printf("%d %d %d %d\n", bestX, bestY, best.ticks, best.cell);
  return 0;
}
