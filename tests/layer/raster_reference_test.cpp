// The rasteriser's fills against plain pixel-by-pixel versions of the same
// rules, on images with many edges: FillRect and Rectangle at every offset
// and width around the word and cache-line boundaries the row fills work
// in, and FloodFill on random mazes (with the fill colour equal to the
// region's colour, to the border colour, and neither).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "layer/gdi/gdi_objects.h"

namespace {

using layer::Image565;

void Scatter(Image565& image, uint32_t seed) {
  for (uint16_t& p : image.Pixels()) p = static_cast<uint16_t>(Next(seed));
}

TEST(RasterReference, FillRectAtEveryOffsetAndWidth) {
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

TEST(RasterReference, RectangleCoveringTheImageOrNot) {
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

TEST(RasterReference, FloodFillOnRandomMazes) {
  const COLORREF borderColour = RGB(0, 0, 0), open = RGB(0, 190, 255);
  const COLORREF fills[3] = {RGB(0, 100, 30), open, borderColour};
  for (int size = 0; size < 3; ++size) {
    const int w = 37 + 61 * size, h = 29 + 17 * size;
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
              << "size " << size << " seed " << seed << " at " << i % w << ", " << i / w;
        }
      }
    }
  }
}

}  // namespace
