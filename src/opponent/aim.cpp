// Aiming for the computer player. A ball's height does not depend on its
// sideways speed, so for a launch height and a cell to strike, the time the
// ball takes to come down onto the cell's row fixes the sideways speed that
// brings it there; each such candidate is flown with the game's ballistics
// (a pixel either side too, for the rounding of the sub-steps), and a strike
// counts as steady when its four neighbours one pixel away strike as well.
// The candidates, every standing cell at every launch height, are tried in a
// scrambled order so that good ones turn up early, and the search ends after
// a few steady strikes or a fixed number of ticks, whichever comes first.
// The skill then decides whether the shot is meant to strike: if not, the
// pointer goes a little off the chosen point, to a point that flies wide.
#include "opponent/aim.h"

#include <algorithm>
#include <cstdlib>

#include "game/ballistics.h"
#include "game/firing.h"
#include "game/layout.h"

namespace {

constexpr int kMaxTicks = 150;          // a flight longer than 7.5 s is given up
constexpr int kInset = 2;               // candidates keep this far inside the area
constexpr int kLaunchHeights = 16;      // launch heights tried for each cell
constexpr int kLeastLift = 8;           // the lowest launch height above the muzzle
// A flight that tests more points than this is given up as a miss: the ball
// has gone thousands of pixels above the screen, and such shots are poor.
constexpr int64_t kMaxFlightCost = 20000;
// Enough steady strikes found: the best of them is taken.
constexpr int kSteadyWanted = 3;
// The small corrections of a candidate's sideways point, flown in turn
// until one strikes.
constexpr int kNudges[3] = {0, -1, 1};
// Meant to miss: tries at points ever farther from the best, the first
// `kMissReach` pixels away and `kMissReachGrowth` more each try.
constexpr int kMissTries = 16;
constexpr int kMissReach = 6;
constexpr int kMissReachGrowth = 4;
// Consecutive candidates lie about the golden section of their count apart,
// plus a little chance.
constexpr int kGoldenPerMille = 618;
constexpr uint32_t kStrideChance = 64;
// A cell's strike band: a point strikes row r over dy from 32r + 32 to
// 32r + 63 (rows are struck one lower than they are drawn).
constexpr int kStrikeBandMiddle = 48;

int Gcd(int a, int b) { return b == 0 ? a : Gcd(b, a % b); }

// The shooter's muzzle, as the game fires from it.
POINT Muzzle(const Castle& left, const Castle& right, int shooter) {
  const ScreenPoint muzzle = shooter == 1 ? LeftMuzzle(left) : RightMuzzle(right);
  return POINT{muzzle.x, muzzle.y};
}

const Castle& Enemy(const AimSearch& search) {
  return search.shooter == 1 ? search.right : search.left;
}

bool InsideArea(const AimSearch& search, POINT p) {
  return search.area.left <= p.x && p.x < search.area.right && search.area.top <= p.y &&
         p.y < search.area.bottom;
}

ShotOutcome Fly(const AimSearch& search, POINT p, int64_t& cost) {
  return FlyShot(search.left, search.right, search.shooter, p.x, p.y, search.height, cost);
}

// The time, in ticks and a fraction, at which a ball launched with vertical
// speed vy from y0 comes down to the height ty, as the sub-steps test it
// (each tick's points run from y + vy to y + 2 vy + gravity); -1 if it never
// does within the flights tried.
double FallTime(int y0, int vy, int ty, int64_t& cost) {
  double y = y0;
  int v = vy;
  for (int tick = 0; tick < kMaxTicks; ++tick) {
    ++cost;
    const double fall = static_cast<double>(v) + gravity;
    const double from = y + v;
    if (fall > 0 && from + fall >= ty)
      return tick + std::clamp((ty - from) / fall, 0.0, 1.0);
    v = static_cast<int>(fall);
    y += v;
  }
  return -1;
}

// The pointer's point of candidate i: which cell, which launch height, and
// the sideways point that brings the ball down onto the cell; false when it
// lies outside the area.
bool CandidatePoint(const AimSearch& search, int i, POINT& p, int64_t& cost) {
  const int count = search.targetCount * search.rows;
  const int k = static_cast<int>((static_cast<int64_t>(i) * search.stride + search.offset) % count);
  const int cell = search.targets[k % search.targetCount];
  const Castle& enemy = Enemy(search);
  const int tx = enemy.x + kCellSize * (cell / kGridCells) + kCellSize / 2;
  const int ty = enemy.y + kCellSize * (cell % kGridCells) + kStrikeBandMiddle;
  p.y = search.rowTop + (k / search.targetCount) * search.rowStep;
  const double t = FallTime(search.muzzle.y, p.y - search.muzzle.y, ty, cost);
  if (t <= 0) return false;
  const double vx = (tx - search.muzzle.x) / t;
  p.x = search.muzzle.x + static_cast<int>(vx + (vx < 0 ? -0.5 : 0.5));
  return InsideArea(search, p);
}

void Keep(AimSearch& search, const FoundStrike& strike) {
  if (!search.found || BetterStrike(strike, search.best)) {
    search.found = true;
    search.best = strike;
  }
}

// One flight of the search: the next neighbour of a strike being checked, or
// the next correction of the candidate being tried, or the next candidate.
// Returns false when the search is over.
bool SearchOnce(AimSearch& search, int64_t& cost) {
  static const POINT kNeighbours[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  if (search.checking) {
    const POINT d = kNeighbours[search.neighbours];
    const POINT q = {search.checked.at.x + d.x, search.checked.at.y + d.y};
    const bool strikes = InsideArea(search, q) && Fly(search, q, cost).strikes;
    if (strikes && ++search.neighbours < 4) return true;
    search.checking = false;
    search.checked.steady = strikes;
    if (strikes) ++search.steadyFound;
    Keep(search, search.checked);
    return true;
  }
  if (search.nudge == 0) {
    const int count = search.targetCount * search.rows;
    if (search.next >= count || search.steadyFound >= kSteadyWanted) return false;
    if (!CandidatePoint(search, search.next++, search.aimed, cost)) return true;
  }
  const POINT p = {search.aimed.x + kNudges[search.nudge], search.aimed.y};
  search.nudge = (search.nudge + 1) % 3;
  if (!InsideArea(search, p)) return true;
  const ShotOutcome shot = Fly(search, p, cost);
  if (shot.strikes) {
    search.nudge = 0;  // this candidate has its strike
    search.checking = true;
    search.checked = FoundStrike{p, shot.ticks, false};
    search.neighbours = 0;
  }
  return true;
}

// One try at a point near the best one whose shot does not strike; the
// last try is taken whatever it strikes. Returns false when the target is
// chosen.
bool SpoilOnce(AimSearch& search, OpponentRandom& random, int64_t& cost) {
  const int reach = kMissReach + kMissReachGrowth * search.missTries++;
  POINT p = {search.best.at.x + static_cast<int>(random.Next(2 * reach + 1)) - reach,
             search.best.at.y + static_cast<int>(random.Next(2 * reach + 1)) - reach};
  p.x = std::clamp<LONG>(p.x, search.area.left, search.area.right - 1);
  p.y = std::clamp<LONG>(p.y, search.area.top, search.area.bottom - 1);
  search.target = p;
  return search.missTries < kMissTries && Fly(search, p, cost).strikes;
}

// The search is over: the best strike is the target if the skill means
// this shot to strike; otherwise the spoiling follows.
void Decide(AimSearch& search, OpponentSkill skill, OpponentRandom& random) {
  search.decided = true;
  search.checking = false;
  if (!search.found) {
    // Nothing strikes: the guess is as good as any point.
    search.target = AimGuess(search);
    search.done = true;
    return;
  }
  search.meantToStrike = static_cast<int>(random.Next(1000)) < strikeShare[skill];
  search.target = search.best.at;
  search.done = search.meantToStrike;
}

}  // namespace

const int strikeShare[3] = {250, 450, 700};
const int aimSearchTicks = 12;

bool BetterStrike(const FoundStrike& candidate, const FoundStrike& kept) {
  if (candidate.steady != kept.steady) return candidate.steady;
  return candidate.ticks < kept.ticks;
}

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
    if (BallAtRest(ball, height)) break;
    // Sideways the ball only goes on: past the far castle it strikes nothing.
    if (ball.vx < 0 && ball.x < left.x) break;
    if (ball.vx > 0 && ball.x > right.x + kCastleSize) break;
    if (ball.vx == 0 && (shooter == 1 ? ball.x < right.x : ball.x > left.x + kCastleSize)) break;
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
  search.area = AimArea(shooter, AimMarginFor(GetSystemMetrics(SM_CXSCREEN)));
  search.muzzle = Muzzle(search.left, search.right, shooter);
  const Castle& enemy = Enemy(search);
  for (int cell = 0; cell < kGridCells * kGridCells; ++cell)
    if (enemy.cells[cell] != Empty) search.targets[search.targetCount++] = static_cast<uint8_t>(cell);
  search.rowTop = search.area.top + kInset;
  const int span = std::max(1, static_cast<int>(search.muzzle.y - kLeastLift - search.rowTop));
  search.rows = std::min(kLaunchHeights, span);
  search.rowStep = std::max(1, span / search.rows);
  const int count = search.targetCount * search.rows;
  if (count == 0) return;
  // A step near the golden section of the count, made coprime to it, spreads
  // consecutive candidates over every cell and height.
  search.stride = std::max(1, count * kGoldenPerMille / 1000 + static_cast<int>(random.Next(kStrideChance)));
  while (Gcd(search.stride, count) != 1) ++search.stride;
  search.offset = static_cast<int>(random.Next(static_cast<uint32_t>(count)));
}

bool AimStep(AimSearch& search, int64_t budget, OpponentSkill skill, OpponentRandom& random) {
  int64_t cost = 0;
  ++search.ticks;
  while (!search.done && cost < budget) {
    if (!search.decided) {
      if (search.targetCount > 0 && SearchOnce(search, cost)) continue;
      Decide(search, skill, random);
    } else if (!SpoilOnce(search, random, cost)) {
      search.done = true;
    }
  }
  // Out of ticks: what has been found is the search's result.
  if (!search.decided && search.ticks >= aimSearchTicks) Decide(search, skill, random);
  search.stepCost = cost;
  return search.done;
}

POINT AimGuess(const AimSearch& search) {
  if (search.found) return search.best.at;
  const LONG towards = search.shooter == 1 ? 1 : -1;
  const LONG reach = (search.area.right - search.area.left) / 8;
  POINT p = {search.muzzle.x + towards * reach, (search.area.top + search.muzzle.y) / 2};
  p.x = std::clamp<LONG>(p.x, search.area.left, search.area.right - 1);
  p.y = std::clamp<LONG>(p.y, search.area.top, search.area.bottom - 1);
  return p;
}
