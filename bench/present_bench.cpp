// What the SDL backend's Present costs: converting a whole RGB565 frame to
// the window's pixel format and handing it to the window, at the display's
// own size; and the row hash of DirectDraw's Blit. The present needs a
// display (run it in Xvfb, e.g.
//   xvfb-run -s "-screen 0 1920x1080x24" build/native/bench/present_bench).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/screen.h"
#include "layer/core/test_hooks.h"
#include "layer/ddraw/row_hash.h"
#include "layer/gdi/gdi_objects.h"
#include "layer/sdl/sdl_backend.h"
#include "sdl_window.h"

namespace {

// The SDL backend with its window open, or nullptr (the benchmark skipped)
// where there is no display.
layer::Backend* OpenSdlWindow(benchmark::State& st) {
  sdl::InstallBackend();
  layer::Backend& backend = layer::CurrentBackend();
  if (!backend.HasDisplay() || !backend.OpenWindow("present_bench", nullptr, false)) {
    st.SkipWithError("no display");
    sdl::Shutdown();
    return nullptr;
  }
  return &backend;
}

void BM_SdlPresent(benchmark::State& st) {
  layer::Backend* opened = OpenSdlWindow(st);
  if (opened == nullptr) return;
  layer::Backend& backend = *opened;
  layer::Image565 frame;
  frame.Resize(backend.ScreenWidth(), backend.ScreenHeight());
  // A frame with every channel value in it.
  for (size_t i = 0; i < frame.Pixels().size(); ++i)
    frame.Pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  backend.Present(frame, nullptr);  // the first one also makes the window full screen
  // Every RGB565 value first, to check the conversion: each channel shown
  // with its high bits repeated below.
  for (size_t i = 0; i < frame.Pixels().size(); ++i) frame.Pixels()[i] = static_cast<uint16_t>(i);
  backend.Present(frame, nullptr);
  SDL_Window* window = TheWindow();
  if (window == nullptr) {
    st.SkipWithError("no window to check");
    sdl::Shutdown();
    return;
  }
  {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    long wrong = 0;
    for (int y = 0; surface != nullptr && y < std::min(frame.height, surface->h); ++y)
      for (int x = 0; x < std::min(frame.width, surface->w); ++x)
        wrong += WindowPixel(window, x, y) != layer::FromRgb565(frame.Row(y)[x]);
    if (wrong != 0) {
      st.SkipWithError("the window shows wrong colours");
      sdl::Shutdown();
      return;
    }
    st.counters["checked_format"] = surface != nullptr ? surface->format->format : 0;
  }
  for (size_t i = 0; i < frame.Pixels().size(); ++i)
    frame.Pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  // A whole frame, or (as in play) the rows of three bands of 32 rows: a
  // castle's row of icons, the witch, the ball.
  std::vector<uint8_t> changed(static_cast<size_t>(frame.height), 0);
  for (int band : {1, 4, 7})
    for (int y = band * frame.height / 9; y < band * frame.height / 9 + 32 && y < frame.height; ++y)
      changed[y] = 1;
  const bool whole = st.range(0) == 0, sprites = st.range(0) == 2;
  std::string label = whole ? ", whole frames" : ", 96 rows changed";
  if (sprites) {
    // As in play: three sprites of 40 x 32 pixels in those bands change
    // from one frame to the next, the rest of each row stays.
    label = ", 3 sprites of 40 x 32 changed";
    uint16_t ink = 0;
    for (auto _ : st) {
      ++ink;
      for (int band : {1, 4, 7})
        for (int y = band * frame.height / 9; y < band * frame.height / 9 + 32 && y < frame.height; ++y)
          std::fill(frame.Row(y) + band * frame.width / 9, frame.Row(y) + band * frame.width / 9 + 40, ink);
      backend.Present(frame, changed.data());
    }
  } else if (!whole) {
    // The 96 rows change whole from one frame to the next.
    uint16_t ink = 0;
    for (auto _ : st) {
      ++ink;
      for (int y = 0; y < frame.height; ++y)
        if (changed[y] != 0) std::fill(frame.Row(y), frame.Row(y) + frame.width, ink);
      backend.Present(frame, changed.data());
    }
  } else {
    for (auto _ : st) backend.Present(frame, nullptr);
  }
  st.SetLabel(std::to_string(frame.width) + "x" + std::to_string(frame.height) + label);
  backend.CloseWindow();
  sdl::Shutdown();
}

// A screen of another size than the display's shown through its fit:
// 2x at a whole scale (half the display's size), grown smoothly (1366 x
// 768 in 1920 x 1080) or shrunk (a quarter larger than the display); whole
// frames, or three sprites of 40 x 32 changed as in play.
void BM_FittedPresent(benchmark::State& st) {
  layer::Backend* opened = OpenSdlWindow(st);
  if (opened == nullptr) return;
  layer::Backend& backend = *opened;
  const int w = backend.ScreenWidth(), h = backend.ScreenHeight();
  const int sizes[3][2] = {{w / 2, h / 2}, {w * 1366 / 1920, h * 768 / 1080}, {w * 5 / 4, h * 5 / 4}};
  const int* size = sizes[st.range(0)];
  if (!backend.SetScreenSize(size[0], size[1])) {
    st.SkipWithError("the screen size is refused");
    sdl::Shutdown();
    return;
  }
  layer::Image565 frame;
  frame.Resize(size[0], size[1]);
  for (size_t i = 0; i < frame.Pixels().size(); ++i)
    frame.Pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  backend.Present(frame, nullptr);
  std::vector<uint8_t> changed(static_cast<size_t>(frame.height), 0);
  std::vector<layer::ChangedSpan> spans(static_cast<size_t>(frame.height));
  for (int band : {1, 4, 7})
    for (int y = band * frame.height / 9; y < band * frame.height / 9 + 32 && y < frame.height; ++y) {
      changed[y] = 1;
      spans[y] = layer::ChangedSpan{band * frame.width / 9, band * frame.width / 9 + 40};
    }
  const bool whole = st.range(1) == 0;
  uint16_t ink = 0;
  for (auto _ : st) {
    if (whole) {
      backend.Present(frame, nullptr);
      continue;
    }
    ++ink;
    for (int y = 0; y < frame.height; ++y)
      if (changed[y] != 0) std::fill(frame.Row(y) + spans[y].left, frame.Row(y) + spans[y].right, ink);
    backend.Present(frame, changed.data(), spans.data());
  }
  const char* how[] = {"2x", "grown smoothly", "shrunk smoothly"};
  st.SetLabel(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " in " + std::to_string(w) + "x" +
              std::to_string(h) + ", " + how[st.range(0)] + (whole ? ", whole frames" : ", 3 sprites of 40 x 32 changed"));
  backend.CloseWindow();
  sdl::Shutdown();
}

// The row hash by which DirectDraw's Blit onto the primary tells the rows
// that changed: every row of a 1920 x 1080 frame once, as a whole-screen
// Blit does each tick, in each form the machine runs (0 plain, 1 SSE2,
// 2 AVX2). Needs no display.
void BM_RowHash(benchmark::State& st) {
  const auto tier = static_cast<layer::SimdTier>(st.range(0));
  if (tier > layer::MachineSimdTier()) {
    st.SkipWithError("the machine has no such tier");
    return;
  }
  const layer::SimdTier before = layer::CurrentSimdTier();
  layer::ForceSimdTier(tier);
  layer::Image565 frame;
  frame.Resize(1920, 1080);
  for (size_t i = 0; i < frame.Pixels().size(); ++i)
    frame.Pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  uint64_t all = 0;
  for (auto _ : st) {
    for (int y = 0; y < frame.height; ++y) all ^= layer::RowHash(frame.Row(y), frame.width);
    benchmark::DoNotOptimize(all);
  }
  st.SetLabel(std::string(layer::SimdTierName(tier)) + ", 1920x1080, every row");
  layer::ForceSimdTier(before);
}

}  // namespace

BENCHMARK(BM_RowHash)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlPresent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FittedPresent)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
