// Presenting the whole back buffer onto the primary surface, and what each
// surface holds afterwards, whatever is drawn, read or blitted next: the
// back buffer keeps the picture it presented, and the primary surface shows
// it until the next blit or drawing on it. Then the present's corners, under
// every tier of the row hash: a row changed in its first or last pixel
// only, rows that hash alike though they differ, and blits that cover the
// About box's overlay or leave it; the screen is the composed frame after
// each.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "flip_chain.h"
#include "layer/core/backend.h"
#include "game_setup.h"
#include "layer/core/screen.h"
#include "layer/ddraw/row_hash.h"
#include "pixels.h"
#include "simd_tiers.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

void Fill(HDC hdc, int l, int t, int r, int b, COLORREF colour) {
  RECT rect = {l, t, r, b};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(hdc, &rect, brush);
  DeleteObject(brush);
}

// Draws on a surface through its device context.
void Draw(LPDIRECTDRAWSURFACE surface, const std::function<void(HDC)>& draw) {
  HDC hdc = nullptr;
  ASSERT_EQ(surface->GetDC(&hdc), DD_OK);
  draw(hdc);
  ASSERT_EQ(surface->ReleaseDC(hdc), DD_OK);
}

COLORREF PixelOf(LPDIRECTDRAWSURFACE surface, int x, int y) {
  HDC hdc = nullptr;
  if (surface->GetDC(&hdc) != DD_OK) return CLR_INVALID;
  const COLORREF c = PixelOf(hdc, x, y);
  surface->ReleaseDC(hdc);
  return c;
}

HRESULT PresentWhole(const FlipChain& s) {
  RECT all = {0, 0, W, H};
  return s.primary->BltFast(0, 0, s.back, &all, DDBLTFAST_NOCOLORKEY);
}

// The first picture: red, with a blue square at (10, 10)-(30, 30).
void FirstPicture(HDC hdc) {
  Fill(hdc, 0, 0, W, H, kRed);
  Fill(hdc, 10, 10, 30, 30, kBlue);
}

struct Probe {
  bool onBack;  // else the primary surface (and the screen)
  int x, y;
  COLORREF colour;
};

struct Case {
  std::string name;
  std::function<void(const FlipChain&)> after;  // what happens after the first present
  std::vector<Probe> probes;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The headless screen at W x H with the game's chain: a primary surface and
// its back buffer.
void MakeChain(FlipChain& s, int width = W, int height = H) {
  headless::Install(width, height);
  s.Run();
  ASSERT_EQ(s.failedAt, FlipChain::Done);
}

class PresentTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { MakeChain(s); }
  FlipChain s;
};

TEST_P(PresentTest, EachSurfaceHoldsItsOwnPicture) {
  const Case& c = GetParam();
  // A frame presented once before, so that each surface's storage has held
  // a picture of its own.
  Draw(s.back, [](HDC hdc) { Fill(hdc, 0, 0, W, H, kWhite); });
  ASSERT_EQ(PresentWhole(s), DD_OK);
  Draw(s.back, FirstPicture);
  ASSERT_EQ(PresentWhole(s), DD_OK);
  c.after(s);
  for (const Probe& p : c.probes) {
    const COLORREF seen =
        p.onBack ? PixelOf(s.back, p.x, p.y)
                 : ScreenPixel(p.x, p.y);
    EXPECT_EQ(seen, p.colour) << (p.onBack ? "back" : "screen") << " at " << p.x << ", " << p.y;
    if (!p.onBack) {
      EXPECT_EQ(PixelOf(s.primary, p.x, p.y), p.colour) << "primary at " << p.x << ", " << p.y;
    }
  }
}

const std::vector<Case> kCases = {
    {"NothingMore", [](const FlipChain&) {},
     {{true, 20, 20, kBlue}, {true, 100, 100, kRed}, {false, 20, 20, kBlue}, {false, 100, 100, kRed}}},
    {"PresentedAgain", [](const FlipChain& s) { ASSERT_EQ(PresentWhole(s), DD_OK); },
     {{true, 20, 20, kBlue}, {true, 100, 100, kRed}, {false, 20, 20, kBlue}, {false, 5, 5, kRed}}},
    {"PartOfTheBackRedrawn",
     [](const FlipChain& s) { Draw(s.back, [](HDC hdc) { Fill(hdc, 50, 50, 60, 60, kGreen); }); },
     {{true, 55, 55, kGreen}, {true, 20, 20, kBlue}, {true, 100, 100, kRed},
      {false, 55, 55, kRed}, {false, 20, 20, kBlue}}},
    {"PartRedrawnThenPresented",
     [](const FlipChain& s) {
       Draw(s.back, [](HDC hdc) { Fill(hdc, 50, 50, 60, 60, kGreen); });
       ASSERT_EQ(PresentWhole(s), DD_OK);
     },
     {{true, 55, 55, kGreen}, {true, 20, 20, kBlue}, {false, 55, 55, kGreen},
      {false, 20, 20, kBlue}, {false, 100, 100, kRed}}},
    {"WholeBackRepainted",
     [](const FlipChain& s) {
       Draw(s.back, [](HDC hdc) {
         HBRUSH brush = CreateSolidBrush(kYellow);
         HGDIOBJ old = SelectObject(hdc, brush);
         Rectangle(hdc, 0, 0, W, H);  // black outline, yellow inside
         SelectObject(hdc, old);
         DeleteObject(brush);
         Fill(hdc, 50, 50, 60, 60, kGreen);
       });
     },
     {{true, 0, 0, kBlack}, {true, 20, 20, kYellow}, {true, 55, 55, kGreen},
      {false, 20, 20, kBlue}, {false, 0, 0, kRed}, {false, 55, 55, kRed}}},
    {"RectangleShortOfTheRightColumn",
     [](const FlipChain& s) {
       Draw(s.back, [](HDC hdc) {
         HBRUSH brush = CreateSolidBrush(kYellow);
         HPEN none = CreatePen(PS_NULL, 1, kBlack);
         HGDIOBJ oldBrush = SelectObject(hdc, brush);
         HGDIOBJ oldPen = SelectObject(hdc, none);
         Rectangle(hdc, 0, 0, W, H);  // no outline: the last column and row stay
         SelectObject(hdc, oldBrush);
         SelectObject(hdc, oldPen);
         DeleteObject(brush);
         DeleteObject(none);
       });
     },
     {{true, 20, 20, kYellow}, {true, W - 1, 100, kRed}, {true, 100, H - 1, kRed},
      {false, 20, 20, kBlue}}},
    {"WholeBackFilledWithFillRect",
     [](const FlipChain& s) { Draw(s.back, [](HDC hdc) { Fill(hdc, 0, 0, W, H, kGreen); }); },
     {{true, 20, 20, kGreen}, {true, W - 1, H - 1, kGreen}, {false, 20, 20, kBlue},
      {false, W - 1, H - 1, kRed}}},
    {"PrimaryDrawnOn",
     [](const FlipChain& s) { Draw(s.primary, [](HDC hdc) { Fill(hdc, 0, 0, 40, 40, kGreen); }); },
     {{false, 20, 20, kGreen}, {false, 100, 100, kRed}, {true, 20, 20, kBlue},
      {true, 35, 35, kRed}}},
    {"TextOnTheBack",
     [](const FlipChain& s) { Draw(s.back, [](HDC hdc) { TextOutA(hdc, 100, 100, "Hi", 2); }); },
     // The text's opaque box is white, the default background colour.
     {{true, 100, 100, kWhite}, {true, 20, 20, kBlue}, {true, 5, 5, kRed}, {false, 20, 20, kBlue},
      {false, 100, 100, kRed}}},
    {"FloodFillOnTheBack",
     [](const FlipChain& s) {
       Draw(s.back, [](HDC hdc) {
         HBRUSH brush = CreateSolidBrush(kGreen);
         HGDIOBJ old = SelectObject(hdc, brush);
         FloodFill(hdc, 20, 20, kRed);  // the blue square, bounded by red
         SelectObject(hdc, old);
         DeleteObject(brush);
       });
     },
     {{true, 20, 20, kGreen}, {true, 29, 29, kGreen}, {true, 30, 30, kRed},
      {false, 20, 20, kBlue}}},
    {"PartOfTheBackBlittedElsewhere",
     [](const FlipChain& s) {
       RECT part = {10, 10, 30, 30};
       ASSERT_EQ(s.primary->BltFast(200, 100, s.back, &part, DDBLTFAST_NOCOLORKEY), DD_OK);
     },
     {{false, 200, 100, kBlue}, {false, 219, 119, kBlue}, {false, 220, 120, kRed},
      {false, 20, 20, kBlue}, {true, 200, 100, kRed}, {true, 20, 20, kBlue}}},
    {"PrimaryBlittedOntoTheBack",
     [](const FlipChain& s) {
       Draw(s.primary, [](HDC hdc) { Fill(hdc, 0, 0, 5, 5, kGreen); });
       RECT part = {0, 0, 10, 10};
       ASSERT_EQ(s.back->BltFast(100, 100, s.primary, &part, DDBLTFAST_NOCOLORKEY), DD_OK);
     },
     {{true, 102, 102, kGreen}, {true, 107, 107, kRed}, {true, 20, 20, kBlue},
      {true, 2, 2, kRed}, {false, 2, 2, kGreen}, {false, 102, 102, kRed}}},
};

INSTANTIATE_TEST_SUITE_P(AfterAPresent, PresentTest, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PresentedRows, OnlyTheRowsThatChangedAreSentToTheScreen) {
  FlipChain s;
  MakeChain(s);
  // A frame like the game's: the whole back buffer repainted every time.
  auto frame = [&](int squareTop, bool text) {
    Draw(s.back, [&](HDC hdc) {
      Fill(hdc, 0, 0, W, H, kRed);
      Fill(hdc, 10, squareTop, 30, squareTop + 20, kBlue);
      if (text) TextOutA(hdc, 100, 50, "Vardholm", 8);
    });
    ASSERT_EQ(PresentWhole(s), DD_OK);
  };
  frame(10, true);
  EXPECT_EQ(headless::RowsSentLast(), H) << "the first frame";
  frame(10, true);
  EXPECT_EQ(headless::RowsSentLast(), 0) << "the same frame again";
  frame(12, true);
  EXPECT_EQ(headless::RowsSentLast(), 4) << "the square two rows lower: its first and last two rows";
  frame(12, false);
  EXPECT_EQ(headless::RowsSentLast(), 16) << "the text gone: the rows of its cell";
  frame(12, false);
  EXPECT_EQ(headless::RowsSentLast(), 0);
  // Drawing straight on the primary surface shows at once, the whole
  // surface sent (what the drawing changed is not known).
  Draw(s.primary, [](HDC hdc) { Fill(hdc, 0, 100, W, 103, kGreen); });
  EXPECT_EQ(headless::RowsSentLast(), H);
  frame(12, false);
  EXPECT_EQ(headless::RowsSentLast(), 3) << "the primary surface's rows painted over again";
  // What the screen shows is the frame, whatever was sent.
  HDC hdc = nullptr;
  ASSERT_EQ(s.back->GetDC(&hdc), DD_OK);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(ScreenPixel(x, y), PixelOf(hdc, x, y)) << x << ", " << y;
  s.back->ReleaseDC(hdc);
}

// The rectangles a backend sends: neighbouring flagged rows as one band
// over the union of their columns, clamped to the frame. Rows are written
// as a string, '.' unflagged, a digit the index of the row's span.
TEST(ChangedBands, NeighbouringRowsAreOneBandOverTheirColumns) {
  constexpr int kWidth = 100;
  const layer::ChangedSpan spans[] = {{10, 20}, {5, 15}, {30, 30}, {-8, 400}, {90, 120}, {60, 40}};
  struct Row {
    const char* rows;
    bool withSpans;
    std::vector<std::vector<int>> bands;  // left, top, right, bottom
  };
  const Row table[] = {
      {"", true, {}},
      {"....", true, {}},
      {"0000", false, {{0, 0, 100, 4}}},
      {"0.11", false, {{0, 0, 100, 1}, {0, 2, 100, 4}}},
      {"01", true, {{5, 0, 20, 2}}},
      {"..01..", true, {{5, 2, 20, 4}}},
      {"020", true, {{10, 0, 20, 1}, {10, 2, 20, 3}}},  // an empty span ends a band
      {"3", true, {{0, 0, 100, 1}}},                    // clamped to the frame
      {"04", true, {{10, 0, 100, 2}}},
      {"5", true, {}},                                  // right before left: nothing
      {"1.1", true, {{5, 0, 15, 1}, {5, 2, 15, 3}}},
      {"2222", true, {}},
  };
  std::vector<layer::ChangedBand> bands = {{1, 2, 3, 4}};  // what was there goes
  for (const Row& row : table) {
    const int height = static_cast<int>(std::string(row.rows).size());
    std::vector<uint8_t> flags(static_cast<size_t>(height));
    std::vector<layer::ChangedSpan> rowSpans(static_cast<size_t>(height), layer::ChangedSpan{-1, -1});
    for (int y = 0; y < height; ++y) {
      flags[y] = row.rows[y] != '.';
      if (flags[y]) rowSpans[y] = spans[row.rows[y] - '0'];
    }
    layer::ChangedBands(flags.data(), row.withSpans ? rowSpans.data() : nullptr, kWidth, height, bands);
    std::vector<std::vector<int>> got;
    for (const layer::ChangedBand& b : bands) got.push_back({b.left, b.top, b.right, b.bottom});
    EXPECT_EQ(got, row.bands) << '"' << row.rows << '"' << (row.withSpans ? " with spans" : " whole rows");
  }
}

// ------------------------------------------------------------ the corners

// A chain at a width whose rows end 22 pixels past the hash's last whole
// step of 32, under one tier of the vectorised loops.
class PresentCorners : public ::testing::TestWithParam<layer::SimdTier> {
 protected:
  static constexpr int kW = 1366, kH = 48;
  void SetUp() override {
    MakeChain(s, kW, kH);
    Draw(s.back, [](HDC hdc) {
      Fill(hdc, 0, 0, kW, kH, kBase);
      Fill(hdc, 300, 10, 700, 30, kBlue);
    });
    Present();
  }
  HRESULT Present() {
    RECT all = {0, 0, kW, kH};
    return s.primary->BltFast(0, 0, s.back, &all, DDBLTFAST_NOCOLORKEY);
  }
  const layer::Image565& Back() const { return layer::SurfaceImage(*s.back); }
  void SetPixel565(int x, int y, uint16_t pixel) {
    Draw(s.back, [&](HDC hdc) { Fill(hdc, x, y, x + 1, y + 1, layer::FromRgb565(pixel)); });
  }
  // The rows of the screen that are not the frame composed (with the
  // overlay over it where one is given).
  int RowsNotAsComposed(layer::Overlay overlay = nullptr) const {
    layer::Image565 want = Back();
    if (overlay != nullptr) overlay(want);
    const layer::Image565& screen = headless::Screen();
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      wrong += !std::equal(want.Row(y), want.Row(y) + kW, screen.Row(y));
    return wrong;
  }
  // A blue field of 10, so that a pixel one above or below is another colour.
  static constexpr COLORREF kBase = RGB(200, 120, 80);
  TierInForce tier{GetParam()};
  FlipChain s;
};

TEST_P(PresentCorners, ARowChangedInOnePixelAtEitherEndIsSent) {
  ASSERT_EQ(RowsNotAsComposed(), 0);
  // Every row, so that each is met both by the hash and by the full
  // comparison that a sixteenth of the rows get each present.
  for (int y = 0; y < kH; ++y)
    for (int x : {0, kW - 1}) {
      const uint16_t was = Back().Row(y)[x];
      SetPixel565(x, y, static_cast<uint16_t>(was ^ 0x0821));
      ASSERT_EQ(Present(), DD_OK);
      EXPECT_EQ(headless::RowsSentLast(), 1) << "pixel " << x << " of row " << y;
      ASSERT_EQ(RowsNotAsComposed(), 0) << "pixel " << x << " of row " << y;
      SetPixel565(x, y, was);
      ASSERT_EQ(Present(), DD_OK);
      ASSERT_EQ(RowsNotAsComposed(), 0) << "pixel " << x << " of row " << y << " put back";
    }
}

// Four pixels a hash step apart changed by +1, -1, -1, +1 leave each
// lane's sum and its sum of sums as they were: every row of the frame
// changed so hashes as before, and the full comparison of a sixteenth of
// the rows each present must have put all of them right by the sixteenth.
TEST_P(PresentCorners, RowsThatHashAlikeArePutRightWithinSixteenPresents) {
  constexpr int kAuditStride = 16;
  const int x = 517;
  for (int y = 0; y < kH; ++y) {
    const uint64_t before = layer::RowHash(Back().Row(y), kW);
    const int deltas[4] = {+1, -1, -1, +1};
    for (int k = 0; k < 4; ++k) {
      const int at = x + 32 * k;
      SetPixel565(at, y, static_cast<uint16_t>(Back().Row(y)[at] + deltas[k]));
    }
    ASSERT_EQ(layer::RowHash(Back().Row(y), kW), before) << "row " << y << " does not collide";
  }
  ASSERT_EQ(RowsNotAsComposed(), kH);
  int presents = 0, wrong = kH;
  while (wrong > 0 && presents < 2 * kAuditStride) {
    ASSERT_EQ(Present(), DD_OK);
    ++presents;
    const int now = RowsNotAsComposed();
    EXPECT_LE(now, wrong) << "a row put right went wrong again";
    wrong = now;
    if (presents == 1) {
      EXPECT_GT(wrong, 0) << "the collision does not hide the rows from the hash";
    }
  }
  EXPECT_EQ(wrong, 0) << "rows still wrong after " << presents << " presents";
  EXPECT_LE(presents, kAuditStride);
}

void TestOverlay(layer::Image565& image) { layer::Box(image, 40, 5, 400, 35, 0x07E0); }

TEST_P(PresentCorners, ABlitWithoutTheClipperCoversTheOverlayAndOneWithItLeavesIt) {
  // The clipper keeps blits off the overlay only for the main window.
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "corners";
  RegisterClassExA(&wc);
  HWND window = CreateWindowExA(0, "corners", "", WS_POPUP, 0, 0, kW, kH, NULL, NULL, NULL, NULL);
  ASSERT_EQ(window, layer::MainWindow());
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  ASSERT_EQ(s.directDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
  RECT all = {0, 0, kW, kH};
  auto blt = [&] { ASSERT_EQ(s.primary->Blt(&all, s.back, &all, 0, nullptr), DD_OK); };
  auto clipped = [&](bool on) { ASSERT_EQ(s.primary->SetClipper(on ? clipper : nullptr), DD_OK); };

  layer::SetOverlay(TestOverlay);
  clipped(true);
  blt();
  EXPECT_EQ(RowsNotAsComposed(TestOverlay), 0) << "the overlay over the frame";
  SetPixel565(kW - 1, 6, 0xFFFF);  // a change under the overlay's rows
  blt();
  EXPECT_EQ(RowsNotAsComposed(TestOverlay), 0) << "a changed row under the overlay";
  // The same frame again without the clipper: no row of the frame changed,
  // but the overlay is covered.
  clipped(false);
  ASSERT_EQ(Present(), DD_OK);
  EXPECT_EQ(RowsNotAsComposed(), 0) << "a blit without the clipper covers the overlay";
  clipped(true);
  blt();
  EXPECT_EQ(RowsNotAsComposed(TestOverlay), 0) << "the overlay shown again";
  // The overlay gone (the box closed): the frame alone, every row of it.
  layer::SetOverlay(nullptr);
  blt();
  EXPECT_EQ(RowsNotAsComposed(), 0) << "the overlay taken away";
  clipped(false);
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Tiers, PresentCorners, ::testing::ValuesIn(MachineTiers()),
                         [](const ::testing::TestParamInfo<layer::SimdTier>& info) {
                           return TierName(info.param);
                         });

}  // namespace
