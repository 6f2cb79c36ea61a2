// Frames composed on the headless backend, probed at pixels whose colour the
// game fixes, in every state and at several screen sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/cannon.h"
#include "game_fixture.h"

namespace {

COLORREF Shown(COLORREF colour) { return layer::FromRgb565(layer::ToRgb565(colour)); }

const COLORREF kSky = Shown(RGB(0, 190, 255));
const COLORREF kHills = Shown(RGB(0, 100, 30));
const COLORREF kPanel = Shown(RGB(234, 216, 186));
const COLORREF kGrey = Shown(RGB(200, 200, 200));
const COLORREF kGreen = Shown(RGB(0, 200, 0));
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

struct Size {
  int width, height;
};

class FrameTest : public ::testing::TestWithParam<Size> {
 protected:
  int W = 0, H = 0;
  HWND hwnd = nullptr;

  void SetUp() override {
    W = GetParam().width;
    H = GetParam().height;
    ResetGame(W, H);
    hwnd = StartGameWindow();
    ASSERT_NE(hwnd, nullptr);
    // Keep the witch, the ball and the pointer away from the probes.
    Witch = {W / 2, H / 2 - 40};
    projectile = {W / 2, H + 100, 0, 5};
    headless::SetPointer(W / 2, 150);
  }

  // A failed probe leaves the last frame in the artifacts folder.
  void TearDown() override {
    if (!HasFailure()) return;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string file = name;
    for (char& ch : file)
      if (ch == '/') ch = '_';
    DumpScreen(std::string(VARDHOLM_BINARY_DIR) + "/frame-" + file + ".ppm");
  }

  void Frame(uint8_t state) {
    GameState = state;
    TickFrame(hwnd);
  }

  COLORREF At(int x, int y) const {
    const layer::Image565& screen = headless::Screen();
    return layer::FromRgb565(screen.Row(y)[x]);
  }

  // How many pixels of the colour lie in the rectangle (right and bottom
  // exclusive).
  int Count(COLORREF colour, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(x, y) == colour;
    return n;
  }
};

TEST_P(FrameTest, SkyBorderAndHillsInEveryState) {
  for (uint8_t state = Intro; state <= Player2Won; ++state) {
    Frame(state);
    SCOPED_TRACE(testing::Message() << "state " << int(state));
    EXPECT_EQ(At(20, 20), kSky);
    for (POINT p : {POINT{0, 20}, POINT{W - 1, 20}, POINT{20, 0}, POINT{20, H - 1}})
      EXPECT_EQ(At(p.x, p.y), kBlack) << p.x << ", " << p.y;
    // The outline rises from (0, H - 200) to (W / 4, H - 300).
    EXPECT_EQ(At(20, H - 190), kHills);
    EXPECT_EQ(At(20, H - 235), kSky);
    EXPECT_EQ(At(200, H - 10), kHills);
    if (state != Intro && state < Player1Won) {  // no panel over the peak
      EXPECT_EQ(At(3 * (W / 4), H - 345), kHills);
      EXPECT_EQ(At(3 * (W / 4), H - 360), kSky);
    }
  }
}

TEST_P(FrameTest, PanelAndReadyButtonFilledOnlyInIntroAndVictories) {
  for (uint8_t state = Intro; state <= Player2Won; ++state) {
    Frame(state);
    const bool filled = state == Intro || state >= Player1Won;
    SCOPED_TRACE(testing::Message() << "state " << int(state));
    EXPECT_EQ(At(45, H - 260), filled ? kPanel : kSky);  // inside the panel
    EXPECT_EQ(At(W - 41, H - 260), filled ? kBlack : kSky);  // its right outline
    EXPECT_EQ(At(90, H - 9), filled ? kPanel : kHills);  // inside the button
    EXPECT_EQ(At(5, H - 20), kBlack);
    EXPECT_EQ(At(104, H - 20), kBlack);
    EXPECT_EQ(At(50, H - 30), kBlack);
    EXPECT_EQ(At(50, H - 6), kBlack);
  }
}

TEST_P(FrameTest, ButtonLabelTurnsGreenOnlyStrictlyInside) {
  struct Case {
    int x, y;
    bool hover;
  } cases[] = {{5, -17, false}, {105, -17, false}, {6, -17, true}, {104, -17, true},
               {50, -30, false}, {50, -5, false}, {50, -29, true}, {50, -6, true}};
  for (const Case& c : cases) {
    headless::SetPointer(c.x, H + c.y);
    Frame(Intro);
    const int green = Count(kGreen, 10, H - 25, 70, H - 10);
    const int grey = Count(kGrey, 10, H - 25, 70, H - 10);
    EXPECT_EQ(green > 0, c.hover) << c.x << ", " << c.y;
    EXPECT_EQ(grey > 0, !c.hover) << c.x << ", " << c.y;
  }
}

TEST_P(FrameTest, PaletteOutlineAndHighlight) {
  for (uint8_t state = Player1Builds; state <= Player2Won; ++state) {
    Frame(state);
    SCOPED_TRACE(testing::Message() << "state " << int(state));
    // The part icons cover most of the outline; the eraser's slot shows it.
    EXPECT_EQ(At(50, 60), kBlack);
    EXPECT_EQ(At(60, 50), kBlack);
    EXPECT_EQ(At(60, 81), kBlack);
    EXPECT_EQ(At(60, 60), state >= Player1Won ? kPanel : kSky);  // the eraser slot
    const int x1 = 50 + 128, x2 = W - 306 + 128, y = H - 306 + 128;
    EXPECT_EQ(At(x1, y) == kWhite, state == Player1Builds);
    EXPECT_EQ(At(x2, y) == kWhite, state == Player2Builds);
    if (state == Player1Builds) {
      EXPECT_EQ(At(50, H - 306), kBlack);
      EXPECT_EQ(At(305, H - 306), kBlack);
      EXPECT_EQ(At(50, H - 51), kBlack);
    }
  }
  Frame(Intro);
  EXPECT_EQ(At(60, 60), kPanel);  // no palette in the introduction
}

TEST_P(FrameTest, PartsCounterColourFollowsTheBudget) {
  struct Case {
    int used;
    COLORREF colour;
  } cases[] = {{0, RGB(0, 255, 0)},
               {1, RGB(13, 242, 0)},
               {10, RGB(128, 127, 0)},
               {19, RGB(243, 12, 0)},
               {20, RGB(255, 0, 0)}};
  for (const Case& c : cases) {
    partsUsed = c.used;
    Frame(Player2Builds);
    EXPECT_GT(Count(Shown(c.colour), W / 2 - 60, H / 2 - 6, W / 2 + 60, H / 2 + 6), 200)
        << c.used;
  }
  Frame(Player1Shoots);
  EXPECT_EQ(Count(Shown(RGB(255, 0, 0)), W / 2 - 60, H / 2 - 6, W / 2 + 60, H / 2 + 6), 0);
}

// The message font is asked for W / 80 pixels high; like Windows, the layer
// realises it at the nearest whole em, so its cell is the one the Windows
// build shows: 7 rows at 640, 12 at 1024, 23 at 1920.
TEST_P(FrameTest, MessageFontFollowsTheScreenWidth) {
  const int cell = W == 640 ? 7 : W == 1024 ? 12 : 23;
  Frame(Player1Won);  // one line, centred at the top, on a grey box
  // The text's box covers the middle of the top rows for one cell's height.
  int rows = 0;
  while (rows < 60 && Count(kPanel, W / 2 - 40, rows, W / 2 + 40, rows + 1) == 0) ++rows;
  EXPECT_EQ(rows, cell);
  EXPECT_GT(Count(kGrey, W / 2 - 40, 0, W / 2 + 40, rows), 0);
}

TEST_P(FrameTest, CastleCellsAndCannonsStandWhereTheyAreDrawn) {
  castle2.cells[63] = Wall;  // column 7, row 7; the wall fills its square
  castle1.cells[0] = Wall;
  Frame(Player1Shoots);
  const layer::IconImage* wall = layer::IconFromHandle(partIcons[Wall]);
  ASSERT_NE(wall, nullptr);
  const int left = W - 306 + 224, top = H - 306 + 224;
  int same = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      same += At(left + x, top + y) == Shown(wall->xorColour[y * 32 + x]);
  EXPECT_EQ(same, 32 * 32);
  EXPECT_EQ(At(50, H - 306), Shown(wall->xorColour[0]));
  // The cannons' blocks, below the muzzles' row.
  const COLORREF block = Shown(RGB(30, 30, 30));
  EXPECT_EQ(At(50 + 288 - 9, H - 50 + 9), block);
  EXPECT_EQ(At(W - 306 - 32 + 9, H - 50 + 9), block);
  Frame(Intro);
  EXPECT_EQ(At(50 + 288 - 9, H - 50 + 9), kHills);
}

TEST_P(FrameTest, TheBallIsDrawnAfterItsStep) {
  projectile = {W / 2, 150, 0, 0};
  Frame(Player1Builds);
  // It moved by 9 and shows a black rim and a light centre.
  EXPECT_EQ(projectile.y, 159);
  EXPECT_GT(Count(kBlack, W / 2 - 5, 154, W / 2 + 5, 164), 0);
  EXPECT_GT(Count(Shown(RGB(160, 160, 160)), W / 2 - 1, 158, W / 2 + 1, 160), 0);
  EXPECT_EQ(Count(kSky, W / 2 - 3, 156, W / 2 + 3, 162), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameTest,
                         ::testing::Values(Size{640, 480}, Size{1024, 768}, Size{1920, 1080}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// 3840 x 2160 too, once: the frame fills the screen to its corners.
TEST(FrameAt4K, CoversTheWholeScreen) {
  ResetGame(3840, 2160);
  HWND hwnd = StartGameWindow();
  GameState = Player1Builds;
  TickFrame(hwnd);
  const layer::Image565& screen = headless::Screen();
  EXPECT_EQ(screen.width, 3840);
  EXPECT_EQ(layer::FromRgb565(screen.Row(20)[3000]), kSky);
  EXPECT_EQ(layer::FromRgb565(screen.Row(2150)[3000]), kHills);
}

}  // namespace
