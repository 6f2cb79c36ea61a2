// The yardstick a plain layer is measured by: every 50 ms (a tick of the
// game), 2.5 frames of 1920 x 1080 16-bit pixels written and one read, as
// the game's drawing order does (the sky, the panel and the hills over it,
// then the frame read to find the rows that changed). bench/cpu_in_xvfb.py
// runs it beside the game and compares their shares of a core.
//
//   yardstick [SECONDS]      runs for SECONDS (default: until killed)
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
  constexpr size_t kFrame = 1920 * 1080;
  std::vector<uint16_t> back(kFrame), front(kFrame);
  volatile uint64_t sink = 0;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  const time_t end = next.tv_sec + static_cast<time_t>(seconds);
  uint16_t colour = 0;
  for (;;) {
    next.tv_nsec += 50 * 1000 * 1000;
    if (next.tv_nsec >= 1000 * 1000 * 1000) {
      next.tv_nsec -= 1000 * 1000 * 1000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    if (seconds > 0 && next.tv_sec >= end) break;
    ++colour;
    std::fill(back.begin(), back.end(), colour);                   // one frame
    std::fill(front.begin(), front.end(), colour);                 // two
    std::fill(back.begin(), back.begin() + kFrame / 2, colour + 1);  // two and a half
    uint64_t sum = 0;
    for (const uint16_t p : back) sum += p;                        // one read
    sum += front[colour % kFrame];                                 // the second frame is kept
    sink = sink + sum;
  }
  return static_cast<int>(sink & 0);
}
