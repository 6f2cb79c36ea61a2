// Draws a frame of player 1's shooting turn and flies shots from the left
// cannon with the game's own ballistics, for the picture that explains
// aiming (tools/docs/aim_picture.py draws the paths over the frame).
//
//   aim_picture WIDTH HEIGHT FRAME.ppm CASTLE1 CASTLE2 X,Y [X,Y ...]
//
// CASTLE1 and CASTLE2 are 64 characters each, one per cell in the game's
// order (column by column): '.' for an empty cell, 1 to 4 for a roof, a
// tower, a wall or a window. The frame is composed on the headless backend
// with the pointer at the first click, so the cannons aim there. Then it
// prints "cannon X,Y X,Y": the left muzzle, which the barrel turns about and
// the ball leaves from, and the barrel's mouth as the frame draws it. Then,
// for every click, one line: the click, what became of the ball ("hit
// COLUMN ROW", "off" when it left the screen, "flying" when it was still in
// view after 200 ticks) and the ball's centre after each tick, "x,y" apart,
// from the muzzle on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/ballistics.h"
#include "game/cannon.h"
#include "game/firing.h"
#include "game/layout.h"
#include "game_setup.h"

namespace {

bool ParseCastle(const char* text, Castle& castle) {
  if (std::strlen(text) != 64) return false;
  for (int i = 0; i < 64; ++i) {
    const char c = text[i];
    if (c == '.') castle.cells[i] = Empty;
    else if (c >= '1' && c <= '4') castle.cells[i] = static_cast<PartKind>(c - '0');
    else return false;
  }
  return true;
}

bool ParsePoint(const char* text, POINT& point) {
  int x = 0, y = 0;
  char end = 0;
  if (std::sscanf(text, "%d,%d%c", &x, &y, &end) != 2) return false;
  point = {x, y};
  return true;
}

// Flies one shot of player 1 at (cx, cy) over a copy of the castles and
// prints its line.
void Fly(const Castle& start1, const Castle& start2, POINT click, int width, int height) {
  castle1 = start1;
  castle2 = start2;
  hitPoints1 = 1000;
  hitPoints2 = 1000;
  GameState = Player2Shoots;
  const ScreenPoint muzzle = LeftMuzzle(castle1);
  Projectile ball = {muzzle.x, muzzle.y, 0, 0};
  ball.vx = click.x - ball.x;
  ball.vy = click.y - ball.y;
  std::vector<POINT> path = {{ball.x, ball.y}};
  const char* fate = "flying";
  int cell = -1;
  for (int tick = 0; tick < 200; ++tick) {
    StepProjectile(ball);
    path.push_back({ball.x, ball.y});
    if (hitPoints1 != 1000 || hitPoints2 != 1000) {
      const Castle& before = hitPoints2 != 1000 ? start2 : start1;
      const Castle& after = hitPoints2 != 1000 ? castle2 : castle1;
      for (int i = 0; i < 64; ++i)
        if (before.cells[i] != after.cells[i]) cell = i;
      fate = "hit";
      break;
    }
    // Below the screen and falling, or beyond its sides: it never comes back.
    const bool below = BallAtRest(ball, height);
    const bool beside = (ball.x < -50 && ball.vx <= 0) || (ball.x > width + 50 && ball.vx >= 0);
    if (below || beside) {
      fate = "off";
      break;
    }
  }
  std::printf("%d,%d %s", static_cast<int>(click.x), static_cast<int>(click.y), fate);
  if (cell >= 0) std::printf(" %d %d", cell / 8, cell % 8);
  for (const POINT& p : path) std::printf(" %d,%d", static_cast<int>(p.x), static_cast<int>(p.y));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: aim_picture WIDTH HEIGHT FRAME.ppm CASTLE1 CASTLE2 X,Y [X,Y ...]\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  LayOut(width, height);
  Castle start1 = {castle1.x, castle1.y, {}};
  Castle start2 = {castle2.x, castle2.y, {}};
  std::vector<POINT> clicks;
  for (int i = 6; i < argc; ++i) {
    POINT p;
    if (!ParsePoint(argv[i], p)) clicks.clear(), i = argc;
    else clicks.push_back(p);
  }
  if (width < 640 || height < 480 || !ParseCastle(argv[4], start1) || !ParseCastle(argv[5], start2) ||
      clicks.empty()) {
    std::fprintf(stderr, "aim_picture: bad arguments\n");
    return 2;
  }

  // The frame: player 1 to shoot, both castles whole, no ball in view.
  ResetGame(width, height);
  HWND hwnd = StartGameWindow();
  if (hwnd == nullptr) {
    std::fprintf(stderr, "aim_picture: the headless display could not be taken\n");
    return 1;
  }
  GameState = Player1Shoots;
  std::memcpy(castle1.cells, start1.cells, sizeof castle1.cells);
  std::memcpy(castle2.cells, start2.cells, sizeof castle2.cells);
  hitPoints1 = hitPoints2 = 20;
  projectile = {width / 2, height + 1000, 0, 10};
  headless::SetPointer(clicks[0].x, clicks[0].y);
  // A few seconds of scenery, so the dragon and the witch are on their way.
  for (int tick = 0; tick < 60; ++tick) {
    headless::SetClock(1000000000 + tick / 20);
    TickFrame(hwnd);
  }
  if (!DumpScreen(argv[3])) {
    std::fprintf(stderr, "aim_picture: cannot write %s\n", argv[3]);
    return 1;
  }

  SetLayout(width, height);
  aimMargin = AimMarginFor(width);
  const ScreenPoint muzzle = LeftMuzzle(castle1);
  const POINT mouth = BarrelTip(muzzle.x, muzzle.y, clicks[0].x, clicks[0].y);
  std::printf("cannon %d,%d %d,%d\n", static_cast<int>(muzzle.x), static_cast<int>(muzzle.y),
              static_cast<int>(mouth.x), static_cast<int>(mouth.y));
  for (const POINT& click : clicks) Fly(start1, start2, click, width, height);
  return 0;
}
