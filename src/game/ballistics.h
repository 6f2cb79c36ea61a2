// The cannonball's flight: one tick at a time under gravity, tested in
// sub-steps against the cells of both castles.
#pragma once

#include "game/game_state.h"

extern const float gravity;

// trunc(value + 0.5) for a positive value, trunc(value - 0.5) otherwise,
// the sum taken in double precision.
int32_t RoundHalfAway(float value);

// What one tick of flight struck: castle 1 (left) or 2 (right) and the
// index of its cell, or castle 0 for nothing.
struct BallStrike {
  int castle = 0;
  int cell = -1;
};

// One tick of flight over a screen H pixels high against the two castles as
// they stand: moves the ball, bouncing it at the first occupied cell a
// sub-step meets, and says which cell that was. Changes nothing else, so it
// can fly a shot that is only being considered.
BallStrike FlyOneTick(Projectile& ball, const Castle& left, const Castle& right, int32_t H);

// The sub-steps the next tick of flight tests the ball at: twice its larger
// speed, sideways or after the tick's gravity downwards (the work of a tick).
int32_t SubStepsOfNextTick(const Projectile& ball);

// Advances the ball by one tick; at the first occupied cell a sub-step meets,
// knocks it out, bounces the ball and takes a hit point from its castle.
void StepProjectile(Projectile& ball);

// The cell of the castle that the point (px, py) strikes, or -1. Rows are
// struck one row lower than they are drawn.
int StruckCell(const Castle& castle, int32_t px, int32_t py);
