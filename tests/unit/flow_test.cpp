// The turn order: the ready button, the building budget, the victory
// acknowledgement and the aiming areas.
#include "game/flow.h"

#include "game_fixture.h"

namespace {

using FlowTest = GameTest;

// The button's border never counts as a press, in any state where it works.
TEST_F(FlowTest, ReadyButtonIsStrictOnAllFourEdges) {
  // The button covers (5, 738) to (105, 763), so a press counts for x 6 to 104 and y 739 to 762.
  struct Case {
    int x, y;
    bool pressed;
  } cases[] = {
      {5, 750, false},   {105, 750, false}, {50, 738, false}, {50, 763, false},
      {6, 739, true},    {104, 762, true},  {50, 750, true},  {4, 750, false},
  };
  // The two shooting states are left out because a click there fires wherever it lands.
  for (uint8_t state : {Intro, Player1Builds, Player2Builds, Player1Won, Player2Won}) {
    for (const Case& c : cases) {
      ResetGame(W, H);
      SetLayout(W, H);
      GameState = state;
      // The building states let go only with the budget spent, and the reset above undoes the
      // state change of the case before.
      partsUsed = partsBudget;
      EXPECT_EQ(PressReadyButton(c.x, c.y), c.pressed)
          << "state " << int(state) << " at (" << c.x << ", " << c.y << ")";
      EXPECT_EQ(GameState != state, c.pressed);
    }
  }
}

TEST_F(FlowTest, BuildingTurnEndsOnlyWithTheWholeBudgetPlaced) {
  GameState = Player1Builds;
  Build(castle1, 19);
  // Build writes only the cells, so the count has to be set by hand to match them.
  partsUsed = 19;
  OnLeftClick(nullptr, ClickAt(50, 750));
  EXPECT_EQ(GameState, Player1Builds);
  EXPECT_EQ(partsUsed, 19);
  EXPECT_EQ(hitPoints1, 0);

  castle1.cells[19] = Wall;
  partsUsed = 20;
  OnLeftClick(nullptr, ClickAt(50, 750));
  EXPECT_EQ(GameState, Player2Builds);
  EXPECT_EQ(hitPoints1, 20);
  EXPECT_EQ(partsUsed, 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(castle1.cells[i], i < 20 ? Wall : Empty);
}

TEST_F(FlowTest, LeavingPlayer2BuildsSetsTheAimCursorAndConfinesWithoutMoving) {
  GameState = Player2Builds;
  partsUsed = 20;
  headless::SetPointer(50, 750);
  OnLeftClick(nullptr, ClickAt(50, 750));
  EXPECT_EQ(GameState, Player1Shoots);
  // castle2 is empty in this test, so the 20 hit points cannot come from counting its cells.
  EXPECT_EQ(hitPoints2, 20);
  EXPECT_EQ(headless::ShownCursor(), layer::IconFromHandle(aimCursor));
  POINT p;
  GetCursorPos(&p);
  // (50, 750) already lies inside player 1's area, so confining leaves it there, unlike a shot,
  // which moves the pointer to a corner.
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 750);
  // Player 1's area is (0, 382)-(386, 768): the pointer cannot leave it.
  SetCursorPos(900, 100);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 385);
  EXPECT_EQ(p.y, 382);
}

TEST_F(FlowTest, AcknowledgingAVictoryEmptiesBothCastlesAndKeepsTheRest) {
  for (uint8_t state : {Player1Won, Player2Won}) {
    // The first pass ends in Intro with its castles emptied, so the second state needs a fresh
    // fixture of its own.
    SetUp();
    GameState = state;
    Build(castle1, 7, Tower);
    Build(castle2, 3, Window);
    hitPoints1 = 7;
    hitPoints2 = 0;
    selectedPart = Window;
    OnLeftClick(nullptr, ClickAt(50, 750));
    EXPECT_EQ(GameState, Intro);
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(castle1.cells[i], Empty);
      EXPECT_EQ(castle2.cells[i], Empty);
    }
    // The old hit points stay beside the empty castles; the end of the next building turn
    // overwrites them.
    EXPECT_EQ(hitPoints1, 7);
    EXPECT_EQ(hitPoints2, 0);
    EXPECT_EQ(selectedPart, Window);
    EXPECT_EQ(partsUsed, 0);
  }
}

TEST_F(FlowTest, IntroIgnoresClicksAwayFromTheButton) {
  // Where the palette and the castles would be.
  for (POINT p : {POINT{60, 60}, POINT{100, 500}, POINT{800, 500}, POINT{5, 750}}) {
    OnLeftClick(nullptr, ClickAt(p.x, p.y));
    EXPECT_EQ(GameState, Intro);
    // A working palette would have taken (60, 60), offset 10, as the eraser, and (100, 500) would
    // have changed castle1's cell 9.
    EXPECT_EQ(selectedPart, Roof);
    EXPECT_EQ(partsUsed, 0);
  }
  for (int i = 0; i < 64; ++i) EXPECT_EQ(castle1.cells[i], Empty);
}

TEST_F(FlowTest, ShootingClicksFireWhereverTheyLand) {
  // On the ready button and on the palette alike.
  for (POINT p : {POINT{50, 750}, POINT{60, 60}}) {
    GameState = Player1Shoots;
    OnLeftClick(nullptr, ClickAt(p.x, p.y));
    EXPECT_EQ(GameState, Player2Shoots);
    // The muzzle tells who fired: 338 is player 1's and 686 is player 2's.
    EXPECT_EQ(projectile.x, 338);
    OnLeftClick(nullptr, ClickAt(p.x, p.y));
    EXPECT_EQ(GameState, Player1Shoots);
    EXPECT_EQ(projectile.x, 686);
  }
}

}  // namespace
