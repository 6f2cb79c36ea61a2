// The yardstick beside the running game: every 50 ms (a tick of the game),
// one tick's worth of what the game's drawing order makes any plain layer do
// (yardstick_work.h). bench/cpu_in_xvfb.py runs it beside the game and
// compares their shares of a core.
//
//   yardstick [SECONDS]      runs for SECONDS (default: until killed)
#include <time.h>

#include <cstdint>
#include <cstdlib>

#include "yardstick_work.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
  YardstickFrames frames;
  volatile uint64_t sink = 0;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  const time_t end = next.tv_sec + static_cast<time_t>(seconds);
  for (;;) {
    next.tv_nsec += 50 * 1000 * 1000;
    if (next.tv_nsec >= 1000 * 1000 * 1000) {
      next.tv_nsec -= 1000 * 1000 * 1000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    if (seconds > 0 && next.tv_sec >= end) break;
    sink = sink + frames.Tick();
  }
  return static_cast<int>(sink & 0);
}
