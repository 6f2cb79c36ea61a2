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
//
//   aim_solver --table [--step PIXELS] [WIDTHxHEIGHT ...]
//
// Prints, for each screen size (by default the common ones), the click
// offsets from player 1's muzzle whose ball strikes the other castle when
// all its 64 cells stand: for every height above the muzzle, in steps of
// 20 pixels (or the step given), the offsets to the right that strike.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/firing.h"
#include "game/game_state.h"
#include "game/layout.h"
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

// The offsets to the right of player 1's muzzle, as ranges "A-B", whose
// ball strikes castle 2 from the height `up` above the muzzle; "none" when
// no offset in the aiming area does.
std::string StrikingOffsets(const Castle& start1, const Castle& start2, const RECT& area, int up, int height) {
  const ScreenPoint muzzle = LeftMuzzle(start1);
  const int mx = muzzle.x, my = muzzle.y;
  std::string ranges;
  int first = 0;
  bool in = false;
  for (int cx = area.left; cx <= area.right; ++cx) {
    const bool strikes = cx < area.right && Fly(start1, start2, 1, cx, my - up, height).strikes;
    if (strikes && !in) first = cx - mx;
    if (!strikes && in) {
      const int last = cx - 1 - mx;
      if (!ranges.empty()) ranges += ", ";
      ranges += first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
    }
    in = strikes;
  }
  return ranges.empty() ? "none" : ranges;
}

int PrintTable(int count, char** sizes) {
  static const char* const common[] = {"1024x768", "1366x768", "1920x1080", "2560x1440"};
  int step = 20;
  if (count >= 2 && std::strcmp(sizes[0], "--step") == 0) {
    step = std::atoi(sizes[1]);
    if (step < 1) {
      std::fprintf(stderr, "aim_solver: bad step %s\n", sizes[1]);
      return 2;
    }
    sizes += 2;
    count -= 2;
  }
  if (count == 0) {
    sizes = const_cast<char**>(common);
    count = 4;
  }
  for (int i = 0; i < count; ++i) {
    int width = 0, height = 0;
    char end = 0;
    if (std::sscanf(sizes[i], "%dx%d%c", &width, &height, &end) != 2 || width < 640 || height < 480) {
      std::fprintf(stderr, "aim_solver: bad screen size %s\n", sizes[i]);
      return 2;
    }
  }
  // Every strike sends the explosion's sound; the table has no use for it,
  // nor for the layer's line that the sound file is not in this folder.
  if (std::freopen("/dev/null", "w", stderr) == nullptr) return 1;
  for (int i = 0; i < count; ++i) {
    int width = 0, height = 0;
    std::sscanf(sizes[i], "%dx%d", &width, &height);
    if (i == 0) headless::Install(width, height);
    else headless::SetScreenSize(width, height);
    LayOut(width, height);
    Castle start1 = {castle1.x, castle1.y, {}};
    Castle start2 = {castle2.x, castle2.y, {}};
    for (PartKind& cell : start2.cells) cell = Wall;
    castle1 = start1;
    castle2 = start2;
    aimMargin = AimMarginFor(width);
    const RECT area = Player1AimArea();
    const ScreenPoint muzzle = LeftMuzzle(start1);
    const int mx = muzzle.x, my = muzzle.y;
    std::printf("%s%d x %d: muzzle at (%d, %d); the aiming area reaches %d right and %d up of it\n",
                i ? "\n" : "", width, height, mx, my, static_cast<int>(area.right - 1 - mx),
                static_cast<int>(my - area.top));
    std::printf("  %-6s %s\n", "up", "right (offsets that strike the other castle)");
    for (int up = 0; up <= my - area.top; up += step) {
      const std::string ranges = StrikingOffsets(start1, start2, area, up, height);
      if (ranges != "none") std::printf("  %-6d %s\n", up, ranges.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--table") == 0) return PrintTable(argc - 2, argv + 2);
  if (argc != 6) {
    std::fprintf(stderr, "usage: aim_solver WIDTH HEIGHT SHOOTER CASTLE1 CASTLE2\n       aim_solver --table [--step PIXELS] [WIDTHxHEIGHT ...]\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const int shooter = std::atoi(argv[3]);
  LayOut(width, height);
  Castle start1 = {castle1.x, castle1.y, {}};
  Castle start2 = {castle2.x, castle2.y, {}};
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
