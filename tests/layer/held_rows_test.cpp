// Rows held as runs of colour must never show: the same drawing on an image
// that holds rows as runs and on one that writes every pixel at once gives
// the same picture, read at any moment and in any way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "layer/internal.h"

namespace {

using layer::Image565;

// Few colours, so that fills meet their borders and runs of one colour meet.
const COLORREF kColours[4] = {RGB(0, 0, 0), RGB(0, 190, 255), RGB(0, 100, 30), RGB(234, 216, 186)};

// A 16 x 16 icon (drawn 32 x 32) that keeps, paints and inverts.
const layer::IconImage& TestIcon() {
  static const layer::IconImage icon = [] {
    layer::IconImage image;
    image.width = image.height = 16;
    for (int i = 0; i < 16 * 16; ++i) {
      image.andMask.push_back(i % 3 == 0);
      image.xorColour.push_back(i % 5 == 0 ? RGB(255, 255, 255) : kColours[i % 4]);
    }
    return image;
  }();
  return icon;
}

// One random drawing call, the same on every canvas given the same state.
void DrawSomething(Canvas& c, uint32_t& state, std::string& log) {
  const int w = c.image.width, h = c.image.height;
  auto coordinate = [&](int size) { return static_cast<int>(Next(state) % (size + 8)) - 4; };
  auto colour = [&] { return kColours[Next(state) % 4]; };
  const int kind = static_cast<int>(Next(state) % 10);
  log += std::to_string(kind) + " ";
  HBRUSH brush = CreateSolidBrush(colour());
  HPEN pen = CreatePen(PS_SOLID, 1 + static_cast<int>(Next(state) % 3 == 0) * 4, colour());
  HGDIOBJ oldBrush = SelectObject(c.hdc, brush);
  HGDIOBJ oldPen = SelectObject(c.hdc, pen);
  switch (kind) {
    case 0: {  // the whole width, as the sky is painted
      RECT r = {0, coordinate(h), w, coordinate(h)};
      FillRect(c.hdc, &r, brush);
      break;
    }
    case 1: {
      RECT r = {coordinate(w), coordinate(h), coordinate(w), coordinate(h)};
      FillRect(c.hdc, &r, brush);
      break;
    }
    case 2:
      Rectangle(c.hdc, coordinate(w), coordinate(h), coordinate(w), coordinate(h));
      break;
    case 3:
      Ellipse(c.hdc, coordinate(w), coordinate(h), coordinate(w), coordinate(h));
      break;
    case 4:
      MoveToEx(c.hdc, coordinate(w), coordinate(h), nullptr);
      LineTo(c.hdc, coordinate(w), coordinate(h));
      break;
    case 5: {  // many thin columns: more runs than a row holds
      for (int x = coordinate(w); x < w; x += 2 + static_cast<int>(Next(state) % 3)) {
        RECT r = {x, 0, x + 1, h};
        FillRect(c.hdc, &r, brush);
      }
      break;
    }
    case 6:
      FloodFill(c.hdc, coordinate(w), coordinate(h), colour());
      break;
    case 7:
      SetBkColor(c.hdc, colour());
      SetBkMode(c.hdc, Next(state) % 2 ? OPAQUE : TRANSPARENT);
      SetTextColor(c.hdc, colour());
      TextOutA(c.hdc, coordinate(w), coordinate(h), "Vardholm", 8);
      break;
    case 8:  // a read, which must not change what a later call sees
      GetPixel(c.hdc, coordinate(w), coordinate(h));
      break;
    case 9:
      DrawIcon(c.hdc, coordinate(w) - 16, coordinate(h) - 16, layer::IconHandle(&TestIcon()));
      break;
  }
  SelectObject(c.hdc, oldBrush);
  SelectObject(c.hdc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

TEST(HeldRows, DrawingGivesThePictureOfDrawingOnPixels) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const int w = 40 + static_cast<int>(seed % 5) * 37, h = 12 + static_cast<int>(seed % 7) * 5;
    Canvas held(w, h, true), plain(w, h, false);
    uint32_t a = seed, b = seed;
    std::string log;
    for (int round = 0; round < 4; ++round) {
      std::string unused;
      for (int call = 0; call < 25; ++call) {
        DrawSomething(held, a, log);
        DrawSomething(plain, b, unused);
        // Single pixels, read without writing a row out.
        const int x = static_cast<int>(Next(a) % w), y = static_cast<int>(Next(a) % h);
        Next(b), Next(b);
        ASSERT_EQ(GetPixel(held.hdc, x, y), GetPixel(plain.hdc, x, y))
            << "seed " << seed << " calls " << log << "at " << x << ", " << y;
      }
      // Every row, written out: the next round starts from pixels.
      ASSERT_EQ(held.image.Pixels(), plain.image.Pixels()) << "seed " << seed << " calls " << log;
    }
  }
}

TEST(HeldRows, RectanglesNearlyAsWideAsTheImageKeepWhatLiesBeside) {
  // Rows that differ at both edges, under rectangles from a pixel beyond to
  // a pixel short of each edge: rows given alike must really come out alike.
  const int w = 30, h = 8;
  for (int left = -1; left <= 1; ++left)
    for (int right = w - 1; right <= w + 1; ++right)
      for (bool filled : {true, false}) {
        Canvas held(w, h, true), plain(w, h, false);
        for (Canvas* c : {&held, &plain}) {
          HBRUSH sky = CreateSolidBrush(kColours[1]);
          RECT all = {0, 0, w, h};
          FillRect(c->hdc, &all, sky);
          for (int y = 0; y < h; ++y) {  // a different colour at each edge on every row
            HBRUSH edge = CreateSolidBrush(kColours[y % 4]);
            RECT l = {0, y, 1, y + 1}, r = {w - 1, y, w, y + 1};
            FillRect(c->hdc, &l, edge);
            FillRect(c->hdc, &r, edge);
            DeleteObject(edge);
          }
          HBRUSH panel = CreateSolidBrush(kColours[3]);
          const LOGBRUSH hollowStyle = {BS_NULL, 0, 0};
          HBRUSH hollow = CreateBrushIndirect(&hollowStyle);
          SelectObject(c->hdc, filled ? panel : hollow);
          Rectangle(c->hdc, left, 0, right, h);
          SelectObject(c->hdc, layer::StockBrush());
          DeleteObject(sky);
          DeleteObject(panel);
          DeleteObject(hollow);
        }
        EXPECT_EQ(held.image.Pixels(), plain.image.Pixels())
            << "from " << left << " to " << right << (filled ? " filled" : " hollow");
      }
}

TEST(HeldRows, CopiesAndReadsSeeTheRuns) {
  Canvas source(50, 6, true), target(50, 6, true), reference(50, 6, false);
  for (Canvas* c : {&source, &reference}) {
    HBRUSH sky = CreateSolidBrush(kColours[1]);
    SelectObject(c->hdc, sky);
    Rectangle(c->hdc, 0, 0, 50, 6);  // rows of runs: border, sky, border
    SelectObject(c->hdc, layer::StockBrush());
    DeleteObject(sky);
  }
  int runs = 0;
  ASSERT_NE(source.image.HeldRuns(2, runs), nullptr);
  EXPECT_EQ(runs, 3);
  // A row copied keeps its runs; a const read sees the pixels.
  for (int y = 0; y < 6; ++y) target.image.CopyRow(y, source.image, y);
  EXPECT_NE(target.image.HeldRuns(2, runs), nullptr);
  const Image565& constant = target.image;
  EXPECT_EQ(constant.Row(2)[0], 0);
  EXPECT_EQ(constant.Row(2)[1], layer::ToRgb565(kColours[1]));
  EXPECT_EQ(target.image.HeldRuns(2, runs), nullptr);  // that row is pixels now
  EXPECT_EQ(target.image.Pixels(), reference.image.Pixels());
  // A copy of the image carries its held rows with it.
  const Image565 copy = source.image;
  EXPECT_EQ(copy.Pixels(), reference.image.Pixels());
}

TEST(HeldRows, ARowIsWrittenOutAgainWheneverItsPixelsMayHaveChanged) {
  // A row written out from its runs is only written again when its pixels
  // may no longer hold them: whatever changes the pixels in between, the
  // next frame's identical runs must show.
  const uint16_t sky = layer::ToRgb565(kColours[1]), red = layer::ToRgb565(RGB(255, 0, 0));
  struct Between {
    const char* name;
    void (*change)(Image565& image, const Image565& other);
  };
  const Between cases[] = {
      {"nothing", [](Image565&, const Image565&) {}},
      {"a pixel through Row", [](Image565& image, const Image565&) { image.Row(1)[5] = 0xF800; }},
      {"a pixel through Pixels",
       [](Image565& image, const Image565&) { image.Pixels()[image.width + 6] = 0xF800; }},
      {"a span painted on the pixels",
       [](Image565& image, const Image565&) { image.FillSpan(1, 3, 9, 0xF800); }},
      {"a row of pixels copied in",
       [](Image565& image, const Image565& other) { image.CopyRow(1, other, 1); }},
  };
  for (const Between& k : cases) {
    Image565 image, other;
    image.Resize(20, 3);
    other.Resize(20, 3);
    for (int y = 0; y < 3; ++y) other.Row(y)[0] = red;  // rows of pixels
    const Image565& shown = image;
    for (int frame = 0; frame < 2; ++frame) {
      image.FillBox(0, 0, 20, 3, sky);
      image.FillBox(2, 0, 4, 3, red);
      shown.Pixels();  // presented: written out
      if (frame == 0) k.change(image, other);
    }
    std::vector<uint16_t> want(60, sky);
    for (int y = 0; y < 3; ++y) want[y * 20 + 2] = want[y * 20 + 3] = red;
    EXPECT_EQ(shown.Pixels(), want) << k.name;
  }
}

TEST(HeldRows, PresentedFramesShowWhatEachFrameDrew) {
  // Frames drawn on a back image and copied row by row onto a shown one, as
  // presenting does, against each frame drawn afresh on pixels. Most frames
  // repeat the one before, so most rows are neither written nor copied; the
  // others change a text, a colour, a position, or the shown pixels.
  struct Frame {
    const char* text;
    COLORREF ink;
    int x;
    bool opaque;
    int iconX;
    bool scribble;  // something draws on the shown image's pixels afterwards
  };
  const COLORREF black = RGB(0, 0, 0), red = RGB(200, 0, 0);
  // Texts of the same glyphs in another order keep the box the same width;
  // transparent text moved draws no box that would move with it.
  const Frame frames[] = {
      {"Vardholm", black, 10, true, 70, false}, {"Vardholm", black, 10, true, 70, false},
      {"Vardhlom", black, 10, true, 70, false}, {"Vardholm", black, 10, true, 70, false},
      {"Vardholm", red, 10, true, 70, false},   {"Vardholm", red, 11, true, 70, false},
      {"Vardholm", red, 11, true, 70, true},    {"Vardholm", red, 11, true, 70, false},
      {"Vardholm", red, 11, true, 71, false},   {"Vardholm", red, 11, false, 71, false},
      {"Vardholm", red, 12, false, 71, false},  {"Vardholm", red, 12, false, 71, false}};
  auto draw = [](HDC hdc, const Frame& f, int w, int h) {
    HBRUSH sky = CreateSolidBrush(kColours[1]), panel = CreateSolidBrush(kColours[3]);
    HGDIOBJ old = SelectObject(hdc, sky);
    Rectangle(hdc, 0, 0, w, h);
    SelectObject(hdc, panel);
    Rectangle(hdc, 4, 2, w - 4, h - 3);
    SetBkColor(hdc, RGB(200, 200, 200));
    SetBkMode(hdc, f.opaque ? OPAQUE : TRANSPARENT);
    SetTextColor(hdc, f.ink);
    TextOutA(hdc, f.x, 4, f.text, 8);
    RECT bar = {f.x, 9, f.x + 30, 10};  // a span over the text, as an underline is
    FillRect(hdc, &bar, sky);
    DrawIcon(hdc, f.iconX, -8, layer::IconHandle(&TestIcon()));
    SelectObject(hdc, old);
    DeleteObject(sky);
    DeleteObject(panel);
  };
  const int w = 120, h = 24;
  Canvas back(w, h, true), shown(w, h, true);
  const Image565& screen = shown.image;
  for (const Frame& f : frames) {
    draw(back.hdc, f, w, h);
    for (int y = 0; y < h; ++y) shown.image.CopyRow(y, back.image, y);
    Canvas fresh(w, h, false);
    draw(fresh.hdc, f, w, h);
    ASSERT_EQ(screen.Pixels(), fresh.image.Pixels()) << f.text << " at " << f.x;
    if (f.scribble) shown.image.Row(6)[f.x + 2] = 0xF81F;
  }
}

}  // namespace
