// Where the barrel points for a given cursor.
#include "game/cannon.h"

#include <gtest/gtest.h>

namespace {

TEST(BarrelTip, FollowsTheCursorAndNeverPointsDown) {
  // The left muzzle at 1024 x 768.
  struct Case {
    int cx, cy, tipX, tipY;
  } cases[] = {
      {338, 0, 338, 698},   {338, 760, 338, 698}, {400, 718, 358, 718}, {339, 718, 358, 718},
      {300, 718, 318, 718}, {438, 618, 352, 704}, {378, 678, 352, 704}, {378, 758, 352, 704},
      {238, 618, 324, 704}, {331, 708, 327, 702}, {338, 718, 338, 718},
  };
  for (const Case& c : cases) {
    const POINT tip = BarrelTip(338, 718, c.cx, c.cy);
    EXPECT_EQ(tip.x, c.tipX) << "cursor " << c.cx << ", " << c.cy;
    EXPECT_EQ(tip.y, c.tipY) << "cursor " << c.cx << ", " << c.cy;
  }
}

}  // namespace
