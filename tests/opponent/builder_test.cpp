// The computer's castles over many seeds: twenty parts, every part on the
// bottom row or on another part, every column topped by a roof, windows only
// above a wall's footing, and castles that differ from match to match.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "opponent/builder.h"

namespace {

TEST(ComputerCastle, IsTwentySoundPartsAndVariesWithTheSeed) {
  std::set<std::string> castles;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    OpponentRandom random;
    random.state = seed;
    const CastlePlan plan = PlanCastle(20, random);
    ASSERT_EQ(plan.count, 20) << "seed " << seed;
    PartKind cells[64] = {};
    for (int i = 0; i < plan.count; ++i) {
      const PlannedPart& part = plan.parts[i];
      ASSERT_LT(part.cell, 64);
      EXPECT_EQ(cells[part.cell], Empty) << "seed " << seed << ": cell " << int(part.cell) << " twice";
      EXPECT_NE(part.kind, Empty);
      // Placed from the bottom row up: each part goes on the ground or on a
      // part placed before it.
      const int row = part.cell % 8;
      EXPECT_TRUE(row == 7 || cells[part.cell + 1] != Empty)
          << "seed " << seed << ": cell " << int(part.cell) << " placed on nothing";
      cells[part.cell] = part.kind;
    }
    std::string picture(cells, cells + 64);
    for (int column = 0; column < 8; ++column) {
      const PartKind* c = cells + column * 8;
      int top = 0;
      while (top < 8 && c[top] == Empty) ++top;
      if (top == 8) continue;
      EXPECT_EQ(c[top], Roof) << "seed " << seed << ": column " << column << " has no roof";
      EXPECT_GE(8 - top, 2) << "seed " << seed << ": column " << column << " is a roof on the ground";
      for (int row = top + 1; row < 8; ++row) {
        EXPECT_NE(c[row], Roof) << "seed " << seed << ": a roof inside column " << column;
        EXPECT_FALSE(c[row] == Window && row == 7) << "seed " << seed << ": a window as a footing";
      }
    }
    castles.insert(picture);
  }
  EXPECT_GT(castles.size(), 250u) << "the castles hardly vary";
}

// The shape its rules give, for every count of parts a castle of that shape
// can hold: a row of adjacent columns on the ground; a tower (all tower
// parts under its roof, four to seven high) at each end and now and then
// one between; walls between the towers, two to four high and lower than
// the towers on either side, each a wall at the footing and walls or
// windows above; a roof on every column. A count no such castle holds is
// brought to the nearest that one does.
TEST(ComputerCastle, HasTheShapeItsRulesGiveForEveryCount) {
  const struct {
    int asked, built;
  } counts[] = {{0, 12}, {11, 12}, {12, 12}, {13, 13}, {16, 16}, {20, 20}, {27, 27}, {33, 33},
                {40, 40}, {41, 41}, {42, 41}, {64, 41}};
  for (const auto& count : counts) {
    bool sawMiddleTower = false;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE("count " + std::to_string(count.asked) + ", seed " + std::to_string(seed));
      OpponentRandom random;
      random.state = seed;
      const CastlePlan plan = PlanCastle(count.asked, random);
      ASSERT_EQ(plan.count, count.built);
      PartKind cells[64] = {};
      for (int i = 0; i < plan.count; ++i) cells[plan.parts[i].cell] = plan.parts[i].kind;
      int height[8] = {};
      bool tower[8] = {};
      int first = 8, last = -1;
      for (int c = 0; c < 8; ++c) {
        const PartKind* column = cells + c * 8;
        while (height[c] < 8 && column[7 - height[c]] != Empty) ++height[c];
        for (int r = 0; r < 8 - height[c]; ++r) ASSERT_EQ(column[r], Empty) << "column " << c << " has a gap";
        if (height[c] == 0) continue;
        first = std::min(first, c);
        last = c;
        ASSERT_EQ(column[8 - height[c]], Roof) << "column " << c;
        tower[c] = height[c] > 1 && column[7] == Tower;
        for (int r = 9 - height[c]; r < 8; ++r) {
          const bool fits = tower[c] ? column[r] == Tower : column[r] == Wall || column[r] == Window;
          EXPECT_TRUE(fits) << "column " << c << " row " << r << " holds " << int(column[r]);
        }
        EXPECT_TRUE(tower[c] || column[7] == Wall) << "column " << c << ": a wall's footing is a wall";
      }
      ASSERT_LE(first, last);
      for (int c = first; c <= last; ++c) ASSERT_GT(height[c], 0) << "the columns are not adjacent";
      EXPECT_TRUE(tower[first] && tower[last]) << "no tower at an end";
      for (int c = first; c <= last; ++c) {
        if (tower[c]) {
          EXPECT_GE(height[c], 4);
          EXPECT_LE(height[c], 7);
          sawMiddleTower |= c != first && c != last;
          continue;
        }
        EXPECT_GE(height[c], 2);
        EXPECT_LE(height[c], 4);
        int left = c, right = c;
        while (!tower[left]) --left;
        while (!tower[right]) ++right;
        EXPECT_LT(height[c], std::min(height[left], height[right])) << "column " << c << " is no lower";
      }
    }
    EXPECT_TRUE(sawMiddleTower || count.built < 30) << "no castle of " << count.built << " has a middle tower";
  }
}

}  // namespace
