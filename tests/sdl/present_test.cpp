// The SDL backend's present with SDL's dummy video driver: after every
// present the window's pixels show the frame, and every pixel that changed
// lies in a rectangle sent to the screen. The rectangles are caught on
// their way to SDL (this program's own SDL_UpdateWindowSurfaceRects goes
// before the library's), so a span found too short shows as a pixel
// changed outside every rectangle sent.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/image.h"
#include "layer/core/screen_fit.h"
#include "layer/sdl/sdl_backend.h"
#include "sdl_window.h"

namespace {

std::vector<SDL_Rect> sent;  // since the last present
bool sentWhole = false;

}  // namespace

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  sent.insert(sent.end(), rects, rects + count);
  using Real = int (*)(SDL_Window*, const SDL_Rect*, int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  return real != nullptr ? real(window, rects, count) : 0;
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  sentWhole = true;
  using Real = int (*)(SDL_Window*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  return real != nullptr ? real(window) : 0;
}

namespace {

class SdlPresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdl::InstallBackend();
    layer::Backend& backend = layer::CurrentBackend();
    ASSERT_TRUE(backend.HasDisplay());
    ASSERT_TRUE(backend.OpenWindow("test", nullptr, false));
    window = TheWindow();
    ASSERT_NE(window, nullptr);
    frame.Resize(backend.ScreenWidth(), backend.ScreenHeight());
  }
  void TearDown() override { sdl::Shutdown(); }

  static bool InSent(int x, int y) {
    if (sentWhole) return true;
    for (const SDL_Rect& r : sent)
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
  }

  void PresentRounds(bool spans);

  SDL_Window* window = nullptr;
  layer::Image565 frame;
};

// Forty presents of boxes drawn and put back, each with its rows flagged
// and, where `spans`, the columns of each that changed, as DirectDraw's
// blit finds them.
void SdlPresentTest::PresentRounds(bool spans) {
  layer::Backend& backend = layer::CurrentBackend();
  std::mt19937 random(7);
  for (size_t i = 0; i < frame.Pixels().size(); ++i) frame.Pixels()[i] = static_cast<uint16_t>(random());
  backend.Present(frame, nullptr);
  std::vector<uint8_t> changed(static_cast<size_t>(frame.height));
  layer::Image565 underBoxes = frame;
  for (int round = 0; round < 40; ++round) {
    const layer::Image565 before = frame;
    std::fill(changed.begin(), changed.end(), 0);
    // Every other round puts back what the boxes of the round before drew
    // over, as a sprite that moves on leaves its background: those pixels
    // return to what the window showed two presents ago, so a backend that
    // compares with a stale copy of the window finds nothing changed there.
    if (round % 2 == 1) {
      for (int y = 0; y < frame.height; ++y)
        if (!std::equal(frame.Row(y), frame.Row(y) + frame.width, underBoxes.Row(y))) {
          std::copy(underBoxes.Row(y), underBoxes.Row(y) + frame.width, frame.Row(y));
          changed[y] = 1;
        }
    }
    // Otherwise a few boxes of any size anywhere, one of them at the row's
    // ends; and always some rows flagged though nothing in them changed.
    for (int box = 0; box < 4 && round % 2 == 0; ++box) {
      const int w = 1 + static_cast<int>(random() % 200), h = 1 + static_cast<int>(random() % 40);
      const int x = box == 0 ? (round % 4 == 0 ? 0 : frame.width - w) : static_cast<int>(random() % (frame.width - w));
      const int y = static_cast<int>(random() % (frame.height - h));
      const uint16_t ink = static_cast<uint16_t>(random());
      for (int yy = y; yy < y + h; ++yy) {
        std::fill(frame.Row(yy) + x, frame.Row(yy) + x + w, ink);
        changed[yy] = 1;
      }
    }
    for (int k = 0; k < 5; ++k) changed[random() % frame.height] = 1;
    underBoxes = before;
    sent.clear();
    sentWhole = false;
    std::vector<layer::ChangedSpan> columns(static_cast<size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y) {
      if (!changed[y]) continue;
      columns[y].left = layer::FirstDifference(before.Row(y), frame.Row(y), 0, frame.width);
      columns[y].right = layer::DifferenceEnd(before.Row(y), frame.Row(y), columns[y].left, frame.width);
    }
    backend.Present(frame, changed.data(), spans ? columns.data() : nullptr);
    // The first frame of rows after a whole one is sent whole, once.
    if (round > 0) {
      ASSERT_FALSE(sentWhole) << round;
    }
    long wrong = 0, unsent = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        wrong += WindowPixel(window, x, y) != layer::FromRgb565(frame.Row(y)[x]);
        if (frame.Row(y)[x] != before.Row(y)[x] && !InSent(x, y)) ++unsent;
      }
    ASSERT_EQ(wrong, 0) << "pixels the window shows wrong after present " << round;
    ASSERT_EQ(unsent, 0) << "changed pixels outside every rectangle sent, present " << round;
  }
}

TEST_F(SdlPresentTest, EveryChangedPixelIsShownAndSent) { PresentRounds(false); }

TEST_F(SdlPresentTest, EveryChangedPixelIsShownAndSentByTheChangedColumns) { PresentRounds(true); }

// Given the columns that changed, the backend converts and sends those and
// no more: what it was told is unchanged stays as the window showed it.
TEST_F(SdlPresentTest, OnlyTheColumnsSaidToHaveChangedAreConvertedAndSent) {
  layer::Backend& backend = layer::CurrentBackend();
  std::fill(frame.Pixels().begin(), frame.Pixels().end(), 0x1234);
  backend.Present(frame, nullptr);
  std::vector<uint8_t> changed(static_cast<size_t>(frame.height), 0);
  std::vector<layer::ChangedSpan> columns(static_cast<size_t>(frame.height));
  for (int y = 40; y < 60; ++y) {
    std::fill(frame.Row(y), frame.Row(y) + frame.width, 0xF800);
    changed[y] = 1;
    columns[y] = layer::ChangedSpan{100, 130 + y};
  }
  sent.clear();
  sentWhole = false;
  backend.Present(frame, changed.data(), columns.data());
  ASSERT_FALSE(sentWhole);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].x, 100);
  EXPECT_EQ(sent[0].y, 40);
  EXPECT_EQ(sent[0].w, 130 + 59 - 100);
  EXPECT_EQ(sent[0].h, 20);
  for (int y = 40; y < 60; ++y) {
    EXPECT_EQ(WindowPixel(window, 99, y), layer::FromRgb565(0x1234)) << y;
    EXPECT_EQ(WindowPixel(window, 100, y), layer::FromRgb565(0xF800)) << y;
    EXPECT_EQ(WindowPixel(window, 129 + y, y), layer::FromRgb565(0xF800)) << y;
    EXPECT_EQ(WindowPixel(window, 130 + y, y), layer::FromRgb565(0x1234)) << y;
  }
}

TEST_F(SdlPresentTest, WholeFramesBetweenFramesOfRowsLeaveNothingStale) {
  // Frames of rows, then whole frames (as under the About box), then rows
  // again: the rows compared must be those the window shows, not those it
  // showed before the whole frames.
  layer::Backend& backend = layer::CurrentBackend();
  std::vector<uint8_t> changed(static_cast<size_t>(frame.height), 0);
  std::fill(frame.Pixels().begin(), frame.Pixels().end(), 0x1234);
  backend.Present(frame, nullptr);
  changed[10] = 1;
  std::fill(frame.Row(10), frame.Row(10) + 5, 0xFFFF);
  backend.Present(frame, changed.data());
  backend.Present(frame, changed.data());
  for (uint16_t ink : {0x4321, 0x0F0F}) {
    std::fill(frame.Pixels().begin(), frame.Pixels().end(), ink);
    backend.Present(frame, nullptr);
  }
  // Row 20 back to the colour it had before the whole frames.
  changed[10] = 0;
  changed[20] = 1;
  std::fill(frame.Row(20), frame.Row(20) + frame.width, 0x1234);
  backend.Present(frame, changed.data());
  for (int x = 0; x < frame.width; x += 97) {
    EXPECT_EQ(WindowPixel(window, x, 20), layer::FromRgb565(0x1234)) << x;
    EXPECT_EQ(WindowPixel(window, x, 30), layer::FromRgb565(0x0F0F)) << x;
  }
}

// A screen of another size, grown or shrunk smoothly or at a whole scale:
// after frames of changed boxes each window pixel is what the whole frame
// scaled afresh shows, and every window pixel that changed lies in a
// rectangle sent (the filter's reach into the neighbours included).
TEST_F(SdlPresentTest, AScreenOfAnotherSizeShowsEveryChangeThroughItsFit) {
  layer::Backend& backend = layer::CurrentBackend();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_EQ(surface->format->BytesPerPixel, 4);
  const int windowW = surface->w, windowH = surface->h;
  for (const SDL_Point size : {SDL_Point{windowW * 2 / 3, windowH / 2}, SDL_Point{windowW * 5 / 4, windowH * 3 / 2},
                               SDL_Point{windowW / 2 - 9, windowH / 2 - 5}}) {
    SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
    ASSERT_TRUE(backend.SetScreenSize(size.x, size.y));
    const layer::ScreenFit fit = layer::FitScreen(size.x, size.y, windowW, windowH);
    frame.Resize(size.x, size.y);
    std::mt19937 random(11);
    for (uint16_t& p : frame.Pixels()) p = static_cast<uint16_t>(random());
    backend.Present(frame, nullptr);
    std::vector<uint8_t> changed(static_cast<size_t>(frame.height));
    std::vector<uint32_t> before(static_cast<size_t>(windowW) * windowH), want(before.size());
    for (int round = 0; round < 6; ++round) {
      for (int y = 0; y < windowH; ++y)
        std::memcpy(&before[static_cast<size_t>(y) * windowW],
                    static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch, windowW * 4u);
      std::fill(changed.begin(), changed.end(), 0);
      for (int box = 0; box < 3; ++box) {
        const int w = 1 + static_cast<int>(random() % 60), h = 1 + static_cast<int>(random() % 20);
        const int x = box == 0 ? frame.width - w : static_cast<int>(random() % (frame.width - w));
        const int y = box == 1 ? 0 : static_cast<int>(random() % (frame.height - h));
        const uint16_t ink = static_cast<uint16_t>(random());
        for (int yy = y; yy < y + h; ++yy) {
          std::fill(frame.Row(yy) + x, frame.Row(yy) + x + w, ink);
          changed[yy] = 1;
        }
      }
      sent.clear();
      sentWhole = false;
      backend.Present(frame, changed.data());
      ASSERT_FALSE(sentWhole) << round;
      // The whole frame scaled afresh, as the window should show it.
      std::fill(want.begin(), want.end(), 0u);
      layer::ScaledPicture fresh;
      const layer::ChangedBand all = fresh.WindowRect(fit, layer::ChangedBand{0, 0, frame.width, frame.height});
      const SDL_PixelFormat& f = *surface->format;
      fresh.Write(frame, fit, all, reinterpret_cast<uint8_t*>(want.data()), windowW * 4,
                  layer::PixelPlacement{f.Rshift, f.Gshift, f.Bshift, f.Amask});
      long wrong = 0, unsent = 0;
      for (int y = 0; y < windowH; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            static_cast<size_t>(y) * surface->pitch);
        for (int x = 0; x < windowW; ++x) {
          const uint32_t seen = row[x] | f.Amask;
          const size_t i = static_cast<size_t>(y) * windowW + x;
          wrong += seen != (want[i] | f.Amask);
          if ((seen != (before[i] | f.Amask)) && !InSent(x, y)) ++unsent;
        }
      }
      ASSERT_EQ(wrong, 0) << "window pixels wrong after present " << round;
      ASSERT_EQ(unsent, 0) << "changed window pixels outside every rectangle sent, present " << round;
    }
  }
  SDL_DisplayMode mode;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  ASSERT_TRUE(backend.SetScreenSize(mode.w, mode.h));
}

}  // namespace
