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
//   aim_solver --table [--step PIXELS] [--shooter 1|2] [--castle CELLS]
//                      [WIDTHxHEIGHT ...]
//
// Prints, for each screen size (by default the common ones), the click
// offsets from the shooter's muzzle (player 1's unless --shooter 2) whose
// ball strikes the other castle: for every height above the muzzle, in steps
// of 20 pixels (or the step given), the offsets towards the enemy that
// strike, to the right for player 1 and to the left for player 2. The other
// castle stands whole, all its 64 cells, or as --castle gives it: the cells
// that still stand, in the same 64-character form. The shooter's own castle
// is left empty.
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

// The offsets from the shooter's muzzle towards the enemy (to the right for
// shooter 1, to the left for shooter 2), as ranges "A-B", whose ball strikes
// the other castle from the height `up` above the muzzle; "none" when no
// offset in the aiming area does.
std::string StrikingOffsets(const Castle& start1, const Castle& start2, int shooter, const RECT& area,
                            int up, int height) {
  const ScreenPoint muzzle = shooter == 1 ? LeftMuzzle(start1) : RightMuzzle(start2);
  const int toward = shooter == 1 ? 1 : -1;
  const int nearest = shooter == 1 ? area.left - muzzle.x : muzzle.x - (area.right - 1);
  const int farthest = shooter == 1 ? area.right - 1 - muzzle.x : muzzle.x - area.left;
  std::string ranges;
  int first = 0;
  bool in = false;
  for (int d = nearest; d <= farthest + 1; ++d) {
    const bool strikes =
        d <= farthest && Fly(start1, start2, shooter, muzzle.x + toward * d, muzzle.y - up, height).strikes;
    if (strikes && !in) first = d;
    if (!strikes && in) {
      const int last = d - 1;
      if (!ranges.empty()) ranges += ", ";
      ranges += first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
    }
    in = strikes;
  }
  return ranges.empty() ? "none" : ranges;
}

const char kTableUsage[] =
    "aim_solver --table [--step PIXELS] [--shooter 1|2] [--castle CELLS] [WIDTHxHEIGHT ...]";

int PrintTable(int count, char** args) {
  static const char* const common[] = {"1024x768", "1366x768", "1920x1080", "2560x1440"};
  int step = 20;
  int shooter = 1;
  const char* standing = nullptr;
  for (; count >= 2 && std::strncmp(args[0], "--", 2) == 0; args += 2, count -= 2) {
    char end = 0;
    if (std::strcmp(args[0], "--step") == 0 && std::sscanf(args[1], "%d%c", &step, &end) == 1 && step >= 1)
      continue;
    const bool side = std::strcmp(args[1], "1") == 0 || std::strcmp(args[1], "2") == 0;
    if (std::strcmp(args[0], "--shooter") == 0 && side) {
      shooter = args[1][0] - '0';
      continue;
    }
    if (std::strcmp(args[0], "--castle") == 0) {
      Castle probe = {};
      bool stands = false;
      if (ParseCastle(args[1], probe))
        for (PartKind cell : probe.cells) stands = stands || cell != Empty;
      if (stands) {
        standing = args[1];
        continue;
      }
      std::fprintf(stderr,
                   "aim_solver: --castle takes 64 cells, '.' for an empty one, and one cell at least "
                   "standing\n");
      return 2;
    }
    std::fprintf(stderr, "aim_solver: bad option %s %s\nusage: %s\n", args[0], args[1], kTableUsage);
    return 2;
  }
  if (count == 0) {
    args = const_cast<char**>(common);
    count = 4;
  }
  for (int i = 0; i < count; ++i) {
    int width = 0, height = 0;
    char end = 0;
    if (std::sscanf(args[i], "%dx%d%c", &width, &height, &end) != 2 || width < 640 || height < 480) {
      std::fprintf(stderr, "aim_solver: bad screen size %s\nusage: %s\n", args[i], kTableUsage);
      return 2;
    }
  }
  // Every strike sends the explosion's sound; the table has no use for it,
  // nor for the layer's line that the sound file is not in this folder.
  if (std::freopen("/dev/null", "w", stderr) == nullptr) return 1;
  for (int i = 0; i < count; ++i) {
    int width = 0, height = 0;
    std::sscanf(args[i], "%dx%d", &width, &height);
    if (i == 0) headless::Install(width, height);
    else headless::SetScreenSize(width, height);
    LayOut(width, height);
    // The shooter's own castle is left empty, so that only the other one
    // can stop the ball; the other stands whole or as given.
    Castle start1 = {castle1.x, castle1.y, {}};
    Castle start2 = {castle2.x, castle2.y, {}};
    Castle& target = shooter == 1 ? start2 : start1;
    if (standing != nullptr) ParseCastle(standing, target);
    else
      for (PartKind& cell : target.cells) cell = Wall;
    castle1 = start1;
    castle2 = start2;
    aimMargin = AimMarginFor(width);
    const RECT area = shooter == 1 ? Player1AimArea() : Player2AimArea();
    const ScreenPoint muzzle = shooter == 1 ? LeftMuzzle(start1) : RightMuzzle(start2);
    const char* side = shooter == 1 ? "right" : "left";
    const int reach = shooter == 1 ? area.right - 1 - muzzle.x : muzzle.x - area.left;
    std::printf("%s%d x %d: muzzle at (%d, %d); the aiming area reaches %d %s and %d up of it\n",
                i ? "\n" : "", width, height, muzzle.x, muzzle.y, reach, side,
                static_cast<int>(muzzle.y - area.top));
    std::printf("  %-6s %s (offsets that strike the other castle)\n", "up", side);
    for (int up = 0; up <= muzzle.y - area.top; up += step) {
      const std::string ranges = StrikingOffsets(start1, start2, shooter, area, up, height);
      if (ranges != "none") std::printf("  %-6d %s\n", up, ranges.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--table") == 0) return PrintTable(argc - 2, argv + 2);
  if (argc != 6) {
    std::fprintf(stderr, "usage: aim_solver WIDTH HEIGHT SHOOTER CASTLE1 CASTLE2\n       %s\n", kTableUsage);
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
