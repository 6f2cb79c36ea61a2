// Aiming for the computer player. The candidates are points of the aiming
// area on a 4-pixel grid, flown in a scrambled order so that a strike turns
// up early wherever the castles stand; a strike counts only when its four
// neighbours one pixel away strike too, so that a pixel cannot spoil it.
// The skill then decides whether the shot is meant to strike: if not, the
// pointer goes a little off the chosen point, to a point that flies wide.
#include "opponent/aim.h"

#include <algorithm>
#include <cstdlib>

#include "game/ballistics.h"
#include "game/firing.h"

namespace {

constexpr int kGrid = 4;
constexpr int kInset = 2;
constexpr int kMaxTicks = 150;
// A flight that tests more points than this is given up as a miss: the ball
// has gone thousands of pixels above the screen, and such shots are poor.
constexpr int64_t kMaxFlightCost = 20000;
// Enough steady strikes found: the quickest of them is taken.
constexpr int kSteadyWanted = 3;

POINT Muzzle(const Castle& left, const Castle& right, int shooter) {
  return shooter == 1 ? POINT{left.x + 288, left.y + 256} : POINT{right.x - 32, right.y + 256};
}

int Gcd(int a, int b) { return b == 0 ? a : Gcd(b, a % b); }

POINT Candidate(const AimSearch& search, int i) {
  const int k = static_cast<int>((static_cast<int64_t>(i) * search.stride + search.offset) %
                                 (search.columns * search.rows));
  return POINT{search.area.left + kInset + (search.firstColumn + k % search.columns) * kGrid,
               search.area.top + kInset + (k / search.columns) * kGrid};
}

bool InsideArea(const AimSearch& search, POINT p) {
  return search.area.left <= p.x && p.x < search.area.right && search.area.top <= p.y &&
         p.y < search.area.bottom;
}

ShotOutcome Fly(const AimSearch& search, POINT p, int64_t& cost) {
  return FlyShot(search.left, search.right, search.shooter, p.x, p.y, search.height, cost);
}

void Keep(AimSearch& search, POINT p, int ticks) {
  if (!search.found || ticks < search.bestTicks) {
    search.found = true;
    search.best = p;
    search.bestTicks = ticks;
  }
}

// One flight of the search: the next neighbour of a strike being checked, or
// the next candidate. Returns false when the search is over.
bool SearchOnce(AimSearch& search, int64_t& cost) {
  static const POINT kNeighbours[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  if (search.checking) {
    const POINT d = kNeighbours[search.neighbours];
    const POINT q = {search.checked.x + d.x, search.checked.y + d.y};
    const bool strikes = InsideArea(search, q) && Fly(search, q, cost).strikes;
    if (strikes && ++search.neighbours < 4) return true;
    search.checking = false;
    if (strikes) ++search.steadyFound;
    // A strike that is not steady is kept only while nothing better is known.
    Keep(search, search.checked, search.checkedTicks + (strikes ? 0 : 1000));
    return true;
  }
  if (search.next >= search.columns * search.rows || search.steadyFound >= kSteadyWanted)
    return false;
  const POINT p = Candidate(search, search.next++);
  const ShotOutcome shot = Fly(search, p, cost);
  if (shot.strikes) {
    search.checking = true;
    search.checked = p;
    search.checkedTicks = shot.ticks;
    search.neighbours = 0;
  }
  return true;
}

// One try at a point near the best one whose shot does not strike; after
// ten tries the best point itself. Returns false when the target is chosen.
bool SpoilOnce(AimSearch& search, OpponentRandom& random, int64_t& cost) {
  if (search.missTries == 10) {
    search.target = search.best;
    return false;
  }
  const int reach = 6 + 4 * search.missTries++;
  POINT p = {search.best.x + static_cast<int>(random.Next(2 * reach + 1)) - reach,
             search.best.y + static_cast<int>(random.Next(2 * reach + 1)) - reach};
  p.x = std::clamp<LONG>(p.x, search.area.left, search.area.right - 1);
  p.y = std::clamp<LONG>(p.y, search.area.top, search.area.bottom - 1);
  if (Fly(search, p, cost).strikes) return true;
  search.target = p;
  return false;
}

}  // namespace

const int strikeShare[3] = {170, 500, 930};

uint32_t OpponentRandom::Next(uint32_t bound) {
  state = state * 1664525u + 1013904223u;
  return static_cast<uint32_t>((static_cast<uint64_t>(state >> 8) * bound) >> 24);
}

ShotOutcome FlyShot(const Castle& left, const Castle& right, int shooter, int cx, int cy,
                    int height, int64_t& cost) {
  const POINT muzzle = Muzzle(left, right, shooter);
  Projectile ball = {muzzle.x, muzzle.y, cx - muzzle.x, cy - muzzle.y};
  const int64_t start = cost;
  ShotOutcome outcome;
  for (int tick = 1; tick <= kMaxTicks; ++tick) {
    cost += 2 * std::max(std::abs(ball.vx), std::abs(ball.vy) + 10) + 1;
    const BallStrike strike = FlyOneTick(ball, left, right, height);
    if (strike.castle != 0) {
      // Only a first strike on the other player's castle counts.
      outcome.strikes = strike.castle != shooter;
      outcome.ticks = tick;
      outcome.cell = outcome.strikes ? strike.cell : -1;
      return outcome;
    }
    if (ball.y >= height + 10 && ball.vy >= 0) break;  // at rest below the screen
    // Sideways the ball only goes on: past the far castle it strikes nothing.
    if (ball.vx < 0 && ball.x < left.x) break;
    if (ball.vx > 0 && ball.x > right.x + 256) break;
    if (ball.vx == 0 && (shooter == 1 ? ball.x < right.x : ball.x > left.x + 256)) break;
    if (cost - start > kMaxFlightCost) break;
  }
  return outcome;
}

void BeginAim(AimSearch& search, int shooter, OpponentRandom& random) {
  search = AimSearch{};
  search.left = castle1;
  search.right = castle2;
  search.shooter = shooter;
  search.height = GetSystemMetrics(SM_CYSCREEN);
  aimMargin = AimMarginFor(GetSystemMetrics(SM_CXSCREEN));
  search.area = shooter == 1 ? Player1AimArea() : Player2AimArea();
  // Only a ball that leaves towards the other castle can strike it: the
  // columns from the muzzle on, away from the enemy, are left out.
  const int muzzleX = Muzzle(search.left, search.right, shooter).x;
  const int allColumns = std::max<int>(1, (search.area.right - search.area.left - 2 * kInset) / kGrid);
  const int muzzleColumn =
      std::clamp(static_cast<int>(muzzleX - search.area.left - kInset) / kGrid, 0, allColumns);
  if (shooter == 1) {
    search.firstColumn = std::min(muzzleColumn + 1, allColumns - 1);
    search.columns = allColumns - search.firstColumn;
  } else {
    search.columns = std::max(1, muzzleColumn);
  }
  search.rows = std::max<int>(1, (search.area.bottom - search.area.top - 2 * kInset) / kGrid);
  const int count = search.columns * search.rows;
  // A step near the golden section of the count, made coprime to it, spreads
  // consecutive candidates over the whole area.
  search.stride = std::max(1, count * 618 / 1000 + static_cast<int>(random.Next(64)));
  while (Gcd(search.stride, count) != 1) ++search.stride;
  search.offset = static_cast<int>(random.Next(static_cast<uint32_t>(count)));
}

bool AimStep(AimSearch& search, int64_t budget, OpponentSkill skill, OpponentRandom& random) {
  int64_t cost = 0;
  while (!search.done && cost < budget) {
    if (!search.decided) {
      if (SearchOnce(search, cost)) continue;
      search.decided = true;
      if (!search.found) {
        // Nothing strikes: any point of the area is as good as another.
        search.target = Candidate(
            search, static_cast<int>(random.Next(static_cast<uint32_t>(search.columns * search.rows))));
        search.done = true;
      } else {
        search.meantToStrike = static_cast<int>(random.Next(1000)) < strikeShare[skill];
        search.target = search.best;
        search.done = search.meantToStrike;
      }
    } else if (!SpoilOnce(search, random, cost)) {
      search.done = true;
    }
  }
  search.stepCost = cost;
  return search.done;
}
