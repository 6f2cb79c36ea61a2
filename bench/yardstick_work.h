// The yardstick a plain layer is measured by: one tick's worth of the work
// the game's drawing order makes any plain layer do at 1920 x 1080, 2.5
// frames of 16-bit pixels written (the sky, the panel and the hills over
// it) and one read (the frame read to find the rows that changed). The
// yardstick program does it every 50 ms beside the running game; the tick
// benchmark does it beside each paced tick.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class YardstickFrames {
 public:
  static constexpr size_t kFrame = 1920 * 1080;

  // Writes and reads one tick's worth; returns what was read, for the caller
  // to keep, so that the compiler cannot drop the work.
  uint64_t Tick() {
    ++colour_;
    std::fill(back_.begin(), back_.end(), colour_);                      // one frame
    std::fill(front_.begin(), front_.end(), colour_);                    // two
    std::fill(back_.begin(), back_.begin() + kFrame / 2, colour_ + 1);  // two and a half
    uint64_t sum = 0;
    for (const uint16_t p : back_) sum += p;  // one read
    return sum + front_[colour_ % kFrame];    // the second frame is kept
  }

 private:
  std::vector<uint16_t> back_ = std::vector<uint16_t>(kFrame);
  std::vector<uint16_t> front_ = std::vector<uint16_t>(kFrame);
  uint16_t colour_ = 0;
};
