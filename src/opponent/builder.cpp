// The computer's castle. A castle is a row of adjacent columns standing on
// the bottom row: a tower at each end (and now and then one in the middle),
// lower walls between them; the top of every column is a roof, the walls
// have windows above their footing. Profiles are drawn at random until one
// has exactly the parts asked for (a count no profile holds is brought to
// the nearest one that some do).
#include "opponent/builder.h"

#include <algorithm>

namespace {

// The fewest parts a profile holds (four columns: towers of four, walls of
// two) and the most (eight columns: three towers of seven, walls of four).
constexpr int kFewestParts = 12;
constexpr int kMostParts = 41;

struct Profile {
  int height[8] = {};
  bool tower[8] = {};
};

int Parts(const Profile& profile) {
  int sum = 0;
  for (int h : profile.height) sum += h;
  return sum;
}

Profile DrawProfile(OpponentRandom& random) {
  Profile profile;
  const int first = static_cast<int>(random.Next(3));      // 0 to 2
  const int last = 7 - static_cast<int>(random.Next(3));   // 5 to 7
  profile.tower[first] = profile.tower[last] = true;
  if (last - first >= 4 && random.Next(2) == 0) profile.tower[(first + last + random.Next(2)) / 2] = true;
  for (int c = first; c <= last; ++c)
    if (profile.tower[c]) profile.height[c] = 4 + static_cast<int>(random.Next(4));  // 4 to 7
  for (int c = first; c <= last; ++c) {
    if (profile.tower[c]) continue;
    int lowest = 8;  // a wall stays lower than the towers it runs between
    for (int d = c - 1; d >= first && lowest == 8; --d)
      if (profile.tower[d]) lowest = profile.height[d];
    for (int d = c + 1; d <= last; ++d)
      if (profile.tower[d]) {
        lowest = std::min(lowest, profile.height[d]);
        break;
      }
    profile.height[c] = std::min(lowest - 1, 2 + static_cast<int>(random.Next(3)));  // 2 to 4
  }
  return profile;
}

// The kind of the cell `fromTop` rows below the top of its column.
PartKind KindAt(const Profile& profile, int column, int fromTop, OpponentRandom& random) {
  if (fromTop == 0) return Roof;
  if (profile.tower[column]) return Tower;
  const bool footing = fromTop == profile.height[column] - 1;
  return !footing && random.Next(2) == 0 ? Window : Wall;
}

}  // namespace

CastlePlan PlanCastle(int count, OpponentRandom& random) {
  // Every count a profile can hold comes up in some draws (twenty in about
  // one in nine), so the drawing ends.
  count = std::clamp(count, kFewestParts, kMostParts);
  Profile profile;
  do {
    profile = DrawProfile(random);
  } while (Parts(profile) != count);

  CastlePlan plan;
  for (int row = 7; row >= 0; --row) {
    for (int column = 0; column < 8; ++column) {
      const int fromTop = row - (8 - profile.height[column]);
      if (fromTop < 0 || plan.count == count) continue;
      plan.parts[plan.count++] = {static_cast<uint8_t>(column * 8 + row),
                                  KindAt(profile, column, fromTop, random)};
    }
  }
  return plan;
}
