// Aiming for the computer player: flying candidate shots with the game's own
// ballistics against copies of the castles as they stand, and choosing where
// the pointer must be when the click fires. Nothing here changes the game.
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

// A strike the search has found: the pointer's point, the ticks the ball
// takes to strike, and whether the four points one pixel away strike too.
struct FoundStrike {
  POINT at = {};
  int ticks = 0;
  bool steady = false;
};

// The rule by which the search keeps one strike over another: a steady
// strike before one a pixel can spoil (the pointer lands where it is told,
// but the castles may change by a cell before the click), then the quicker
// (less time for the other player's shot to take the ball away, and a
// shorter flight for a stray bounce to go wrong). A tie keeps the one found
// first.
bool BetterStrike(const FoundStrike& candidate, const FoundStrike& kept);

// The search for one shot, spread over the calls of AimStep; it copies the
// castles, the screen and the shooter's aiming area when it begins. The
// candidates aim at the enemy's standing cells: for each cell and each of a
// few launch heights, the sideways speed that brings the ball down onto the
// cell is worked out from the time the fall takes, and the shot is flown to
// see what it strikes first.
struct AimSearch {
  Castle left;
  Castle right;
  int shooter = 2;
  int height = 0;
  RECT area = {};
  POINT muzzle = {};
  uint8_t targets[64] = {};  // the enemy's standing cells
  int targetCount = 0;
  int rows = 0;              // launch heights, from the area's top towards the muzzle
  int rowTop = 0;
  int rowStep = 1;
  int next = 0;              // how many candidates have been tried
  int stride = 1;            // the order of the candidates: a step coprime to their count
  int offset = 0;
  int nudge = 0;             // which of the small corrections of a candidate is flown next
  POINT aimed = {};          // the candidate being tried
  // A strike being tried for steadiness: its point, its ticks and how many
  // of its four neighbours have struck too.
  bool checking = false;
  FoundStrike checked;
  int neighbours = 0;
  bool found = false;
  FoundStrike best;
  int steadyFound = 0;
  int ticks = 0;             // calls of AimStep so far
  // After the search: whether the shot is meant to strike, and the tries
  // at a point near the best that flies wide.
  bool decided = false;
  bool meantToStrike = false;
  int missTries = 0;
  bool done = false;
  POINT target = {};
  int64_t stepCost = 0;  // the sub-step points the last AimStep tested
};

// The most calls of AimStep a search takes, whatever the screen and however
// few parts stand: the search then settles for the best it has found.
extern const int aimSearchTicks;

// A generator of the computer's own (not the scenery's): the classic linear
// congruential rule, the top bits of each step.
struct OpponentRandom {
  uint32_t state = 1;
  uint32_t Next(uint32_t bound);  // 0 to bound - 1
};

// Begins the search for shooter 1 or 2 over the shooter's aiming area, as
// the game works it out for the screen's width.
void BeginAim(AimSearch& search, int shooter, OpponentRandom& random);
// Tries candidates until about `budget` sub-step points have been tested or
// the search is over; then, once, spoils the aim by the skill and sets
// `done` and `target`. Returns `done`.
bool AimStep(AimSearch& search, int64_t budget, OpponentSkill skill, OpponentRandom& random);
// Where the pointer is best headed while the search goes on: the best
// strike found so far, or else a point above the muzzle towards the enemy.
POINT AimGuess(const AimSearch& search);
