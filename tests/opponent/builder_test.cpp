// The computer's castles over many seeds: twenty parts, every part on the
// bottom row or on another part, every column topped by a roof, windows only
// above a wall's footing, and castles that differ from match to match.
#include <gtest/gtest.h>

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

}  // namespace
