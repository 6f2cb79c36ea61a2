// Writes the frames the game shows, as raw RGB565 files, so that a change to
// the rasteriser can be checked to leave every pixel as it was:
//
//   frame_dump DIR            writes DIR/<W>x<H>-<state>-<tick>.565
//   frame_dump DIR --compare  compares the frames with those files instead
//
// Every state at 640 x 480, 1024 x 768 and 1920 x 1080, three ticks each
// (the scenery moves), with the pointer away from and over the button.
#include <cstdio>
#include <string>
#include <vector>

#include "game_setup.h"

namespace {

std::string FrameName(const std::string& dir, int w, int h, int state, int hover, int tick) {
  return dir + "/" + std::to_string(w) + "x" + std::to_string(h) + "-" + std::to_string(state) +
         (hover ? "-hover-" : "-") + std::to_string(tick) + ".565";
}

// The screen as it is now, and the file's bytes; true when they agree.
bool Check(const std::string& path, bool compare) {
  const layer::Image565& screen = headless::Screen();
  const size_t bytes = screen.Pixels().size() * sizeof(uint16_t);
  if (!compare) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(screen.Pixels().data(), 1, bytes, f) == bytes;
    return std::fclose(f) == 0 && ok;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<uint16_t> stored(screen.Pixels().size() + 1);
  const size_t got = std::fread(stored.data(), 1, bytes + 2, f);
  std::fclose(f);
  if (got != bytes) return false;
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < screen.Pixels().size(); ++i)
    if (stored[i] != screen.Pixels()[i] && differ++ == 0) first = i;
  if (differ != 0)
    std::fprintf(stderr, "%s: %zu pixels differ, the first at (%zu, %zu)\n", path.c_str(), differ,
                 first % static_cast<size_t>(screen.width), first / static_cast<size_t>(screen.width));
  return differ == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: frame_dump DIR [--compare]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool compare = argc > 2 && std::string(argv[2]) == "--compare";
  const int sizes[3][2] = {{640, 480}, {1024, 768}, {1920, 1080}};
  int failures = 0, frames = 0;
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    for (int state = Intro; state <= Player2Won; ++state) {
      for (int hover = 0; hover < 2; ++hover) {
        ResetGame(w, h);
        HWND hwnd = StartGameWindow();
        if (hwnd == nullptr) return 1;
        GameState = static_cast<uint8_t>(state);
        for (int i = 0; i < 10; ++i) castle1.cells[i * 6 % 64] = static_cast<PartKind>(1 + i % 4);
        for (int i = 0; i < 7; ++i) castle2.cells[i * 9 % 64] = static_cast<PartKind>(1 + i % 4);
        partsUsed = 10;
        projectile = {w / 2, h / 3, 3, -20};
        if (hover) headless::SetPointer(40, h - 15);
        else headless::SetPointer(w / 2, h / 3);
        for (int tick = 0; tick < 3; ++tick) {
          headless::SetClock(1000000000 + tick);
          TickFrame(hwnd);
          ++frames;
          if (!Check(FrameName(dir, w, h, state, hover, tick), compare)) ++failures;
        }
      }
    }
  }
  std::printf("%d frames %s, %d differ\n", frames, compare ? "compared" : "written", failures);
  return failures == 0 ? 0 : 1;
}
