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
constexpr int64_t kMaxFlightCost = 30000;
// Enough steady strikes found: the quickest of them is taken.
constexpr int kSteadyWanted = 4;

POINT Muzzle(const Castle& left, const Castle& right, int shooter) {
  return shooter == 1 ? POINT{left.x + 288, left.y + 256} : POINT{right.x - 32, right.y + 256};
}

int Gcd(int a, int b) { return b == 0 ? a : Gcd(b, a % b); }

POINT Candidate(const AimSearch& search, int i) {
  const int k = static_cast<int>((static_cast<int64_t>(i) * search.stride + search.offset) %
                                 (search.columns * search.rows));
  return POINT{search.area.left + kInset + (k % search.columns) * kGrid,
               search.area.top + kInset + (k / search.columns) * kGrid};
}

bool InsideArea(const AimSearch& search, POINT p) {
  return search.area.left <= p.x && p.x < search.area.right && search.area.top <= p.y &&
         p.y < search.area.bottom;
}

ShotOutcome Fly(const AimSearch& search, POINT p, int64_t& cost) {
  return FlyShot(search.left, search.right, search.shooter, p.x, p.y, search.height, cost);
}

// A point near `from` whose shot does not strike, or `from` itself when ten
// tries find none.
POINT NearMiss(const AimSearch& search, POINT from, OpponentRandom& random, int64_t& cost) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int reach = 6 + 4 * attempt;
    POINT p = {from.x + static_cast<int>(random.Next(2 * reach + 1)) - reach,
               from.y + static_cast<int>(random.Next(2 * reach + 1)) - reach};
    p.x = std::clamp<LONG>(p.x, search.area.left, search.area.right - 1);
    p.y = std::clamp<LONG>(p.y, search.area.top, search.area.bottom - 1);
    if (!Fly(search, p, cost).strikes) return p;
  }
  return from;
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
  search.columns = std::max<int>(1, (search.area.right - search.area.left - 2 * kInset) / kGrid);
  search.rows = std::max<int>(1, (search.area.bottom - search.area.top - 2 * kInset) / kGrid);
  const int count = search.columns * search.rows;
  // A step near the golden section of the count, made coprime to it, spreads
  // consecutive candidates over the whole area.
  search.stride = std::max(1, count * 618 / 1000 + static_cast<int>(random.Next(64)));
  while (Gcd(search.stride, count) != 1) ++search.stride;
  search.offset = static_cast<int>(random.Next(static_cast<uint32_t>(count)));
}

bool AimStep(AimSearch& search, int64_t budget, OpponentSkill skill, OpponentRandom& random) {
  if (search.done) return true;
  int64_t cost = 0;
  const int count = search.columns * search.rows;
  while (search.next < count && search.steadyFound < kSteadyWanted && cost < budget) {
    const POINT p = Candidate(search, search.next++);
    const ShotOutcome shot = Fly(search, p, cost);
    if (!shot.strikes) continue;
    bool steady = true;
    for (POINT d : {POINT{1, 0}, POINT{-1, 0}, POINT{0, 1}, POINT{0, -1}}) {
      const POINT q = {p.x + d.x, p.y + d.y};
      if (!InsideArea(search, q) || !Fly(search, q, cost).strikes) {
        steady = false;
        break;
      }
    }
    // A strike that is not steady is kept only while nothing better is known.
    if (steady) ++search.steadyFound;
    const int ticks = shot.ticks + (steady ? 0 : 1000);
    if (!search.found || ticks < search.bestTicks) {
      search.found = true;
      search.best = p;
      search.bestTicks = ticks;
    }
  }
  if (search.next < count && search.steadyFound < kSteadyWanted) return false;
  // The spoiling flies a few shots more: on a call of its own when this one
  // has done much already.
  if (cost >= budget / 2) return false;

  if (!search.found) {
    // Nothing strikes: any point of the area is as good as another.
    search.target = Candidate(search, static_cast<int>(random.Next(static_cast<uint32_t>(count))));
  } else if (static_cast<int>(random.Next(1000)) < strikeShare[skill]) {
    search.target = search.best;
  } else {
    search.target = NearMiss(search, search.best, random, cost);
  }
  search.done = true;
  return true;
}
