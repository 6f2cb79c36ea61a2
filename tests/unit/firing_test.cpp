// Firing: the muzzle, the velocity from the live cursor, the turn and the
// cursor handed to the next shooter.
#include "game/firing.h"

#include "game/flow.h"
#include "game_fixture.h"

namespace {

class FiringTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The aiming areas reach this far beyond the castles, and SetLayout does not write it, so it
    // is set here after the base reset: 80 at a width of 1024.
    aimMargin = AimMarginFor(W);
  }
};

TEST_F(FiringTest, EachShotPassesTheTurnAndMovesTheCursorToTheNextArea) {
  GameState = Player1Shoots;
  RECT area = Player1AimArea();
  ClipCursor(&area);
  headless::SetPointer(300, 600);
  // The click's own place plays no part: the velocity is the pointer (300, 600) less the muzzle
  // (338, 718).
  OnLeftClick(nullptr, ClickAt(1, 1));
  EXPECT_EQ(GameState, Player2Shoots);
  EXPECT_EQ(projectile.x, 338);
  EXPECT_EQ(projectile.y, 718);
  EXPECT_EQ(projectile.vx, 300 - 338);
  EXPECT_EQ(projectile.vy, 600 - 718);
  POINT p;
  GetCursorPos(&p);
  // Confinement alone would have left the pointer at (638, 600); y 767 shows that the shot puts it
  // in the lower inner corner of player 2's area.
  EXPECT_EQ(p.x, 638);
  EXPECT_EQ(p.y, 767);

  headless::SetPointer(700, 500);
  OnLeftClick(nullptr, ClickAt(1, 1));
  EXPECT_EQ(GameState, Player1Shoots);
  EXPECT_EQ(projectile.x, 686);
  EXPECT_EQ(projectile.vx, 700 - 686);
  EXPECT_EQ(projectile.vy, 500 - 718);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 385);
  EXPECT_EQ(p.y, 767);

  const std::vector<std::string> sounds = {"play fire.wav", "play fire.wav"};
  EXPECT_EQ(headless::SoundCommands(), sounds);
}

// The confinement bounds the velocities each player can give.
TEST_F(FiringTest, VelocityRangesAt1024x768) {
  struct Case {
    int shooter, cx, cy, vx, vy;
  } cases[] = {
      {1, 0, 382, -338, -336},   {1, 2000, 2000, 47, 49},
      {2, 0, 0, -48, -336},      {2, 2000, 2000, 337, 49},
  };
  for (const Case& c : cases) {
    GameState = c.shooter == 1 ? Player1Shoots : Player2Shoots;
    RECT area = c.shooter == 1 ? Player1AimArea() : Player2AimArea();
    ClipCursor(&area);
    // The clip keeps the pointer inside the area, and the right and bottom edges do not belong to
    // it: (2000, 2000) becomes (385, 767), which gives 385 - 338 = 47 and 767 - 718 = 49.
    SetCursorPos(c.cx, c.cy);
    FireShot(c.shooter);
    EXPECT_EQ(projectile.vx, c.vx) << "shooter " << c.shooter;
    EXPECT_EQ(projectile.vy, c.vy) << "shooter " << c.shooter;
  }
}

TEST_F(FiringTest, TheCursorOnTheMuzzleGivesNoVelocity) {
  headless::SetPointer(338, 718);
  FireShot(1);
  EXPECT_EQ(projectile.vx, 0);
  EXPECT_EQ(projectile.vy, 0);
}

TEST_F(FiringTest, ASecondShotReplacesTheBallInFlight) {
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  GameState = Player1Shoots;
  headless::SetPointer(300, 500);
  OnLeftClick(hwnd, ClickAt(1, 1));
  TickFrame(hwnd);
  TickFrame(hwnd);
  headless::SetPointer(800, 500);
  OnLeftClick(nullptr, ClickAt(1, 1));
  EXPECT_EQ(projectile.x, 686);
  EXPECT_EQ(projectile.y, 718);
  EXPECT_EQ(projectile.vx, 800 - 686);
}

// The share is 80 / 1024: at a width of 1366 it comes to 106.7 and is cut to 106.
TEST(AimMargin, IsAFixedShareOfTheWidthTruncated) {
  struct Case {
    int width, margin;
  } cases[] = {{640, 50}, {800, 62}, {1024, 80}, {1280, 100}, {1366, 106}, {1920, 150}};
  for (const Case& c : cases) EXPECT_EQ(AimMarginFor(c.width), c.margin) << c.width;
}

TEST_F(FiringTest, AimingAreasAt1024x768) {
  // castle1 spans x 50 to 306 and castle2 starts at 718, so the margin of 80 gives the inner edges
  // 386 and 638; the top is 462 - 80 = 382.
  RECT a = Player1AimArea();
  RECT b = Player2AimArea();
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.top, 382);
  EXPECT_EQ(a.right, 386);
  EXPECT_EQ(a.bottom, 768);
  EXPECT_EQ(b.left, 638);
  EXPECT_EQ(b.top, 382);
  EXPECT_EQ(b.right, 1024);
  EXPECT_EQ(b.bottom, 768);
}

}  // namespace
