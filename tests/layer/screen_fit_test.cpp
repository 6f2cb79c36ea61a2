// A screen of one size shown in a desktop of another: where the picture
// stands and at what scale, the pointer's positions both ways, and the
// picture itself as the headless window holds it after the real present:
// sharp blocks at whole scales, a smooth picture checked against a plain
// filter written here, black around, and changed bands that leave the
// window as a whole frame would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "flip_chain.h"
#include "layer/core/image.h"
#include "layer/core/screen.h"
#include "layer/core/screen_fit.h"
#include "layer/headless/headless.h"

namespace {

struct FitCase {
  const char* name;
  int w, h, windowW, windowH;
  int scale;  // 0: smooth
  int left, top, shownW, shownH;
};

const FitCase kFits[] = {
    {"equal", 1024, 768, 1024, 768, 1, 0, 0, 1024, 768},
    {"2x fits", 960, 540, 1920, 1080, 2, 0, 0, 1920, 1080},
    {"2x with a margin", 1024, 768, 2100, 1600, 2, 26, 32, 2048, 1536},
    {"1.5x is smooth", 1280, 720, 1920, 1080, 0, 0, 0, 1920, 1080},
    {"a larger match shrinks", 1920, 1080, 1024, 768, 0, 0, 96, 1024, 576},
    {"4:3 shrunk into 4:3", 1024, 768, 800, 600, 0, 0, 0, 800, 600},
    {"1366 x 768 in 1920 x 1080", 1366, 768, 1920, 1080, 0, 0, 0, 1920, 1079},
    {"640 x 480 in 3840 x 2160: 4x", 640, 480, 3840, 2160, 4, 640, 120, 2560, 1920},
    {"800 x 600 in 1024 x 768: smooth", 800, 600, 1024, 768, 0, 0, 0, 1024, 768},
    {"tall in wide: 1x, centred", 768, 1024, 1920, 1080, 1, 576, 28, 768, 1024},
    {"tiny in huge", 3, 2, 3840, 2160, 1080, 300, 0, 3240, 2160},
};

TEST(ScreenFit, WhereThePictureStandsAndAtWhatScale) {
  for (const FitCase& c : kFits) {
    const layer::ScreenFit fit = layer::FitScreen(c.w, c.h, c.windowW, c.windowH);
    EXPECT_EQ(fit.scale, c.scale) << c.name;
    EXPECT_EQ(fit.x.offset, c.left) << c.name;
    EXPECT_EQ(fit.y.offset, c.top) << c.name;
    EXPECT_EQ(fit.x.shown, c.shownW) << c.name;
    EXPECT_EQ(fit.y.shown, c.shownH) << c.name;
    EXPECT_EQ(fit.x.size, c.w) << c.name;
    EXPECT_EQ(fit.y.size, c.h) << c.name;
  }
}

// Both ways along each axis, for every pixel: a warp lands on a window
// pixel that reads back as the screen pixel put there (within the pixels
// sharing it, where the picture shrinks); every pixel of the picture reads
// as a pixel of the screen, and the black around as its nearest edge.
TEST(ScreenFit, PointerPositionsMapBothWays) {
  for (const FitCase& c : kFits) {
    const layer::ScreenFit fit = layer::FitScreen(c.w, c.h, c.windowW, c.windowH);
    for (const layer::FitAxis* axis : {&fit.x, &fit.y}) {
      const int window = axis == &fit.x ? c.windowW : c.windowH;
      const int shared = (axis->size + axis->shown - 1) / axis->shown;  // screen pixels a window pixel at most
      EXPECT_EQ(axis->ToWindow(0), axis->offset) << c.name;
      EXPECT_EQ(axis->ToWindow(axis->size), axis->offset + axis->shown) << c.name;
      int previous = -1;
      for (int x = 0; x < axis->size; ++x) {
        const int w = axis->ToWindow(x);
        ASSERT_GE(w, previous) << c.name << " x " << x;
        ASSERT_LT(w, axis->offset + axis->shown) << c.name << " x " << x << " is shown off the picture";
        previous = w;
        const int back = axis->ToScreen(w);
        if (axis->shown >= axis->size) ASSERT_EQ(back, x) << c.name << " x " << x;
        else ASSERT_LE(std::abs(back - x), shared) << c.name << " x " << x;
      }
      for (int w = 0; w < window; ++w) {
        const int s = axis->ToScreenClamped(w);
        if (w < axis->offset) ASSERT_EQ(s, 0) << c.name << " w " << w;
        else if (w >= axis->offset + axis->shown) ASSERT_EQ(s, axis->size - 1) << c.name << " w " << w;
        else ASSERT_EQ(axis->ToScreen(w), s) << c.name << " w " << w;
      }
    }
  }
}

// ------------------------------------------------------------ the picture

constexpr uint32_t kBlack = 0;

uint32_t Xrgb(uint16_t p) {
  return (layer::WidenChannel(p >> 11, 5) << 16) | (layer::WidenChannel((p >> 5) & 0x3F, 6) << 8) |
         layer::WidenChannel(p & 0x1F, 5);
}

// The plain filter: a tent across two source pixels where the picture
// grows, each source pixel's share of the window pixel's area where it
// shrinks.
double Weight(int size, int shown, int d, int i) {
  const double ratio = static_cast<double>(size) / shown;
  if (shown >= size) {
    const double centre = std::clamp((d + 0.5) * ratio - 0.5, 0.0, size - 1.0);
    return std::max(0.0, 1 - std::abs(centre - i));
  }
  const double from = d * ratio, to = (d + 1) * ratio;
  return std::max(0.0, std::min<double>(i + 1, to) - std::max<double>(i, from)) / ratio;
}

uint32_t PlainSmooth(const layer::Image565& frame, const layer::ScreenFit& fit, int dx, int dy) {
  double sum[3] = {0, 0, 0};
  for (int j = 0; j < frame.height; ++j) {
    const double wy = Weight(frame.height, fit.y.shown, dy, j);
    if (wy == 0) continue;
    for (int i = 0; i < frame.width; ++i) {
      const double w = wy * Weight(frame.width, fit.x.shown, dx, i);
      if (w == 0) continue;
      const uint32_t c = Xrgb(frame.Row(j)[i]);
      sum[0] += w * ((c >> 16) & 0xFF);
      sum[1] += w * ((c >> 8) & 0xFF);
      sum[2] += w * (c & 0xFF);
    }
  }
  return (static_cast<uint32_t>(std::lround(sum[0])) << 16) | (static_cast<uint32_t>(std::lround(sum[1])) << 8) |
         static_cast<uint32_t>(std::lround(sum[2]));
}

int ChannelDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

// A picture with edges of every kind: stripes one pixel wide, a gradient,
// a block of one colour.
void DrawPattern(layer::Image565& image, int seed) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint16_t p;
      if (x < image.width / 3) p = ((x + y + seed) & 1) != 0 ? 0xFFFF : 0x0000;
      else if (y < image.height / 2) p = static_cast<uint16_t>(((x * 31 / image.width) << 11) | ((y * 63 / image.height) << 5) | (seed & 31));
      else p = 0x07E0;
      image.Row(y)[x] = p;
    }
}

// The desktop windowW x windowH with the screen set to w x h through the
// game's calls; the chain's back buffer holds the pattern, presented whole.
struct Shown {
  FlipChain chain;
  layer::ScreenFit fit;
};

void ShowPattern(Shown& shown, int w, int h, int windowW, int windowH) {
  headless::Install(windowW, windowH);
  headless::AllowOtherScreenSizes();
  shown.chain.Run(SomeWindow(), static_cast<DWORD>(w), static_cast<DWORD>(h));
  ASSERT_EQ(shown.chain.failedAt, FlipChain::Done);
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), w);
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), h);
  shown.fit = layer::FitScreen(w, h, windowW, windowH);
}

void Present(FlipChain& chain, int w, int h) {
  RECT all = {0, 0, w, h};
  ASSERT_EQ(chain.primary->Blt(&all, chain.back, &all, 0, nullptr), DD_OK);
}

// The image drawn into the back buffer through its device context, a run
// of one colour at a time.
void PutImage(FlipChain& chain, const layer::Image565& image) {
  HDC hdc = nullptr;
  ASSERT_EQ(chain.back->GetDC(&hdc), DD_OK);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width;) {
      const uint16_t p = image.Row(y)[x];
      int end = x + 1;
      while (end < image.width && image.Row(y)[end] == p) ++end;
      const COLORREF c = layer::FromRgb565(p);
      HBRUSH brush = CreateSolidBrush(c);
      RECT r = {x, y, end, y + 1};
      FillRect(hdc, &r, brush);
      DeleteObject(brush);
      x = end;
    }
  ASSERT_EQ(chain.back->ReleaseDC(hdc), DD_OK);
}

struct PictureCase {
  const char* name;
  int w, h, windowW, windowH;
};

const PictureCase kPictures[] = {
    {"2x, a margin", 64, 48, 140, 110},
    {"3x exactly", 40, 30, 120, 90},
    {"1.5x smooth", 64, 36, 96, 54},
    {"2x, bars at the sides", 50, 40, 160, 90},
    {"grows 2.75x smooth, bars at the sides", 50, 40, 160, 110},
    {"shrinks to 0.78", 100, 75, 78, 60},
    {"shrinks to a third", 120, 60, 40, 30},
};

TEST(ScaledPicture, WholeSharpSmoothAsThePlainFilterBlackAround) {
  for (const PictureCase& c : kPictures) {
    Shown shown;
    ShowPattern(shown, c.w, c.h, c.windowW, c.windowH);
    layer::Image565 image;
    image.Resize(c.w, c.h);
    DrawPattern(image, 0);
    PutImage(shown.chain, image);
    Present(shown.chain, c.w, c.h);
    const layer::ScreenFit& fit = shown.fit;
    int worst = 0;
    for (int y = 0; y < c.windowH; ++y)
      for (int x = 0; x < c.windowW; ++x) {
        const uint32_t got = headless::WindowPixel(x, y) & 0xFFFFFF;
        const int dx = x - fit.x.offset, dy = y - fit.y.offset;
        if (dx < 0 || dy < 0 || dx >= fit.x.shown || dy >= fit.y.shown) {
          ASSERT_EQ(got, kBlack) << c.name << " around, at " << x << "," << y;
          continue;
        }
        if (fit.scale >= 1) {
          ASSERT_EQ(got, Xrgb(image.Row(dy / fit.scale)[dx / fit.scale])) << c.name << " at " << x << "," << y;
          continue;
        }
        worst = std::max(worst, ChannelDistance(got, PlainSmooth(image, fit, dx, dy)));
      }
    // Weights in 256ths, across and down: a channel within 2 of the plain sum.
    EXPECT_LE(worst, 2) << c.name;
  }
}

// A frame that changes in a few places after a whole one: the window holds
// what a whole present of the same frame gives, the filter's reach into the
// neighbouring pixels included.
TEST(ScaledPicture, ChangedBandsLeaveTheWindowAsAWholeFrameWould) {
  for (const PictureCase& c : kPictures) {
    Shown shown;
    ShowPattern(shown, c.w, c.h, c.windowW, c.windowH);
    layer::Image565 image;
    image.Resize(c.w, c.h);
    DrawPattern(image, 0);
    PutImage(shown.chain, image);
    Present(shown.chain, c.w, c.h);
    // A pixel in a corner, a short run mid-row, a block at the right edge.
    image.Row(0)[0] = 0xF800;
    for (int x = c.w / 2; x < c.w / 2 + 3; ++x) image.Row(c.h / 2)[x] = 0x001F;
    for (int y = c.h - 4; y < c.h; ++y)
      for (int x = c.w - 2; x < c.w; ++x) image.Row(y)[x] = 0xFFE0;
    PutImage(shown.chain, image);
    Present(shown.chain, c.w, c.h);
    ASSERT_LT(headless::RowsSentLast(), c.h) << c.name << ": only the changed rows are sent";
    std::vector<uint32_t> banded;
    for (int y = 0; y < c.windowH; ++y)
      for (int x = 0; x < c.windowW; ++x) banded.push_back(headless::WindowPixel(x, y));
    layer::RedrawScreen();  // the same frame, whole
    size_t i = 0;
    for (int y = 0; y < c.windowH; ++y)
      for (int x = 0; x < c.windowW; ++x, ++i)
        ASSERT_EQ(banded[i], headless::WindowPixel(x, y)) << c.name << " at " << x << "," << y;
  }
}

// The pointer on the window's pixels is the screen's, through the fit and
// clamped to it; a warp and a confinement land on the window pixels that
// show their points.
TEST(ScaledPicture, ThePointerIsMappedThroughTheFit) {
  struct Case {
    const char* name;
    int windowX, windowY;
    POINT screen;
  };
  // 640 x 480 shown at 2x in 1440 x 1000: from (80, 20) to (1360, 980).
  const Case cases[] = {
      {"the picture's first pixel", 80, 20, {0, 0}},
      {"the second pixel of the first block", 81, 21, {0, 0}},
      {"the next block", 82, 22, {1, 1}},
      {"the last pixel", 1359, 979, {639, 479}},
      {"left of the picture", 10, 500, {0, 240}},
      {"below the picture", 700, 999, {310, 479}},
      {"the window's far corner", 1439, 999, {639, 479}},
  };
  headless::Install(1440, 1000);
  headless::AllowOtherScreenSizes();
  FlipChain chain;
  chain.Run(SomeWindow(), 640, 480);
  ASSERT_EQ(chain.failedAt, FlipChain::Done);
  for (const Case& c : cases) {
    headless::SetWindowPointer(c.windowX, c.windowY);
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, c.screen.x) << c.name;
    EXPECT_EQ(p.y, c.screen.y) << c.name;
  }
  SetCursorPos(320, 480);  // clamped to the last row, then shown at its block
  EXPECT_EQ(headless::WindowPointer().x, 80 + 640);
  EXPECT_EQ(headless::WindowPointer().y, 20 + 479 * 2);
}

// The game's calls: a mode of another size is refused where the display
// shows only its own; where taken, the old surfaces are lost for good and
// the ones made again have the new size; the desktop's size goes back.
TEST(ScaledPicture, ADisplayModeOfAnotherSize) {
  headless::Install(1920, 1080);
  FlipChain refused;
  refused.Run(SomeWindow(), 1024, 768);
  EXPECT_EQ(refused.failedAt, FlipChain::Mode);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);

  headless::Install(1920, 1080);
  headless::AllowOtherScreenSizes();
  FlipChain chain;
  chain.Run();
  ASSERT_EQ(chain.failedAt, FlipChain::Done);
  ASSERT_EQ(chain.directDraw->SetDisplayMode(1024, 768, 16), DD_OK);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  HDC hdc = nullptr;
  EXPECT_EQ(chain.back->GetDC(&hdc), DDERR_SURFACELOST);
  EXPECT_NE(chain.primary->Restore(), DD_OK) << "surfaces of the old mode stay lost";
  chain.back->Release();
  chain.primary->Release();
  DDSURFACEDESC desc = ChainDescription();
  ASSERT_EQ(chain.directDraw->CreateSurface(&desc, &chain.primary, nullptr), DD_OK);
  DDSCAPS caps = {DDSCAPS_BACKBUFFER};
  ASSERT_EQ(chain.primary->GetAttachedSurface(&caps, &chain.back), DD_OK);
  Present(chain, 1024, 768);
  EXPECT_EQ(headless::Screen().width, 1024);
  EXPECT_EQ(headless::Screen().height, 768);
  EXPECT_EQ(chain.directDraw->SetDisplayMode(0, 768, 16), DDERR_INVALIDMODE);
  EXPECT_EQ(chain.directDraw->SetDisplayMode(100000, 768, 16), DDERR_INVALIDMODE);
  ASSERT_EQ(chain.directDraw->SetDisplayMode(1920, 1080, 16), DD_OK);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

}  // namespace
