// The field's geometry: where the castles, the cannons' muzzles, the palette
// and the ready button stand on a W x H screen, how large a cell is, and when
// a ball has come to rest. Every part of the program that needs a position or
// a size of the field reads it here: the frame, the rules, the computer
// player, the tests and the tools.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// A castle is a grid of kGridCells x kGridCells cells of kCellSize pixels.
constexpr int32_t kCellSize = 32;
constexpr int32_t kGridCells = 8;
constexpr int32_t kCastleSize = kCellSize * kGridCells;
// Both castles stand kCastleInset pixels in from the side of the screen, and
// their grids end kCastleInset pixels above its bottom edge.
constexpr int32_t kCastleInset = 50;

// The palette: five slots of one cell each, in a row.
constexpr int32_t kPaletteSlots = 5;
constexpr ScreenPoint kPalettePosition = {50, 50};

// The ready button, kReadyButtonWidth x kReadyButtonHeight, its top left
// corner kReadyButtonInset in from the left edge and kReadyButtonLift above
// the bottom one; its label is drawn kReadyLabelInset in from that corner.
constexpr int32_t kReadyButtonWidth = 100;
constexpr int32_t kReadyButtonHeight = 25;
constexpr int32_t kReadyButtonInset = 5;
constexpr int32_t kReadyButtonLift = 30;
constexpr int32_t kReadyLabelInset = 5;

// Writes the positions of both castles, the palette and the ready button for
// a W x H screen, as every frame does before it draws them.
void LayOut(int32_t W, int32_t H);

// The points the balls leave from: the left cannon stands a cell right of
// the left castle's bottom right corner, the right one a cell left of the
// right castle's bottom left corner.
ScreenPoint LeftMuzzle(const Castle& left);
ScreenPoint RightMuzzle(const Castle& right);

// Strict on all four edges: a point on the button's outline is not on it.
bool OnReadyButton(int32_t x, int32_t y);

// A ball at or below H + kRestDepth that is not rising can neither come back
// into view nor strike a cell: it rests there until the next shot. This keeps
// the work of a tick bounded and the integers from overflowing.
constexpr int32_t kRestDepth = 10;
bool BallAtRest(const Projectile& ball, int32_t H);
