// The computer's aiming as rules: which strike it keeps, that the search
// finds a lone cell wherever it stands and whatever the screen, and that
// nothing of the game changes while it aims.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/firing.h"
#include "game_setup.h"
#include "opponent/builder.h"
#include "opponent/opponent.h"

namespace {

void Place(Castle& castle, OpponentRandom& random) {
  const CastlePlan plan = PlanCastle(20, random);
  for (int i = 0; i < plan.count; ++i) castle.cells[plan.parts[i].cell] = plan.parts[i].kind;
}

// Every cell of the enemy's grid standing alone, shot at from either side
// at every screen size: the search finds a strike on it within its ticks,
// and all but a few are steady.
TEST(ComputerAim, FindsALoneCellWhereverItStands) {
  const int sizes[][2] = {{640, 480}, {1024, 768}, {1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
  for (const auto& size : sizes) {
    int found = 0, steady = 0, searches = 0, mostTicks = 0;
    for (int shooter = 1; shooter <= 2; ++shooter) {
      for (int cell = 0; cell < 64; ++cell) {
        ResetGame(size[0], size[1]);
        SetLayout(size[0], size[1]);
        OpponentRandom random;
        random.state = static_cast<uint32_t>(cell * 3 + shooter);
        Place(shooter == 1 ? castle1 : castle2, random);
        (shooter == 1 ? castle2 : castle1).cells[cell] = Wall;
        AimSearch search;
        BeginAim(search, shooter, random);
        while (!AimStep(search, opponentBudget, Hard, random)) {
        }
        ++searches;
        found += search.found;
        steady += search.found && search.best.steady;
        mostTicks = std::max(mostTicks, search.ticks);
        if (search.found) {
          int64_t cost = 0;
          const POINT at = search.best.at;
          EXPECT_TRUE(FlyShot(castle1, castle2, shooter, at.x, at.y, size[1], cost).strikes);
        }
      }
    }
    std::printf("%dx%d: %d of %d lone cells found, %d steady, at most %d ticks\n", size[0], size[1], found,
                searches, steady, mostTicks);
    EXPECT_EQ(found, searches) << size[0] << " x " << size[1];
    EXPECT_LE(mostTicks, 20) << size[0] << " x " << size[1] << ": the search took over a second";
    EXPECT_GE(steady * 100, searches * 85) << size[0] << " x " << size[1];
  }
}

// A shot the skill means to miss flies wide, even at a grid so full that
// most points near a strike strike too. (At 640 x 480 the muzzle stands
// over the enemy's first column, so there some shots cannot miss.)
TEST(ComputerAim, AShotMeantToMissMisses) {
  const int sizes[][2] = {{800, 600}, {1024, 768}, {1920, 1080}};
  for (const auto& size : sizes) {
    for (const bool full : {true, false}) {
      int misses = 0;
      for (uint32_t seed = 1; seed <= 60; ++seed) {
        ResetGame(size[0], size[1]);
        SetLayout(size[0], size[1]);
        OpponentRandom random;
        random.state = seed;
        Place(castle1, random);
        if (full) {
          for (PartKind& cell : castle2.cells) cell = Wall;
        } else {
          Place(castle2, random);
        }
        AimSearch search;
        BeginAim(search, 1, random);
        while (!AimStep(search, opponentBudget, Easy, random)) {
        }
        if (!search.found || search.meantToStrike) continue;
        ++misses;
        int64_t cost = 0;
        EXPECT_FALSE(FlyShot(castle1, castle2, 1, search.target.x, search.target.y, size[1], cost).strikes)
            << size[0] << " x " << size[1] << (full ? ", a full grid" : "") << ", seed " << seed;
      }
      EXPECT_GT(misses, 30);
    }
  }
}

// The rule by which a strike is kept: steady before unsteady, then the
// quicker; a tie keeps the one found first.
TEST(ComputerAim, KeepsTheSteadyStrikeThenTheQuicker) {
  const struct {
    FoundStrike candidate, kept;
    bool better;
    const char* name;
  } cases[] = {
      {{{0, 0}, 30, true}, {{0, 0}, 10, false}, true, "a steady strike beats a quicker unsteady one"},
      {{{0, 0}, 10, false}, {{0, 0}, 30, true}, false, "an unsteady strike never beats a steady one"},
      {{{0, 0}, 12, true}, {{0, 0}, 13, true}, true, "of two steady strikes, the quicker"},
      {{{0, 0}, 13, true}, {{0, 0}, 12, true}, false, "a slower steady strike is not taken"},
      {{{0, 0}, 12, false}, {{0, 0}, 13, false}, true, "of two unsteady strikes, the quicker"},
      {{{5, 5}, 12, true}, {{0, 0}, 12, true}, false, "a tie keeps the one found first"},
  };
  for (const auto& c : cases) EXPECT_EQ(BetterStrike(c.candidate, c.kept), c.better) << c.name;
}

// Everything of the game's state, to see that something left it alone.
struct GameSnapshot {
  uint8_t state;
  Castle left, right;
  Projectile ball;
  int32_t used, budget, points1, points2, margin;
  PartKind part;
  ScreenPoint palette, ready;
  uint32_t random;

  static GameSnapshot Take() {
    return GameSnapshot{GameState,   castle1,      castle2,      projectile, partsUsed,
                        partsBudget, hitPoints1,   hitPoints2,   aimMargin,  selectedPart,
                        Palette,     ReadyButton, gameRandomState};
  }
  bool operator==(const GameSnapshot& o) const {
    return state == o.state && std::memcmp(&left, &o.left, sizeof left) == 0 &&
           std::memcmp(&right, &o.right, sizeof right) == 0 && std::memcmp(&ball, &o.ball, sizeof ball) == 0 &&
           used == o.used && budget == o.budget && points1 == o.points1 && points2 == o.points2 &&
           margin == o.margin && part == o.part && palette.x == o.palette.x && palette.y == o.palette.y &&
           ready.x == o.ready.x && ready.y == o.ready.y && random == o.random;
  }
};

// The computer aims and plays its turns without writing the game's state:
// neither its search nor its ticks (whose presses, left in the queue here,
// are what would change the game) touch it, the aiming margin included,
// which the game works out only at a click.
TEST(ComputerAim, ChangesNothingOfTheGame) {
  for (const uint8_t state : {Player1Builds, Player2Builds, Player1Shoots, Player2Shoots}) {
    for (const OpponentSide side : {RightSide, LeftSide}) {
      SCOPED_TRACE(std::string("state ") + std::to_string(state) + (side == LeftSide ? ", left" : ", right"));
      ResetGame(1024, 768);
      SetLayout(1024, 768);
      OpponentRandom random;
      random.state = 9;
      Place(castle1, random);
      Place(castle2, random);
      hitPoints1 = hitPoints2 = 20;
      GameState = state;
      projectile = {500, 900, 0, 0};
      StartOpponent(Hard, side, 3);
      HWND hwnd = StartGameWindow();
      ASSERT_NE(hwnd, nullptr);
      const GameSnapshot before = GameSnapshot::Take();
      AimSearch search;
      BeginAim(search, 1, random);
      while (!AimStep(search, opponentBudget, Hard, random)) {
      }
      EXPECT_TRUE(GameSnapshot::Take() == before) << "the search changed the game";
      for (int tick = 0; tick < 60; ++tick) OpponentTick(hwnd);
      EXPECT_TRUE(GameSnapshot::Take() == before) << "a tick of the computer's changed the game";
      DestroyWindow(hwnd);
    }
  }
}

}  // namespace
