// The ball's flight, the cell test, the bounce and the hit points.
#include "game/ballistics.h"

#include "game_fixture.h"

namespace {

using BallisticsTest = GameTest;

// Adding 0.5f and truncating would fail here: 0.49999997f + 0.5f rounds up to 1.0f in single
// precision, yet the answer has to be 0. Halves go outward on both sides, so -0.5f gives -1.
TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
  struct Case {
    float value;
    int32_t rounded;
  } cases[] = {{2.5f, 3}, {-2.5f, -3}, {3.5000002f, 4}, {0.49999997f, 0},
               {0.0f, 0}, {-0.5f, -1}, {-0.49999997f, 0}, {209.81f, 210}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.value), c.rounded) << c.value;
}

TEST(Gravity, IsNineEightyOneInSinglePrecision) {
  EXPECT_EQ(static_cast<double>(gravity), static_cast<double>(9.81f));
  EXPECT_NEAR(static_cast<double>(gravity), 9.8100004196167, 1e-12);
}

// Gravity is added first, the sum is truncated toward zero, and that new vy moves the ball: -25 +
// 9.81 = -15.19 becomes -15, so y goes from 200 to 185. From -10 and -9 alike vy comes out as 0.
TEST_F(BallisticsTest, FreeFlightExamples) {
  struct Case {
    Projectile before, after;
  } cases[] = {
      {{100, 200, 3, 0}, {103, 209, 3, 9}},
      {{100, 200, -7, -25}, {93, 185, -7, -15}},
      {{100, 200, 0, -10}, {100, 200, 0, 0}},  // nothing tested, nothing moves
      {{100, 200, 0, -9}, {100, 200, 0, 0}},
  };
  for (const Case& c : cases) {
    Projectile ball = c.before;
    StepProjectile(ball);
    EXPECT_EQ(ball.x, c.after.x);
    EXPECT_EQ(ball.y, c.after.y);
    EXPECT_EQ(ball.vx, c.after.vx);
    EXPECT_EQ(ball.vy, c.after.vy);
  }
}

TEST_F(BallisticsTest, VerticalVelocityOverFiveTicks) {
  Projectile ball = {500, 300, 0, -30};
  const int32_t expected[] = {-20, -10, 0, 9, 18};
  for (int32_t vy : expected) {
    StepProjectile(ball);
    EXPECT_EQ(ball.vy, vy);
  }
}

TEST_F(BallisticsTest, CellTestEdges) {
  // With every cell full, -1 can come only from the bounds. castle1 stands at (50, 462) and the
  // area that can be struck starts 32 lower, at 494: (82, 526) is column 32 / 32 = 1 and row 1, so
  // index 1 * 8 + 1 = 9.
  Build(castle1, 64);
  struct Case {
    int px, py, index;
  } cases[] = {
      {50, 494, 0},   {50, 493, -1},  {49, 494, -1}, {305, 749, 63},
      {306, 749, -1}, {305, 750, -1}, {50, 470, -1},  // the top 32 rows strike nothing
      {81, 525, 0},   {82, 526, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StruckCell(castle1, c.px, c.py), c.index) << c.px << ", " << c.py;
  }
  std::memset(castle1.cells, 0, sizeof castle1.cells);
  EXPECT_EQ(StruckCell(castle1, 50, 494), -1);  // an empty cell lets the ball pass
}

TEST_F(BallisticsTest, HitKnocksOutTheCellAndBounces) {
  castle1.cells[2 * 8 + 0] = Tower;
  hitPoints1 = 5;
  Projectile ball = {130, 470, 25, 30};
  // Gravity makes vy 39 for this tick, which carries the ball into cell 16, x 114 to 145 and y 494
  // to 525. The bounce leaves vy at -30, the incoming speed reversed, and x where the tick began.
  StepProjectile(ball);
  EXPECT_EQ(castle1.cells[16], Empty);
  EXPECT_EQ(hitPoints1, 4);
  EXPECT_EQ(ball.x, 130);
  EXPECT_EQ(ball.y, 500);
  EXPECT_EQ(ball.vx, -2);
  EXPECT_EQ(ball.vy, -30);
  const std::vector<std::string> sounds = {"stop explode.wav", "play explode.wav"};
  EXPECT_EQ(headless::SoundCommands(), sounds);
}

TEST_F(BallisticsTest, BounceDividesVxByMinusTenTowardZero) {
  struct Case {
    int32_t vx, bounced;
  } cases[] = {{25, -2}, {10, -1}, {9, 0}, {-7, 0}, {-15, 1}};
  for (const Case& c : cases) {
    // The hit of the case before emptied this cell; without a part in it the ball would fly
    // through and keep its vx.
    castle1.cells[2 * 8 + 0] = Tower;
    Projectile ball = {130, 470, c.vx, 30};
    StepProjectile(ball);
    EXPECT_EQ(ball.vx, c.bounced) << c.vx;
    EXPECT_EQ(castle1.cells[16], Empty);
  }
}

TEST_F(BallisticsTest, LastCellOfCastle2WinsForPlayer1) {
  GameState = Player2Shoots;
  castle2.cells[0] = Roof;
  hitPoints2 = 1;
  RECT area = {638, 382, 1024, 768};
  ClipCursor(&area);
  SetCursor(aimCursor);
  Projectile ball = {castle2.x + 10, castle2.y + 2, 0, 30};
  StepProjectile(ball);
  EXPECT_EQ(GameState, Player1Won);
  EXPECT_EQ(hitPoints2, 0);
  EXPECT_EQ(headless::ShownCursor(), nullptr);  // the arrow
  // With player 2's confinement still in force this would land on (638, 382), so reaching (5, 5)
  // proves that the victory released the cursor.
  SetCursorPos(5, 5);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 5);
  EXPECT_EQ(ball.vy, -30);
}

TEST_F(BallisticsTest, HitInAVictoryStateCanHandTheVictoryOver) {
  GameState = Player1Won;
  castle1.cells[0] = Wall;
  hitPoints1 = 1;
  Projectile ball = {castle1.x + 10, castle1.y + 2, 0, 30};
  StepProjectile(ball);
  EXPECT_EQ(GameState, Player2Won);
  // A counter already at zero goes on down without another transition.
  GameState = Player1Won;
  castle1.cells[0] = Wall;
  ball = {castle1.x + 10, castle1.y + 2, 0, 30};
  StepProjectile(ball);
  EXPECT_EQ(hitPoints1, -1);
  EXPECT_EQ(GameState, Player1Won);
}

// A missed ball falls below the screen and rests there: no overflow and no
// growing work, however long nobody fires.
TEST_F(BallisticsTest, AFallenBallStaysBounded) {
  Projectile ball = {500, 100, 7, 0};
  // Each tick of the fall adds 9 to vy, so after 12 ticks y is 100 + 9 * 78 = 802 with vy at 108;
  // that is past H + 10 = 778, and the ball no longer moves.
  for (int tick = 0; tick < 100000; ++tick) StepProjectile(ball);
  EXPECT_GE(ball.y, H + 10);
  EXPECT_LT(ball.y, H + 10 + 200);
  EXPECT_GT(ball.vy, 0);
  EXPECT_LT(ball.vy, 200);
  const Projectile rested = ball;
  StepProjectile(ball);
  EXPECT_EQ(ball.x, rested.x);
  EXPECT_EQ(ball.y, rested.y);
}

}  // namespace
