// What the computer player's thinking costs a tick: each iteration is one
// step of its search for a shot (the work it does in one tick), at several
// screen sizes, over seeded castles of its own building with all twenty
// parts standing or only one left to strike, both sides shooting. The
// budget is 1 ms for the slowest step. The work of a step is counted in
// sub-step points flown, which the run's own time per point turns into the
// slowest step's time (slowest_step_ms); the slowest step as timed is noisier
// (slowest_timed_ms: a step the system interrupts or leaves waiting for a
// core counts that time too, which on a loaded machine can be several
// milliseconds), so each step is also timed by the time its thread ran
// (slowest_cpu_ms, the thread's CPU clock), which leaves the waiting out.
// The start of each search (BeginAim), made in the tick that ends the ball's
// flight, is timed with the step that follows it. The other counters give
// the steps a search takes (a tick each) and the candidates it flies.
//
//   build/native/bench/opponent_bench
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>

#include "game_setup.h"
#include "opponent/builder.h"
#include "opponent/opponent.h"

namespace {

// The time this thread has run, in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both castles of the computer's building, each with only `standing` of
// its parts left (the last placed go first).
void PlaceCastles(OpponentRandom& random, int standing) {
  for (Castle* castle : {&castle1, &castle2}) {
    std::fill(std::begin(castle->cells), std::end(castle->cells), Empty);
    const CastlePlan plan = PlanCastle(20, random);
    for (int i = 0; i < plan.count; ++i)
      if (i < standing) castle->cells[plan.parts[i].cell] = plan.parts[i].kind;
  }
}

void BM_OpponentThinkingStep(benchmark::State& st) {
  const int width = static_cast<int>(st.range(0)), height = static_cast<int>(st.range(1));
  const int standing = static_cast<int>(st.range(2));
  ResetGame(width, height);
  SetLayout(width, height);
  OpponentRandom random;
  PlaceCastles(random, standing);
  AimSearch search;
  int shooter = 1;
  BeginAim(search, shooter, random);
  double slowest = 0, slowestCpu = 0, seconds = 0, beginCpu = 0;
  int64_t mostPoints = 0, points = 0;
  long steps = 0, searches = 0, candidates = 0, mostSteps = 0;
  for (auto _ : st) {
    const double startCpu = ThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool done = AimStep(search, opponentBudget, Normal, random);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double tookCpu = ThreadSeconds() - startCpu + beginCpu;
    beginCpu = 0;
    st.SetIterationTime(took);
    slowest = std::max(slowest, took);
    slowestCpu = std::max(slowestCpu, tookCpu);
    seconds += took;
    points += search.stepCost;
    mostPoints = std::max(mostPoints, search.stepCost);
    ++steps;
    if (done) {
      ++searches;
      candidates += search.next;
      mostSteps = std::max<long>(mostSteps, search.ticks);
      // Every other search on new castles, the other side shooting.
      shooter = 3 - shooter;
      if (shooter == 1) PlaceCastles(random, standing);
      const double beginStart = ThreadSeconds();
      BeginAim(search, shooter, random);
      beginCpu = ThreadSeconds() - beginStart;
    }
  }
  const double perPoint = points ? seconds / static_cast<double>(points) : 0;
  st.counters["ns_per_point"] = perPoint * 1e9;
  st.counters["most_points"] = static_cast<double>(mostPoints);
  st.counters["slowest_step_ms"] = static_cast<double>(mostPoints) * perPoint * 1e3;
  st.counters["slowest_timed_ms"] = slowest * 1e3;
  st.counters["slowest_cpu_ms"] = slowestCpu * 1e3;
  st.counters["steps_per_search"] = searches ? static_cast<double>(steps) / searches : 0;
  st.counters["candidates_per_search"] = searches ? static_cast<double>(candidates) / searches : 0;
  st.counters["most_steps"] = static_cast<double>(mostSteps);
}

}  // namespace

BENCHMARK(BM_OpponentThinkingStep)
    ->ArgNames({"width", "height", "standing"})
    ->Args({1920, 1080, 20})
    ->Args({1024, 768, 20})
    ->Args({2560, 1440, 20})
    ->Args({2560, 1440, 1})
    ->Args({1920, 1080, 1})
    ->UseManualTime()
    ->Iterations(10000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
