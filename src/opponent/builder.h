// The computer's castle: twenty parts standing on the ground, towers and
// walls each carrying a roof, windows in the walls; varied by a generator.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "opponent/aim.h"

// One part to place: the cell's index (column * 8 + row) and its kind.
struct PlannedPart {
  uint8_t cell;
  PartKind kind;
};

// A castle of exactly `count` parts, in the order they are placed: from the
// bottom row up, left to right within a row.
struct CastlePlan {
  PlannedPart parts[64];
  int count = 0;
};

CastlePlan PlanCastle(int count, OpponentRandom& random);
