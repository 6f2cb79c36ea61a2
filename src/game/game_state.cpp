#include "game/game_state.h"

#include <cstring>

uint8_t GameState = Intro;
Castle castle1;
Castle castle2;
Projectile projectile;
int32_t partsUsed = 0;
int32_t partsBudget = 0;
int32_t hitPoints1 = 0;
int32_t hitPoints2 = 0;
PartKind selectedPart = Roof;
ScreenPoint Palette;
ScreenPoint ReadyButton;
int32_t aimMargin = 0;
uint32_t gameRandomState = 1;

void SeedGameRandom(uint32_t seed) { gameRandomState = seed; }

int NextGameRandom() {
  gameRandomState = gameRandomState * 214013u + 2531011u;
  return static_cast<int>((gameRandomState >> 16) & 0x7FFF);
}
