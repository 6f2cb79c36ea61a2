// The game's shared state: the types and globals that every part of the game
// reads. All of it lives from load to exit; nothing is allocated while the
// game runs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The seven states of a match.
enum : uint8_t {
  Intro = 0,
  Player1Builds = 1,
  Player2Builds = 2,
  Player1Shoots = 3,
  Player2Shoots = 4,
  Player1Won = 5,
  Player2Won = 6,
};

// What a castle cell holds.
typedef uint8_t PartKind;
enum : PartKind {
  Empty = 0,
  Roof = 1,
  Tower = 2,
  Wall = 3,
  Window = 4,
};

// An 8 x 8 grid of 32 x 32 cells; cell (c, r) has index c * 8 + r.
struct Castle {
  int32_t x;
  int32_t y;
  PartKind cells[64];
};

// The one cannonball: its centre and its velocity in pixels per tick.
struct Projectile {
  int32_t x;
  int32_t y;
  int32_t vx;
  int32_t vy;
};

struct ScreenPoint {
  int32_t x;
  int32_t y;
};

extern uint8_t GameState;
extern Castle castle1;  // left, player 1
extern Castle castle2;  // right, player 2
extern Projectile projectile;
extern int32_t partsUsed;
extern int32_t partsBudget;
extern int32_t hitPoints1;
extern int32_t hitPoints2;
extern PartKind selectedPart;

// Layout positions, written by every frame.
extern ScreenPoint Palette;
extern ScreenPoint ReadyButton;

// Size of the cursor's margin around a castle in the shooting states,
// worked out at every click.
extern int32_t aimMargin;

// The texts the frame draws, in code page 1251, read from the resources by
// LoadGameTexts: the message of each state, the ready button's label (its
// length beside it) and the parts counter's format, "...: %i/%i" with the
// parts used and the budget.
constexpr int kMessageSize = 2048;
constexpr int kLabelSize = 100;
extern char stateMessages[7][kMessageSize];
extern char readyLabel[kLabelSize];
extern int readyLabelLength;
extern char partsCounterFormat[kLabelSize];
void LoadGameTexts(HINSTANCE instance);
// In a match against the computer, the messages of its player (1 on the
// left, 2 on the right) say that it plays and at which skill (0 easy,
// 1 normal, 2 hard).
void LoadComputerTexts(HINSTANCE instance, int skill, int player);

// Every global above and the generator's state back to their values when
// the program starts: the start of WinMain, and of every test of a game.
void ResetGameState();

// The pseudo-random generator of the scenery: the run-time library's classic
// rule, state * 214013 + 2531011, each draw (state >> 16) & 0x7FFF.
void SeedGameRandom(uint32_t seed);
int NextGameRandom();
extern uint32_t gameRandomState;
