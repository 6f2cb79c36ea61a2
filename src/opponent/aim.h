// Aiming for the computer player: flying candidate shots with the game's own
// ballistics against the castles as they stand, and choosing where the
// pointer must be when the click fires.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "platform/platform.h"

// How a shot from the shooter's muzzle towards the pointer (cx, cy) ends:
// whether its first strike is on the other player's castle, after how many
// ticks, and which cell it knocks out there.
struct ShotOutcome {
  bool strikes = false;
  int ticks = 0;
  int cell = -1;
};

// Flies one shot of shooter 1 (left cannon) or 2 (right cannon) on a screen
// `height` pixels high. Nothing of the game changes. `cost` grows by the
// number of sub-step points tested, the measure of the work done.
ShotOutcome FlyShot(const Castle& left, const Castle& right, int shooter, int cx, int cy,
                    int height, int64_t& cost);

// How well the computer aims: the share of its shots that strike.
enum OpponentSkill : uint8_t { Easy = 0, Normal = 1, Hard = 2 };

// The share of shots meant to strike, out of 1000, per skill.
extern const int strikeShare[3];

// The search for one shot, spread over as many calls of AimStep as it
// needs; it reads the castles, the layout and the screen when it begins.
struct AimSearch {
  Castle left;
  Castle right;
  int shooter = 2;
  int height = 0;
  RECT area = {};
  int firstColumn = 0;  // the grid's columns lie on the enemy's side of the muzzle
  int columns = 0;
  int rows = 0;
  int next = 0;         // how many candidates have been flown
  int stride = 1;       // the order of the candidates: a step coprime to their count
  int offset = 0;
  // A strike being tried for steadiness: its point, its ticks and how many
  // of its four neighbours have struck too.
  bool checking = false;
  POINT checked = {};
  int checkedTicks = 0;
  int neighbours = 0;
  bool found = false;
  POINT best = {};
  int bestTicks = 0;
  int steadyFound = 0;
  // After the search: whether the shot is meant to strike, and the tries
  // at a point near the best that flies wide.
  bool decided = false;
  bool meantToStrike = false;
  int missTries = 0;
  bool done = false;
  POINT target = {};
  int64_t stepCost = 0;  // the sub-step points the last AimStep tested
};

// A generator of the computer's own (not the scenery's): the classic linear
// congruential rule, the top bits of each step.
struct OpponentRandom {
  uint32_t state = 1;
  uint32_t Next(uint32_t bound);  // 0 to bound - 1
};

// Begins the search for shooter 1 or 2 over the shooter's aiming area.
void BeginAim(AimSearch& search, int shooter, OpponentRandom& random);
// Flies candidates until about `budget` sub-step points have been tested or
// the search is over; then, once, spoils the aim by the skill and sets
// `done` and `target`. Returns `done`.
bool AimStep(AimSearch& search, int64_t budget, OpponentSkill skill, OpponentRandom& random);
