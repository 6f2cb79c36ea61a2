// The rasteriser's fills against plain pixel-by-pixel versions of the same
// rules, on images with many edges: FillRect and Rectangle at every offset
// and width around the word and cache-line boundaries the row fills work
// in, whole rows at the screens' widths, and FloodFill on random mazes
// (with the fill colour equal to the region's colour, to the border colour,
// and neither), narrow and as wide as screens. Each runs under every tier
// of the vectorised loops the machine has; the row hash and the glyph rows,
// which have no plain rule to check them by pixel, must give under each
// tier what the plain form gives; the search for where two rows differ
// must find what a pixel-by-pixel search finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "canvas.h"
#include "layer/ddraw/row_hash.h"
#include "layer/gdi/gdi_objects.h"
#include "simd_tiers.h"

namespace {

using layer::Image565;

// Screen widths that are no multiple of 32 or 64 (1366: 22 pixels past the
// last 64, 6 past the last 8), and ones that are, whose loops end on a
// whole step.
const int kScreenWidths[] = {1366, 1600, 800, 1280, 2560, 1440, 1024, 1920};

class RasterReference : public ::testing::TestWithParam<layer::SimdTier> {
 protected:
  TierInForce tier{GetParam()};
};

void Scatter(Image565& image, uint32_t seed) {
  for (uint16_t& p : image.Pixels()) p = static_cast<uint16_t>(Next(seed));
}

TEST_P(RasterReference, FillRectAtEveryOffsetAndWidth) {
  Canvas canvas(300, 6);
  const uint16_t colour = layer::ToRgb565(RGB(10, 200, 30));
  HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
  for (int left = -3; left < 70; ++left) {
    for (int width = 0; width < 200; width += (width < 80 ? 1 : 7)) {
      Scatter(canvas.image, static_cast<uint32_t>(left * 1000 + width));
      // Some of the pixels hold the colour already, as a repeated fill finds them.
      for (size_t i = 0; i < canvas.image.Pixels().size(); i += 3) canvas.image.Pixels()[i] = colour;
      const Image565 before = canvas.image;
      RECT rect = {left, 1, left + width, 5};
      FillRect(canvas.hdc, &rect, brush);
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 300; ++x) {
          const bool inside = x >= left && x < left + width && y >= 1 && y < 5;
          const uint16_t want = inside ? colour : before.Row(y)[x];
          ASSERT_EQ(canvas.image.Row(y)[x], want)
              << "left " << left << " width " << width << " at " << x << ", " << y;
        }
      }
    }
  }
  DeleteObject(brush);
}

TEST_P(RasterReference, RectangleCoveringTheImageOrNot) {
  // Whole-image rectangles, and ones a pixel short or over on each side.
  const int W = 97, H = 23;
  Canvas canvas(W, H);
  HBRUSH brush = CreateSolidBrush(RGB(0, 190, 255));
  SelectObject(canvas.hdc, brush);
  const uint16_t fill = layer::ToRgb565(RGB(0, 190, 255)), ink = 0;
  for (int dl = -1; dl <= 1; ++dl)
    for (int dt = -1; dt <= 1; ++dt)
      for (int dr = -1; dr <= 1; ++dr)
        for (int db = -1; db <= 1; ++db) {
          Scatter(canvas.image, static_cast<uint32_t>((dl + 2) * 64 + (dt + 2) * 16 + (dr + 2) * 4 + db));
          const Image565 before = canvas.image;
          const int l = dl, t = dt, r = W + dr, b = H + db;
          Rectangle(canvas.hdc, l, t, r, b);
          for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
              const bool in = x >= l && x < r && y >= t && y < b;
              const bool edge = x == l || x == r - 1 || y == t || y == b - 1;
              const uint16_t want = !in ? before.Row(y)[x] : edge ? ink : fill;
              ASSERT_EQ(canvas.image.Row(y)[x], want) << dl << dt << dr << db << " at " << x << ", " << y;
            }
          }
        }
  SelectObject(canvas.hdc, layer::StockBrush());
  DeleteObject(brush);
}

// Every pixel 4-connected to the seed through pixels that are not the
// border colour, the seed's own pixel included.
std::vector<bool> Region(const Image565& image, int x, int y, uint16_t border) {
  std::vector<bool> in(image.Pixels().size(), false);
  if (image.Row(y)[x] == border) return in;
  std::vector<int> stack = {y * image.width + x};
  in[stack[0]] = true;
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    const int px = at % image.width, py = at / image.width;
    const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& n : next) {
      if (!image.Contains(n[0], n[1])) continue;
      const int k = n[1] * image.width + n[0];
      if (in[k] || image.Row(n[1])[n[0]] == border) continue;
      in[k] = true;
      stack.push_back(k);
    }
  }
  return in;
}

TEST_P(RasterReference, FloodFillOnRandomMazes) {
  const COLORREF borderColour = RGB(0, 0, 0), open = RGB(0, 190, 255);
  const COLORREF fills[3] = {RGB(0, 100, 30), open, borderColour};
  // Small mazes, and a few rows as wide as screens.
  struct MazeSize {
    int w, h;
  };
  std::vector<MazeSize> sizes = {{37, 29}, {98, 46}, {159, 63}};
  for (int w : kScreenWidths) sizes.push_back({w, 5});
  for (int size = 0; size < static_cast<int>(sizes.size()); ++size) {
    const int w = sizes[size].w, h = sizes[size].h;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
      for (COLORREF fillColour : fills) {
        Canvas canvas(w, h);
        uint32_t state = seed * 7919u + static_cast<uint32_t>(size);
        const uint16_t border = layer::ToRgb565(borderColour);
        // Walls of several densities, and runs of other colours; the last
        // seeds leave long open runs, which the fill searches and fills
        // many pixels a step.
        const uint32_t density = seed <= 12 ? 20 + seed * 3 : seed - 12;
        for (uint16_t& p : canvas.image.Pixels()) {
          const uint32_t r = Next(state) % 100;
          p = r < density ? border : r < density + 5 ? layer::ToRgb565(fills[0]) : layer::ToRgb565(open);
        }
        const int x = static_cast<int>(Next(state) % w), y = static_cast<int>(Next(state) % h);
        canvas.image.Row(y)[x] = layer::ToRgb565(open);
        // The rule applies to the colours the image held before the fill,
        // unless the fill itself paints in the border colour.
        const std::vector<bool> region = Region(canvas.image, x, y, border);
        const Image565 before = canvas.image;
        HBRUSH brush = CreateSolidBrush(fillColour);
        SelectObject(canvas.hdc, brush);
        ASSERT_TRUE(FloodFill(canvas.hdc, x, y, borderColour));
        SelectObject(canvas.hdc, layer::StockBrush());
        DeleteObject(brush);
        const uint16_t colour = layer::ToRgb565(fillColour);
        if (colour == border) {
          // Painting in the border colour closes the region as it goes: the
          // seed is filled, and nothing outside the region is touched.
          EXPECT_EQ(canvas.image.Row(y)[x], colour);
          for (size_t i = 0; i < region.size(); ++i) {
            if (!region[i]) {
              ASSERT_EQ(canvas.image.Pixels()[i], before.Pixels()[i]) << i;
            }
          }
          continue;
        }
        for (size_t i = 0; i < region.size(); ++i) {
          ASSERT_EQ(canvas.image.Pixels()[i], region[i] ? colour : before.Pixels()[i])
              << w << " x " << h << " seed " << seed << " at " << i % w << ", " << i / w;
        }
      }
    }
  }
}

TEST_P(RasterReference, WholeRowsAtTheScreensWidths) {
  // The game's sky and panel: rows filled from the left edge to the right,
  // and rows a pixel short at either end.
  for (int w : kScreenWidths) {
    Canvas canvas(w, 3);
    HBRUSH brush = CreateSolidBrush(RGB(0, 190, 255));
    const uint16_t colour = layer::ToRgb565(RGB(0, 190, 255));
    for (int cut = 0; cut < 4; ++cut) {
      Scatter(canvas.image, static_cast<uint32_t>(w + cut));
      const Image565 before = canvas.image;
      const int left = cut & 1, right = w - (cut >> 1);
      RECT rect = {left, 1, right, 2};
      FillRect(canvas.hdc, &rect, brush);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) {
          const bool inside = y == 1 && x >= left && x < right;
          ASSERT_EQ(canvas.image.Row(y)[x], inside ? colour : before.Row(y)[x])
              << "width " << w << " [" << left << ", " << right << ") at " << x << ", " << y;
        }
    }
    DeleteObject(brush);
  }
}

// The row hash under each tier is the plain form's, at every length up to
// a few steps and at the screens' widths; and one pixel changed anywhere,
// the last ones of the row included, changes it.
TEST_P(RasterReference, RowHashIsThePlainOneAndSeesEveryPixel) {
  std::vector<int> lengths;
  for (int n = 1; n <= 140; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), std::begin(kScreenWidths), std::end(kScreenWidths));
  uint32_t state = 99;
  for (int n : lengths) {
    std::vector<uint16_t> row(static_cast<size_t>(n));
    for (uint16_t& p : row) p = static_cast<uint16_t>(Next(state));
    const uint64_t here = layer::RowHash(row.data(), n);
    uint64_t plain;
    {
      TierInForce scalar(layer::SimdTier::Scalar);
      plain = layer::RowHash(row.data(), n);
    }
    ASSERT_EQ(here, plain) << "length " << n;
    for (int at : {0, n / 2, n - 2, n - 1}) {
      if (at < 0) continue;
      std::vector<uint16_t> changed = row;
      changed[static_cast<size_t>(at)] ^= 1;
      ASSERT_NE(layer::RowHash(changed.data(), n), here) << "length " << n << ", pixel " << at;
    }
  }
}

// The row hash of every part of a row under each tier is the plain form's:
// every length from 1 to a 1366-pixel screen's width, from starts that put
// the first pixel at every place in a 32-pixel step (so every alignment of
// the loads) and past a whole step.
TEST_P(RasterReference, RowHashOfEveryPartOfARowIsThePlainOne) {
  constexpr int kW = 1366, kStarts = 34;
  std::vector<uint16_t> row(kW + kStarts);
  uint32_t state = 1366;
  for (uint16_t& p : row) p = static_cast<uint16_t>(Next(state));
  std::vector<uint64_t> here;
  here.reserve(static_cast<size_t>(kStarts) * kW);
  for (int start = 0; start < kStarts; ++start)
    for (int n = 1; n <= kW; ++n) here.push_back(layer::RowHash(row.data() + start, n));
  TierInForce scalar(layer::SimdTier::Scalar);
  size_t k = 0;
  for (int start = 0; start < kStarts; ++start)
    for (int n = 1; n <= kW; ++n, ++k)
      ASSERT_EQ(here[k], layer::RowHash(row.data() + start, n)) << "start " << start << ", length " << n;
}

// Where two rows first and last differ, against the plain answer: rows
// alike, then one pixel changed at every place, then two at every pair of
// places a few steps apart, searched over the whole row and over parts of
// it that start and end off the 8-pixel steps.
TEST_P(RasterReference, RowDifferencesFindTheFirstAndLastChangedPixel) {
  auto plainFirst = [](const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int from, int to) {
    for (int i = from; i < to; ++i)
      if (a[i] != b[i]) return i;
    return to;
  };
  auto plainEnd = [](const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int from, int to) {
    for (int i = to; i > from; --i)
      if (a[i - 1] != b[i - 1]) return i;
    return from;
  };
  uint32_t state = 3;
  for (int n : {1, 7, 8, 9, 15, 16, 17, 31, 33, 63, 1366, 1024}) {
    std::vector<uint16_t> row(static_cast<size_t>(n));
    for (uint16_t& p : row) p = static_cast<uint16_t>(Next(state));
    std::vector<std::pair<int, int>> changes = {{-1, -1}};
    for (int at = 0; at < n; ++at) changes.push_back({at, -1});
    for (int at = 0; at < n; at += 5)
      for (int gap : {1, 8, 13}) changes.push_back({at, at + gap < n ? at + gap : -1});
    for (const auto& [one, two] : changes) {
      std::vector<uint16_t> other = row;
      if (one >= 0) other[static_cast<size_t>(one)] ^= 0x8001;
      if (two >= 0) other[static_cast<size_t>(two)] ^= 1;
      for (const auto& [from, to] : {std::pair<int, int>{0, n}, {n / 3, n}, {0, n - n / 4}, {n / 5, n - n / 6}}) {
        ASSERT_EQ(layer::FirstDifference(row.data(), other.data(), from, to), plainFirst(row, other, from, to))
            << "length " << n << ", changed " << one << " and " << two << ", in [" << from << ", " << to << ")";
        ASSERT_EQ(layer::DifferenceEnd(row.data(), other.data(), from, to), plainEnd(row, other, from, to))
            << "length " << n << ", changed " << one << " and " << two << ", in [" << from << ", " << to << ")";
      }
    }
  }
}

// Widening into 32-bit pixels, under each tier, is FromRgb565 a pixel at a
// time, in the window's layout and in the canvas's, for every length and
// start around the 8-pixel steps, with the pixels past the end untouched.
TEST_P(RasterReference, WidenedPixelsAreEachPixelsOwnColour) {
  const layer::PixelPlacement places[] = {{16, 8, 0, 0}, {16, 8, 0, 0xFF000000u}, {0, 8, 16, 0xFF000000u}};
  uint32_t state = 11;
  std::vector<uint16_t> row(64);
  for (uint16_t& p : row) p = static_cast<uint16_t>(Next(state));
  row[0] = 0xFFFF;
  row[1] = 0;
  for (const layer::PixelPlacement& place : places)
    for (int start : {0, 1, 7}) {
      for (int n = 0; n <= 40; ++n) {
        std::vector<uint32_t> out(static_cast<size_t>(n) + 2, 0x12345678u);
        layer::WidenPixels(row.data() + start, out.data(), n, place);
        for (int x = 0; x < n; ++x) {
          const COLORREF c = layer::FromRgb565(row[static_cast<size_t>(start + x)]);
          const uint32_t want = (GetRValue(c) << place.redShift) | (GetGValue(c) << place.greenShift) |
                                (GetBValue(c) << place.blueShift) | place.alpha;
          ASSERT_EQ(out[static_cast<size_t>(x)], want) << "pixel " << x << " of " << n << " from " << start;
        }
        ASSERT_EQ(out[static_cast<size_t>(n)], 0x12345678u) << "past the end of " << n;
      }
    }
}

// Text drawn under each tier is the text the plain form draws: glyphs on
// their own box, over pixels of other colours (which the one-step glyph
// rows must leave to the blend), in a transparent mode, and against the
// image's right edge, where a 16-pixel step does not fit.
TEST_P(RasterReference, TextIsThePlainFormsText) {
  const int W = 211, H = 40;
  auto draw = [&](Canvas& canvas) {
    Scatter(canvas.image, 5);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT box = {0, 0, W, 20};
    FillRect(canvas.hdc, &box, white);
    DeleteObject(white);
    HFONT font = CreateFontA(18, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                             OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, "Arial");
    HGDIOBJ old = SelectObject(canvas.hdc, font);
    SetBkMode(canvas.hdc, TRANSPARENT);
    TextOutA(canvas.hdc, 3, 1, "Wolf 1366", 9);
    TextOutA(canvas.hdc, W - 30, 1, "mW", 2);
    TextOutA(canvas.hdc, 2, 21, "over the pixels", 15);
    SetBkMode(canvas.hdc, OPAQUE);
    SetBkColor(canvas.hdc, RGB(0, 190, 255));
    TextOutA(canvas.hdc, W - 9, 21, "g", 1);
    TextOutA(canvas.hdc, 120, 21, "Ok", 2);
    SelectObject(canvas.hdc, old);
    DeleteObject(font);
  };
  Canvas here(W, H), plain(W, H);
  draw(here);
  {
    TierInForce scalar(layer::SimdTier::Scalar);
    draw(plain);
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(here.image.Row(y)[x], plain.image.Row(y)[x]) << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Tiers, RasterReference, ::testing::ValuesIn(MachineTiers()),
                         [](const ::testing::TestParamInfo<layer::SimdTier>& info) {
                           return TierName(info.param);
                         });

}  // namespace
