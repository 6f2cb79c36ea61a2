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

POINT ToPoint(ScreenPoint p) { return POINT{p.x, p.y}; }

struct Tally {
  int shots = 0;
  int strikes = 0;
};

void Place(Castle& castle, OpponentRandom& random) {
  const CastlePlan plan = PlanCastle(20, random);
  for (int i = 0; i < plan.count; ++i) castle.cells[plan.parts[i].cell] = plan.parts[i].kind;
}

// Who aims a side's shots: the computer at a skill, or a person who aims by
// the README's guide.
struct Aimer {
  bool byTheGuide = false;
  OpponentSkill skill = Normal;
};

// The README's guide to aiming: for a screen, how far above the muzzle to
// click, and how far towards the enemy for that height to strike a whole
// grid, from its table.
struct GuideRow {
  int up, fewest, most;
};
const GuideRow* Guide(int width) {
  static const GuideRow k1024[4] = {{100, 20, 40}, {140, 15, 25}, {200, 10, 16}, {300, 7, 10}};
  static const GuideRow k1920[4] = {{100, 68, 96}, {140, 48, 61}, {200, 33, 40}, {300, 22, 26}};
  return width == 1920 ? k1920 : k1024;
}

// The person by the guide: a height from the table and a point in its band,
// each at random, measured from their own muzzle (mirrored for the right).
POINT GuidedAim(int shooter, int width, OpponentRandom& random) {
  const GuideRow& row = Guide(width)[random.Next(4)];
  const int towards =
      row.fewest + static_cast<int>(random.Next(static_cast<uint32_t>(row.most - row.fewest + 1)));
  const POINT muzzle =
      shooter == 1 ? ToPoint(LeftMuzzle(castle1)) : ToPoint(RightMuzzle(castle2));
  return POINT{muzzle.x + (shooter == 1 ? towards : -towards), muzzle.y - row.up};
}

// One match from the first shot: each side's castle built by the computer,
// each shot aimed by its side's aimer, the pointer put at the chosen point
// and fired with FireShot; the ball flies until it rests. A shot strikes when
// the first cell it knocks out is the other side's. `first` (if given)
// tallies each side's first shot alone. Stops after `mostShots`. Returns the
// winner, or 0.
int SimulateMatch(int width, int height, Aimer aimer1, Aimer aimer2, uint32_t seed, Tally tally[2],
                  int mostShots = 1000, Tally* first = nullptr) {
  ResetGame(width, height);
  SetLayout(width, height);
  OpponentRandom random;
  random.state = seed;
  Place(castle1, random);
  Place(castle2, random);
  hitPoints1 = hitPoints2 = 20;
  aimMargin = AimMarginFor(width);
  GameState = Player1Shoots;
  for (int shot = 0; shot < mostShots && (GameState == Player1Shoots || GameState == Player2Shoots);
       ++shot) {
    const int shooter = GameState == Player1Shoots ? 1 : 2;
    const Aimer& aimer = shooter == 1 ? aimer1 : aimer2;
    POINT aim;
    if (aimer.byTheGuide) {
      aim = GuidedAim(shooter, width, random);
    } else {
      AimSearch search;
      BeginAim(search, shooter, random);
      while (!AimStep(search, opponentBudget, aimer.skill, random)) {
      }
      aim = search.target;
    }
    SetCursorPos(aim.x, aim.y);
    const int before1 = hitPoints1, before2 = hitPoints2;
    FireShot(shooter);
    int struck = 0;  // the castle the shot struck first
    for (int tick = 0; tick < 400 && !BallAtRest(projectile, height); ++tick) {
      StepProjectile(projectile);
      if (struck == 0 && hitPoints1 != before1) struck = 1;
      if (struck == 0 && hitPoints2 != before2) struck = 2;
    }
    const bool strikes = struck != 0 && struck != shooter;
    ++tally[shooter - 1].shots;
    tally[shooter - 1].strikes += strikes;
    if (first != nullptr && shot < 2) {
      ++first[shooter - 1].shots;
      first[shooter - 1].strikes += strikes;
    }
  }
  return GameState == Player1Won ? 1 : GameState == Player2Won ? 2 : 0;
}

int SimulateMatch(int width, int height, OpponentSkill skill1, OpponentSkill skill2, uint32_t seed,
                  Tally tally[2]) {
  return SimulateMatch(width, height, Aimer{false, skill1}, Aimer{false, skill2}, seed, tally);
}

int PerMille(const Tally& t) { return t.strikes * 1000 / std::max(1, t.shots); }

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

// The computer's first shot of a match, at full castles, strikes no more
// often than its later ones: a shot meant to miss flies wide even where
// twenty parts stand, and the draw of each is as fresh as the others'.
TEST(ComputerSkills, FirstShotIsNoLikelierToStrikeThanTheLaterOnes) {
  for (const OpponentSkill skill : {Easy, Normal, Hard}) {
    Tally first[2], all[2];
    for (uint32_t seed = 1; seed <= 150; ++seed)
      SimulateMatch(1024, 768, Aimer{false, skill}, Aimer{false, skill}, 5000 + seed, all, 12, first);
    const Tally firsts = {first[0].shots + first[1].shots, first[0].strikes + first[1].strikes};
    const Tally later = {all[0].shots + all[1].shots - firsts.shots,
                         all[0].strikes + all[1].strikes - firsts.strikes};
    std::printf("%-6s first shots %3d.%d %% of %d, later shots %3d.%d %% of %d\n", skillNames[skill],
                PerMille(firsts) / 10, PerMille(firsts) % 10, firsts.shots, PerMille(later) / 10,
                PerMille(later) % 10, later.shots);
    EXPECT_LE(PerMille(firsts), PerMille(later) + 80) << skillNames[skill];
    EXPECT_GE(PerMille(firsts), bands[skill].lowest - 80) << skillNames[skill];
  }
}

// A person who aims by the README's guide, against each skill over seeded
// matches (every fifth at 1920 x 1080): how often they strike and how often
// they win, as the output says; every match ends in a victory, and the
// person wins more often against the easy computer than the hard one.
TEST(ComputerSkills, PersonByTheGuideWinsSomeAgainstEachSkill) {
  int wins[3] = {};
  const int matches = 60;
  for (const OpponentSkill skill : {Easy, Normal, Hard}) {
    Tally tally[2];
    int ended = 0;
    for (int match = 0; match < matches; ++match) {
      const bool wide = match % 5 == 0;
      const uint32_t seed = 9000u + 100u * skill + static_cast<uint32_t>(match);
      const int winner = SimulateMatch(wide ? 1920 : 1024, wide ? 1080 : 768, Aimer{true, Normal},
                                       Aimer{false, skill}, seed, tally);
      ended += winner != 0;
      wins[skill] += winner == 1;
    }
    std::printf("the person by the guide against %-6s: strikes %3d.%d %% of %d shots, wins %2d of %d "
                "(the computer strikes %3d.%d %%)\n",
                skillNames[skill], PerMille(tally[0]) / 10, PerMille(tally[0]) % 10, tally[0].shots,
                wins[skill], matches, PerMille(tally[1]) / 10, PerMille(tally[1]) % 10);
    EXPECT_EQ(ended, matches) << skillNames[skill];
  }
  EXPECT_GT(wins[Easy], wins[Hard]);
}

}  // namespace
