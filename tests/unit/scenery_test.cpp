// The scene's chance and motion: GameRandom, the dragon's steps and limits,
// the witch's crossing.
#include "scenery/scenery.h"

#include "game_fixture.h"

namespace {

TEST(GameRandom, IsTheClassicRunTimeSequence) {
  SeedGameRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(NextGameRandom(), value);
  // A known second: the state is the seed itself.
  SeedGameRandom(1000000000u);
  const uint32_t state = 1000000000u * 214013u + 2531011u;
  EXPECT_EQ(NextGameRandom(), static_cast<int>((state >> 16) & 0x7FFF));
}

// A seed whose draws after the witch's two leave the dragon alone: mod 100
// at most 90 and no value above 32000.
uint32_t QuietSeed() {
  for (uint32_t seed = 1;; ++seed) {
    SeedGameRandom(seed);
    NextGameRandom();
    NextGameRandom();
    bool quiet = true;
    for (int i = 0; i < 4; ++i) {
      const int v = NextGameRandom();
      if (v % 100 > 90 || v > 32000) quiet = false;
    }
    if (quiet) return seed;
  }
}

class SceneryTest : public GameTest {
 protected:
  // One scenery step with draws that never change the dragon's course.
  void QuietStep() {
    SeedGameRandom(QuietSeed());
    AnimateScenery(nullptr);
  }
};

TEST_F(SceneryTest, DragonStepsWithoutInterference) {
  struct Case {
    uint8_t before, after;
    int dx;
  } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 0},  {3, 4, 0},  {4, 6, -5},
               {5, 6, -5}, {6, 5, 0}, {7, 8, +5}, {8, 7, 0}};
  for (const Case& c : cases) {
    Dragon = {500, 612, c.before};
    Witch = {100, 100};
    QuietStep();
    EXPECT_EQ(Dragon.frame, c.after) << "from frame " << int(c.before);
    EXPECT_EQ(Dragon.x, 500 + c.dx) << "from frame " << int(c.before);
  }
}

TEST_F(SceneryTest, WalkingLimits) {
  struct Case {
    int width, x;
    uint8_t frame;
    int xAfter;
    uint8_t frameAfter;
  } cases[] = {
      {1024, 346, 5, 341, 7},  {1024, 347, 5, 342, 6},  {1024, 677, 7, 682, 5},
      {1024, 676, 7, 681, 8},  {800, 271, 5, 266, 7},   {800, 527, 7, 532, 5},
      {800, 526, 7, 531, 8},
  };
  for (const Case& c : cases) {
    headless::SetScreenSize(c.width, 600);
    Dragon = {c.x, 480, c.frame};
    Witch = {100, 100};
    QuietStep();
    EXPECT_EQ(Dragon.x, c.xAfter) << c.width << " from " << c.x;
    EXPECT_EQ(Dragon.frame, c.frameAfter) << c.width << " from " << c.x;
  }
}

TEST_F(SceneryTest, TheFirstStepPlacesTheDragon) {
  QuietStep();
  EXPECT_EQ(Dragon.x, W / 2);
  EXPECT_EQ(Dragon.y, 4 * (H / 5));
  EXPECT_EQ(Dragon.y, 612);
  EXPECT_EQ(Dragon.frame, 1);
}

TEST_F(SceneryTest, TwoStepsInOneSecondDecideAlike) {
  for (uint32_t second : {1000000000u, 1234567890u, 1766000000u}) {
    Dragon = {500, 612, 1};
    Witch = {100, 300};
    SeedGameRandom(second);
    AnimateScenery(nullptr);
    const DragonRecord first = Dragon;
    const int climb = Witch.y - 300;
    Dragon = {500, 612, 1};
    Witch = {200, 300};
    SeedGameRandom(second);
    AnimateScenery(nullptr);
    EXPECT_EQ(Dragon.frame, first.frame);
    EXPECT_EQ(Dragon.x, first.x);
    EXPECT_EQ(Witch.y - 300, climb);
    EXPECT_LE(climb, 4);
    EXPECT_GE(climb, -4);
  }
}

TEST_F(SceneryTest, TheWitchCrossesAndWraps) {
  // Her first crossing starts at height 0 and moves only by jitter.
  int expectedX = 5;
  for (int step = 0; step < 205; ++step) {
    const int y = Witch.y;
    QuietStep();
    ASSERT_EQ(Witch.x, expectedX);
    EXPECT_LE(std::abs(Witch.y - y), 4);
    expectedX += 5;
  }
  EXPECT_EQ(Witch.x, 1025);
  EXPECT_LE(std::abs(Witch.y), 205 * 4);

  // The wrap: a new height from the frame's first draw, with the frame's
  // jitter already added.
  const uint32_t seed = 77;
  SeedGameRandom(seed);
  const int height = NextGameRandom() % (H / 2) + 10;
  const int down = NextGameRandom() % 5;
  const int up = NextGameRandom() % 5;
  SeedGameRandom(seed);
  AnimateScenery(nullptr);
  EXPECT_EQ(Witch.x, 5);
  EXPECT_EQ(Witch.y, height + down - up);
}

}  // namespace
