// The game's shared state and its pseudo-random generator.
#include "game/game_state.h"

#include <cstring>

// Defines the match's shared globals and resets them; the initialisers alone leave partsBudget and
// projectile zero, so ResetGameState must run before play.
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

void ResetGameState() {
  GameState = Intro;
  // Zero is Empty, so this clears all 64 cells as well as the position.
  std::memset(&castle1, 0, sizeof castle1);
  std::memset(&castle2, 0, sizeof castle2);
  projectile = {10, 100, 1, 0};
  partsUsed = 0;
  partsBudget = 20;
  hitPoints1 = 0;
  hitPoints2 = 0;
  selectedPart = Roof;
  Palette = {0, 0};
  ReadyButton = {0, 0};
  aimMargin = 0;
  gameRandomState = 1;
}

void SeedGameRandom(uint32_t seed) { gameRandomState = seed; }

int NextGameRandom() {
  // Unsigned overflow wraps modulo 2^32; state 1 becomes 2745024, and the draw is 41.
  gameRandomState = gameRandomState * 214013u + 2531011u;
  return static_cast<int>((gameRandomState >> 16) & 0x7FFF);
}
