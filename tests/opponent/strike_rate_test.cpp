// The computer's skills over many seeded matches of the computer against
// itself, flown with the game's own firing and ballistics: the share of
// shots that strike lies in each skill's band, and the better skill wins
// most matches against the worse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/ballistics.h"
#include "game/firing.h"
#include "game_setup.h"
#include "opponent/builder.h"
#include "opponent/opponent.h"

namespace {

struct Tally {
  int shots = 0;
  int strikes = 0;
};

void Place(Castle& castle, OpponentRandom& random) {
  const CastlePlan plan = PlanCastle(20, random);
  for (int i = 0; i < plan.count; ++i) castle.cells[plan.parts[i].cell] = plan.parts[i].kind;
}

// One match from the first shot: each side's castle built by the computer,
// each shot aimed by its side's skill, the pointer put at the chosen point
// and fired with FireShot; the ball flies until it rests. A shot strikes when
// the first cell it knocks out is the other side's. Returns the winner.
int SimulateMatch(int width, int height, OpponentSkill skill1, OpponentSkill skill2, uint32_t seed,
                  Tally tally[2]) {
  ResetGame(width, height);
  SetLayout(width, height);
  OpponentRandom random;
  random.state = seed;
  Place(castle1, random);
  Place(castle2, random);
  hitPoints1 = hitPoints2 = 20;
  aimMargin = AimMarginFor(width);
  GameState = Player1Shoots;
  for (int shot = 0; shot < 1000 && (GameState == Player1Shoots || GameState == Player2Shoots);
       ++shot) {
    const int shooter = GameState == Player1Shoots ? 1 : 2;
    AimSearch search;
    BeginAim(search, shooter, random);
    while (!AimStep(search, opponentBudget, shooter == 1 ? skill1 : skill2, random)) {
    }
    SetCursorPos(search.target.x, search.target.y);
    const int before1 = hitPoints1, before2 = hitPoints2;
    FireShot(shooter);
    int first = 0;  // the castle the shot struck first
    for (int tick = 0; tick < 400 && !(projectile.y >= height + 10 && projectile.vy >= 0); ++tick) {
      StepProjectile(projectile);
      if (first == 0 && hitPoints1 != before1) first = 1;
      if (first == 0 && hitPoints2 != before2) first = 2;
    }
    ++tally[shooter - 1].shots;
    tally[shooter - 1].strikes += first != 0 && first != shooter;
  }
  return GameState == Player1Won ? 1 : GameState == Player2Won ? 2 : 0;
}

const char* const skillNames[3] = {"easy", "normal", "hard"};

// The share of shots that strike, per skill, in per mille.
const struct {
  int lowest, highest;
} bands[3] = {{150, 350}, {350, 550}, {600, 800}};

// One pair of skills, the first playing left (player 1).
struct Pairing {
  OpponentSkill left, right;
};

class ComputerSkill : public ::testing::TestWithParam<Pairing> {};

// Forty matches of the pair, every fifth at 1920 x 1080, where the castles
// stand farther apart: both strike rates lie in their bands, and the better
// skill wins at least seven matches in ten.
TEST_P(ComputerSkill, StrikeRatesLieInTheirBandsAndTheBetterSkillWins) {
  const Pairing pair = GetParam();
  const OpponentSkill skills[2] = {pair.left, pair.right};
  Tally tally[2];
  int wins[2] = {};
  const int matches = 40;
  for (int match = 0; match < matches; ++match) {
    const bool wide = match % 5 == 0;
    Tally sides[2];
    const uint32_t seed = 1000u * (3 * pair.left + pair.right) + static_cast<uint32_t>(match);
    const int winner = SimulateMatch(wide ? 1920 : 1024, wide ? 1080 : 768, pair.left, pair.right,
                                     seed, sides);
    for (int side = 0; side < 2; ++side) {
      tally[side].shots += sides[side].shots;
      tally[side].strikes += sides[side].strikes;
    }
    if (winner != 0) ++wins[winner - 1];
  }
  for (int side = 0; side < 2; ++side) {
    const Tally& t = tally[side];
    const int rate = t.strikes * 1000 / std::max(1, t.shots);
    std::printf("%-6s %5d shots, %3d.%d %% strike, %2d of %d matches won\n", skillNames[skills[side]],
                t.shots, rate / 10, rate % 10, wins[side], matches);
    EXPECT_GT(t.shots, 200);
    EXPECT_GE(rate, bands[skills[side]].lowest) << skillNames[skills[side]];
    EXPECT_LE(rate, bands[skills[side]].highest) << skillNames[skills[side]];
  }
  const int better = pair.left > pair.right ? 0 : 1;
  EXPECT_GE(wins[better] * 10, matches * 7) << skillNames[skills[better]] << " won too few";
}

INSTANTIATE_TEST_SUITE_P(, ComputerSkill,
                         ::testing::Values(Pairing{Easy, Normal}, Pairing{Normal, Easy},
                                           Pairing{Easy, Hard}, Pairing{Hard, Easy},
                                           Pairing{Normal, Hard}, Pairing{Hard, Normal}),
                         [](const ::testing::TestParamInfo<Pairing>& info) {
                           return std::string(skillNames[info.param.left]) + "_against_" +
                                  skillNames[info.param.right];
                         });

}  // namespace
