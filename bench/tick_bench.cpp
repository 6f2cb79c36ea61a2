// What a tick costs: TickFrame (compose and present on the headless
// backend) in each state, and the heap allocations a steady-state tick
// makes (allocs_per_tick). In every tick the ball flies a little further.
// The alternating cases change the frame on every tick: swapping the
// building player moves the message, the highlight and the counter; swapping
// the introduction and a building turn changes nearly every row, the worst
// case for the present. The budget at 1920 x 1080 is 1 ms a warm tick in
// every state, and no allocation.
//
// The paced cases sleep 50 ms before each tick, as the running game does, so
// each tick starts with the frame out of the cache and the core idle: that
// is what the game's share of a core in Xvfb reflects. Before each paced
// tick, after pauses of their own, they also time two yardsticks: one frame
// of pixels stored by the standard library (`frame_write_us`, also alone in
// the frame-write cases, warm and paced) and the work the game's drawing
// order makes any plain layer do, 2.5 frames written and one read
// (`yardstick_us`, the running game's yardstick). `yardstick_ratio`, the
// paced tick's median over the second's, is the budget's figure (at most
// 1.2); `ratio`, over the first's, is reported beside it.
//
//   build/native/bench/tick_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "game_setup.h"
#include "yardstick_work.h"

// Every allocation of the process is counted. The replacements pair malloc
// with free themselves, which the compiler cannot see across the calls.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations{0};

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char* const kStateNames[] = {"Intro",         "Player1Builds", "Player2Builds", "Player1Shoots",
                                   "Player2Shoots", "Player1Won",    "Player2Won"};

enum Alternation { kNone, kBuilders, kIntroAndBuilding };

// Runs the benchmark's iterations of `work`, each after a 50 ms sleep (the
// running game's pause between ticks) when paced, timing only the work.
template <typename Work>
void Iterate(benchmark::State& st, bool paced, Work&& work) {
  if (!paced) {
    for (auto _ : st) work();
    return;
  }
  for (auto _ : st) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    work();
    st.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// One 1920 x 1080 RGB565 frame filled with one colour by std::fill: the
// machine's yardstick.
struct FrameWrite {
  std::vector<uint16_t> frame = std::vector<uint16_t>(1920 * 1080);
  uint16_t colour = 0;
  void operator()() {
    std::fill(frame.begin(), frame.end(), ++colour);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
};

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The paced form beside the two yardsticks in the same windows: each
// iteration sleeps 50 ms and writes the frame-write yardstick's frame,
// sleeps and does the plain layer's tick of work (yardstick_work.h), then
// sleeps and does the work measured, so that all three see the machine as
// it is at that moment (a shared machine's other work moves any of them by
// half from one second to the next). The iteration's time is the work's;
// the counters give the three medians and the work's ratio to each
// yardstick's, the figures the budgets are about.
template <typename Work>
void IteratePacedBeside(benchmark::State& st, Work&& work) {
  FrameWrite frameWrite;
  YardstickFrames plainLayer;
  uint64_t read = 0;
  std::vector<double> works, frameWrites, plainLayers;
  auto timed = [](auto&& run) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : st) {
    frameWrites.push_back(timed(frameWrite));
    plainLayers.push_back(timed([&] { read += plainLayer.Tick(); }));
    works.push_back(timed(work));
    st.SetIterationTime(works.back());
  }
  benchmark::DoNotOptimize(read);
  const double worked = Median(works), written = Median(frameWrites), plain = Median(plainLayers);
  st.counters["median_us"] = worked * 1e6;
  st.counters["frame_write_us"] = written * 1e6;
  st.counters["yardstick_us"] = plain * 1e6;
  st.counters["ratio"] = worked / written;
  st.counters["yardstick_ratio"] = worked / plain;
}

// A frame in the given state with a few parts on both castles, then ticks.
void TickFrames(benchmark::State& st, Alternation alternate, bool paced = false) {
  const int width = static_cast<int>(st.range(0));
  const int height = static_cast<int>(st.range(1));
  const uint8_t state = static_cast<uint8_t>(st.range(2));
  ResetGame(width, height);
  HWND hwnd = StartGameWindow();
  GameState = state;
  for (int i = 0; i < 10; ++i) castle1.cells[i * 6 % 64] = static_cast<PartKind>(1 + i % 4);
  for (int i = 0; i < 7; ++i) castle2.cells[i * 9 % 64] = static_cast<PartKind>(1 + i % 4);
  partsUsed = 10;
  headless::SetPointer(width / 2, height / 3);
  int step = 0;
  auto tick = [&] {
    if (alternate == kBuilders) GameState = GameState == Player1Builds ? Player2Builds : Player1Builds;
    if (alternate == kIntroAndBuilding) GameState = GameState == Intro ? Player1Builds : Intro;
    projectile = {100 + step * 7 % (width - 200), height / 3 + step * 3 % 200, 3, -20};
    ++step;
    TickFrame(hwnd);
  };
  // The first frames of a state make the caches it needs (fonts, glyphs).
  tick();
  tick();
  // Only the ticks' own allocations are counted, not the benchmark's.
  long tickAllocations = 0;
  auto counted = [&] {
    const long before = allocations.load();
    tick();
    tickAllocations += allocations.load() - before;
  };
  if (paced)
    IteratePacedBeside(st, counted);
  else
    Iterate(st, false, counted);
  st.counters["allocs_per_tick"] =
      static_cast<double>(tickAllocations) / static_cast<double>(st.iterations());
  st.SetLabel(alternate == kBuilders           ? "both builders in turn"
              : alternate == kIntroAndBuilding ? "intro and building in turn"
                                               : kStateNames[state]);
}

void BM_TickFrame(benchmark::State& st) { TickFrames(st, kNone); }
void BM_TickFramePaced(benchmark::State& st) { TickFrames(st, kNone, true); }
void BM_TickFrameBuildersInTurn(benchmark::State& st) { TickFrames(st, kBuilders); }
void BM_TickFrameIntroAndBuildingInTurn(benchmark::State& st) { TickFrames(st, kIntroAndBuilding); }

// The yardstick alone, warm and paced (argument 1).
void BM_FrameWrite(benchmark::State& st) {
  FrameWrite yardstick;
  Iterate(st, st.range(0) != 0, yardstick);
  st.SetLabel(st.range(0) != 0 ? "paced" : "warm");
}

}  // namespace

BENCHMARK(BM_TickFrame)
    ->Args({1024, 768, Intro})
    ->Args({1024, 768, Player1Builds})
    ->Args({1920, 1080, Intro})
    ->Args({1920, 1080, Player1Builds})
    ->Args({1920, 1080, Player1Shoots})
    ->Args({1920, 1080, Player1Won})
    ->Args({3840, 2160, Intro})
    ->Args({3840, 2160, Player1Builds})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickFramePaced)
    ->Args({1920, 1080, Intro})
    ->Args({1920, 1080, Player1Builds})
    ->Args({1920, 1080, Player1Shoots})
    ->Args({1920, 1080, Player1Won})
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickFrameBuildersInTurn)
    ->Args({1024, 768, Player1Builds})
    ->Args({1920, 1080, Player1Builds})
    ->Args({3840, 2160, Player1Builds})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickFrameIntroAndBuildingInTurn)
    ->Args({1920, 1080, Intro})
    ->Args({3840, 2160, Intro})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_FrameWrite)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWrite)->Arg(1)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
