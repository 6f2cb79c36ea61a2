#include "scenery/scenery.h"

#include "game/asset_handles.h"
#include "game/game_state.h"

DragonRecord Dragon;
WitchRecord Witch;

void ResetScenery() {
  Dragon = {0, 0, 0};
  Witch = {0, 0};
}

// One step of the dragon: it faces the viewer, breathes fire from each head
// in turn, then walks left or right between a third and two thirds of the
// screen. The draws of GameRandom now and then turn it back to the viewer or
// set it walking.
static void StepDragon(int W) {
  if (Dragon.frame < 5) Dragon.frame += 1;
  if (Dragon.frame == 5) {
    Dragon.frame = 6;
    goto leftBlock;
  }
  if (Dragon.frame == 6) Dragon.frame = 5;

  // The right block.
  Dragon.x += 5;
  if (NextGameRandom() % 100 > 90) Dragon.frame = 1;
  if (NextGameRandom() > 32000) {
    Dragon.frame = 8;
    goto walkingLimits;
  }
  if (Dragon.frame == 7) {
    Dragon.frame = 8;
    goto walkingLimits;
  }
  if (Dragon.frame == 8) Dragon.frame = 7;

leftBlock:
  Dragon.x -= 5;
  if (NextGameRandom() % 100 > 90) Dragon.frame = 1;
  if (NextGameRandom() > 32000) Dragon.frame = 5;

walkingLimits:
  if (Dragon.x <= W / 3) Dragon.frame = 7;
  if (Dragon.x >= 2 * (W / 3)) Dragon.frame = 5;
}

void AnimateScenery(HDC hdc) {
  const int W = GetSystemMetrics(SM_CXSCREEN);
  const int H = GetSystemMetrics(SM_CYSCREEN);

  if (Witch.x > W) {
    Witch.x = 0;
    Witch.y = NextGameRandom() % (H / 2) + 10;
  }
  Witch.x += 5;
  Witch.y += NextGameRandom() % 5;
  Witch.y -= NextGameRandom() % 5;

  if (Dragon.x == 0) {
    Dragon.x = W / 2;
    Dragon.y = 4 * (H / 5);
  }
  StepDragon(W);
  DrawIcon(hdc, Dragon.x, Dragon.y, dragonFrames[Dragon.frame]);

  // The trees keep no state: the same seed gives the same row every frame.
  SeedGameRandom(1);
  for (int offset = 0; offset <= W; offset += 50) {
    const int a = NextGameRandom();
    const int b = NextGameRandom();
    DrawIcon(hdc, offset + b % (W / 5) - W / 10, Dragon.y + a % 50, treeIcon);
  }

  DrawIcon(hdc, Witch.x, Witch.y, witchIcon);
}
