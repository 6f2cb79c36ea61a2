// What a tick costs: TickFrame (compose and present) against a memset of the
// same back buffer, and the heap allocations a steady-state tick makes. Each
// TickFrame run reports x_memset: its mean tick divided by a memset of a
// buffer of the same size timed in the same run just after it (the budget
// at 1920 x 1080 is 3). TickFrameAlternating shows what frames cost when no
// frame repeats the one before.
//
//   build/native/bench/tick_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "game_setup.h"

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

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The time of one memset of a W x H RGB565 buffer, the best of batches run
// for about `budget` seconds (at least a few batches).
double MemsetSeconds(int width, int height, double budget) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
  std::vector<uint16_t> buffer(bytes / 2);
  int value = 0;
  double best = 1e9, spent = 0;
  for (int batch = 0; batch < 5 || (spent < budget && batch < 1000); ++batch) {
    const auto start = Clock::now();
    for (int i = 0; i < 8; ++i) {
      std::memset(buffer.data(), value++ & 0xFF, bytes);
      benchmark::DoNotOptimize(buffer.data());
      benchmark::ClobberMemory();
    }
    const double t = Seconds(Clock::now() - start);
    spent += t;
    best = std::min(best, t / 8);
  }
  return best;
}

// A frame in the given state, then ticks. The ball flies a little further
// every tick (drawn in every state but the introduction), as in a shooting
// turn; with `alternate`, each tick also swaps the building player, so that
// no tick repeats the one before (the message, the highlight and the
// counter move): the cost of frames that change the most.
void TickFrames(benchmark::State& st, bool alternate) {
  const int width = static_cast<int>(st.range(0));
  const int height = static_cast<int>(st.range(1));
  const uint8_t state = static_cast<uint8_t>(st.range(2));
  ResetGame(width, height);
  HWND hwnd = StartGameWindow();
  GameState = state;
  if (state == Player1Builds) {
    for (int i = 0; i < 10; ++i) castle1.cells[i * 6 % 64] = static_cast<PartKind>(1 + i % 4);
    partsUsed = 10;
  }
  headless::SetPointer(width / 2, height / 3);
  int step = 0;
  auto tick = [&] {
    if (alternate) GameState = GameState == Player1Builds ? Player2Builds : Player1Builds;
    projectile = {100 + step * 7 % (width - 200), height / 3 + step * 3 % 200, 3, -20};
    ++step;
    TickFrame(hwnd);
  };
  // The first frames of a state make the caches it needs.
  tick();
  tick();
  const long before = allocations.load();
  const auto start = Clock::now();
  for (auto _ : st) tick();
  const double tickSeconds = Seconds(Clock::now() - start) / static_cast<double>(st.iterations());
  st.counters["allocs_per_tick"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(st.iterations());
  // The budget's yardstick, measured here and now: a memset of a buffer of
  // the back buffer's size, for about as long as the ticks ran.
  st.counters["memset_us"] = MemsetSeconds(width, height, tickSeconds * st.iterations()) * 1e6;
  st.counters["x_memset"] = tickSeconds * 1e6 / st.counters["memset_us"];
  st.SetLabel(alternate ? "both builders in turn" : state == Intro ? "Intro" : "Player1Builds");
}

void BM_TickFrame(benchmark::State& st) { TickFrames(st, false); }
void BM_TickFrameAlternating(benchmark::State& st) { TickFrames(st, true); }

void BM_Memset(benchmark::State& st) {
  const size_t bytes = static_cast<size_t>(st.range(0)) * static_cast<size_t>(st.range(1)) * 2;
  std::vector<uint16_t> buffer(bytes / 2);
  int value = 0;
  for (auto _ : st) {
    std::memset(buffer.data(), value++ & 0xFF, bytes);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_Memset)->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_TickFrame)
    ->Args({1024, 768, Intro})
    ->Args({1024, 768, Player1Builds})
    ->Args({1920, 1080, Intro})
    ->Args({1920, 1080, Player1Builds})
    ->Args({3840, 2160, Intro})
    ->Args({3840, 2160, Player1Builds})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickFrameAlternating)
    ->Args({1024, 768, Player1Builds})
    ->Args({1920, 1080, Player1Builds})
    ->Args({3840, 2160, Player1Builds})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
