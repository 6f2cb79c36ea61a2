// Building: the palette, placing and erasing within the budget, the grid.
#include "game/castle.h"
#include "game/flow.h"

#include "game_fixture.h"

namespace {

using CastleTest = GameTest;

TEST_F(CastleTest, PaletteSlotsByOffset) {
  struct Case {
    int d, y;
    PartKind expected;  // Tower means "unchanged" (the part picked first)
  } cases[] = {
      {0, 60, Tower},    {160, 60, Tower},  {100, 50, Tower},  {100, 82, Tower},
      {1, 60, Empty},    {31, 60, Empty},   {32, 60, Roof},    {63, 51, Roof},
      {64, 81, Tower},   {96, 60, Wall},    {127, 60, Wall},   {128, 60, Window},
      {159, 60, Window},
  };
  for (const Case& c : cases) {
    selectedPart = Tower;
    PickPalettePart(Palette.x + c.d, c.y);
    EXPECT_EQ(selectedPart, c.expected) << "d = " << c.d << ", y = " << c.y;
  }
}

// One cell, every combination of what it holds, what is selected and whether
// the budget is spent.
TEST_F(CastleTest, EditCellRules) {
  struct Case {
    PartKind cell, selected;
    int used;
    PartKind cellAfter;
    int usedAfter;
  } cases[] = {
      {Wall, Wall, 5, Wall, 5},       // the same kind: nothing
      {Wall, Wall, 20, Wall, 20},
      {Wall, Empty, 5, Empty, 4},     // erase
      {Wall, Empty, 20, Empty, 19},
      {Empty, Empty, 5, Empty, 5},    // erasing nothing
      {Empty, Roof, 19, Roof, 20},    // place within the budget
      {Empty, Roof, 20, Empty, 20},   // the budget is spent
      {Wall, Roof, 20, Roof, 20},     // replace, even with the budget spent
      {Tower, Window, 3, Window, 3},
  };
  for (const Case& c : cases) {
    castle1.cells[2 * 8 + 3] = c.cell;
    selectedPart = c.selected;
    partsUsed = c.used;
    EditCell(castle1, castle1.x + 2 * 32 + 10, castle1.y + 3 * 32 + 10);
    EXPECT_EQ(castle1.cells[2 * 8 + 3], c.cellAfter)
        << int(c.cell) << " with " << int(c.selected) << " at " << c.used;
    EXPECT_EQ(partsUsed, c.usedAfter);
  }
}

TEST_F(CastleTest, GridEdges) {
  struct Case {
    int dx, dy;
    int index;  // -1: nothing changes
  } cases[] = {
      {0, 100, -1},  {256, 100, -1}, {100, 0, -1},  {100, 256, -1},
      {255, 255, 63}, {1, 1, 0},     {31, 1, 0},    {32, 1, 8},
      {1, 31, 0},    {1, 32, 1},     {255, 1, 56},
  };
  for (const Case& c : cases) {
    std::memset(castle1.cells, 0, sizeof castle1.cells);
    partsUsed = 0;
    selectedPart = Roof;
    EditCell(castle1, castle1.x + c.dx, castle1.y + c.dy);
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(castle1.cells[i], i == c.index ? Roof : Empty)
          << "dx " << c.dx << " dy " << c.dy << " cell " << i;
    }
    EXPECT_EQ(partsUsed, c.index < 0 ? 0 : 1);
  }
}

TEST_F(CastleTest, BudgetWalkThroughClicks) {
  GameState = Player1Builds;
  // Twenty parts by clicks, the twenty-first refused, one erased, one placed.
  for (int i = 0; i < 21; ++i) {
    const int c = i / 8, r = i % 8;
    OnLeftClick(nullptr, ClickAt(castle1.x + 32 * c + 16, castle1.y + 32 * r + 16));
  }
  EXPECT_EQ(partsUsed, 20);
  EXPECT_EQ(castle1.cells[20], Empty);
  OnLeftClick(nullptr, ClickAt(Palette.x + 10, Palette.y + 10));  // the eraser
  OnLeftClick(nullptr, ClickAt(castle1.x + 16, castle1.y + 16));
  EXPECT_EQ(partsUsed, 19);
  OnLeftClick(nullptr, ClickAt(Palette.x + 100, Palette.y + 10));  // Wall
  OnLeftClick(nullptr, ClickAt(castle1.x + 16, castle1.y + 16));
  EXPECT_EQ(partsUsed, 20);
  EXPECT_EQ(castle1.cells[0], Wall);
  // Player 2 starts with player 1's last pick.
  OnLeftClick(nullptr, ClickAt(50, 750));
  ASSERT_EQ(GameState, Player2Builds);
  OnLeftClick(nullptr, ClickAt(castle2.x + 16, castle2.y + 16));
  EXPECT_EQ(castle2.cells[0], Wall);
  EXPECT_EQ(castle1.cells[0], Wall);
}

}  // namespace
