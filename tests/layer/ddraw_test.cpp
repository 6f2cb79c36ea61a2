// Our DirectDraw subset on the headless backend: the call sequence the game
// makes at start-up and on every tick, where it fails, the device contexts it
// hands out, and what a blit puts on the screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "flip_chain.h"
#include "game_setup.h"
#include "pixels.h"

namespace {

// Runs the layer's DirectDraw calls against an in-memory screen and checks both return codes and
// pixels. A test installs a headless backend of some size, lets a FlipChain make the start-up
// calls, and looks at the step and result it recorded. Drawing goes through a surface's device
// context, which must be given back before a blit can carry the back buffer to the primary. What
// arrived is read from the headless screen, and the present counter tells a shown frame from a
// refused one. Faults are set on the backend after Install and before the calls they should hit.
constexpr int W = 1024;
constexpr int H = 768;
// The cast is needed because the literal is above 0x7FFFFFFF, so it is unsigned while HRESULT is
// signed.
constexpr HRESULT kDcAlreadyCreated = static_cast<HRESULT>(0x8876026Cu);

class DirectDrawTest : public ::testing::Test {
 protected:
  // The backend has to be installed before the chain runs, since the chain's calls are answered by
  // it. A failed assertion here keeps the test body from running on half-made surfaces.
  void SetUp() override {
    headless::Install(W, H);
    chain.Run();
    ASSERT_EQ(chain.failedAt, FlipChain::Done);
  }

  // Hands back the blit's result unchecked, so that tests can also expect a refusal. The back
  // buffer's context must have been released first.
  HRESULT Present() {
    RECT rect = {0, 0, W, H};
    return chain.primary->BltFast(0, 0, chain.back, &rect, DDBLTFAST_NOCOLORKEY);
  }

  // Fills a rectangle of the back buffer through its device context.
  void FillBack(RECT rect, COLORREF colour) {
    // An ASSERT here returns only from this helper, and the calling test goes on. FillRect leaves
    // out the right and bottom edges, so {0, 0, 1, 1} paints exactly one pixel. The brush is never
    // selected into the context and can be deleted while that is still held.
    HDC hdc = nullptr;
    ASSERT_EQ(chain.back->GetDC(&hdc), DD_OK);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
    ASSERT_EQ(chain.back->ReleaseDC(hdc), DD_OK);
  }

  FlipChain chain;
};

TEST(DirectDrawSequence, TheGamesCallsSucceedAtTheScreensSize) {
  // Only the first element names its type; the list's element type is deduced from it, and the
  // other two are converted to that pair.
  for (auto size : {std::pair<int, int>{1024, 768}, {640, 480}, {1920, 1080}}) {
    headless::Install(size.first, size.second);
    FlipChain chain;
    chain.Run(SomeWindow(), size.first, size.second);
    EXPECT_EQ(chain.failedAt, FlipChain::Done) << size.first << "x" << size.second;
    EXPECT_EQ(chain.result, DD_OK);
    // A blit of the whole back buffer fills the whole screen.
    RECT rect = {0, 0, size.first, size.second};
    ASSERT_EQ(chain.primary->BltFast(0, 0, chain.back, &rect, DDBLTFAST_NOCOLORKEY), DD_OK);
    EXPECT_EQ(headless::Screen().width, size.first);
    EXPECT_EQ(headless::Screen().height, size.second);
  }
}

TEST(DirectDrawSequence, FailsAtTheStepThatCannotBeDone) {
  struct Case {
    const char* name;
    std::function<void(FlipChain&)> run;
    FlipChain::Step failedAt;
    HRESULT result;  // DD_OK: any failure
  };
  // The rows capture this pointer by reference, so it may be null while the table is built. The
  // loop points it at the installed backend's faults before a row runs.
  layer::Faults* faults = nullptr;
  const Case cases[] = {
      {"no DirectDraw", [&](FlipChain& c) { (*faults)[layer::Call::DirectDrawCreate] = true; c.Run(); },
       FlipChain::Create, DDERR_GENERIC},
      {"cooperative level refused", [&](FlipChain& c) { (*faults)[layer::Call::SetCooperativeLevel] = true; c.Run(); },
       FlipChain::Cooperate, DD_OK},
      {"no window", [](FlipChain& c) { c.Run(nullptr); }, FlipChain::Cooperate, DD_OK},
      {"mode refused", [&](FlipChain& c) { (*faults)[layer::Call::SetDisplayMode] = true; c.Run(); }, FlipChain::Mode,
       DD_OK},
      {"32 bits per pixel", [](FlipChain& c) { c.Run(SomeWindow(), W, H, 32); }, FlipChain::Mode,
       DDERR_INVALIDMODE},
      {"8 bits per pixel", [](FlipChain& c) { c.Run(SomeWindow(), W, H, 8); }, FlipChain::Mode,
       DDERR_INVALIDMODE},
      {"another width", [](FlipChain& c) { c.Run(SomeWindow(), 800, H); }, FlipChain::Mode,
       DDERR_INVALIDMODE},
      {"one row short", [](FlipChain& c) { c.Run(SomeWindow(), W, H - 1); }, FlipChain::Mode,
       DDERR_INVALIDMODE},
      {"surface refused", [&](FlipChain& c) { (*faults)[layer::Call::CreateSurface] = true; c.Run(); },
       FlipChain::Surface, DD_OK},
      {"no back buffer", [&](FlipChain& c) { (*faults)[layer::Call::GetAttachedSurface] = true; c.Run(); },
       FlipChain::Attached, DD_OK},
      {"primary context refused", [&](FlipChain& c) { (*faults)[layer::Call::PrimaryGetDC] = true; c.Run(); },
       FlipChain::PrimaryDC, DD_OK},
      {"back context refused", [&](FlipChain& c) { (*faults)[layer::Call::BackGetDC] = true; c.Run(); },
       FlipChain::BackDC, DD_OK},
  };
  for (const Case& test : cases) {
    // Each row needs a backend without the faults of the row before: a cooperative-level fault
    // left on would stop "32 bits per pixel" at Cooperate instead of Mode.
    headless::Install(W, H);
    faults = &headless::Faults();
    FlipChain chain;
    test.run(chain);
    EXPECT_EQ(chain.failedAt, test.failedAt) << test.name;
    // Checked for every row, because DD_OK in the table means that any failure will do, not that
    // success is expected.
    EXPECT_NE(chain.result, DD_OK) << test.name;
    if (test.result != DD_OK) {
      EXPECT_EQ(chain.result, test.result) << test.name;
    }
  }
}

TEST(DirectDrawSequence, CreateSurfaceMakesOnlyTheGamesFlipChain) {
  struct Case {
    const char* name;
    std::function<void(DDSURFACEDESC&)> change;
  };
  const Case cases[] = {
      {"wrong size field", [](DDSURFACEDESC& d) { d.dwSize = 0; }},
      {"no back buffer count", [](DDSURFACEDESC& d) { d.dwFlags = DDSD_CAPS; }},
      {"two back buffers", [](DDSURFACEDESC& d) { d.dwBackBufferCount = 2; }},
      {"not primary", [](DDSURFACEDESC& d) { d.ddsCaps.dwCaps = DDSCAPS_FLIP | DDSCAPS_COMPLEX; }},
      {"not a flip chain", [](DDSURFACEDESC& d) { d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE; }},
  };
  for (const Case& test : cases) {
    headless::Install(W, H);
    // A fresh description for each row, so that exactly one thing is wrong with it when the chain
    // reaches CreateSurface.
    DDSURFACEDESC desc = ChainDescription();
    test.change(desc);
    FlipChain chain;
    chain.Run(SomeWindow(), W, H, 16, desc);
    EXPECT_EQ(chain.failedAt, FlipChain::Surface) << test.name;
    EXPECT_EQ(chain.primary, nullptr) << test.name;
  }

  // A flip chain needs exclusive full-screen access first.
  headless::Install(W, H);
  LPDIRECTDRAW directDraw = nullptr;
  // Done by hand rather than through FlipChain, because SetCooperativeLevel has to be left out
  // between creating the object and asking for the surface.
  ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
  DDSURFACEDESC desc = ChainDescription();
  LPDIRECTDRAWSURFACE primary = nullptr;
  EXPECT_NE(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
  EXPECT_EQ(primary, nullptr);
}

TEST_F(DirectDrawTest, EveryContextStartsInTheDefaultState) {
  // The first holder changes everything it can.
  HDC hdc = nullptr;
  ASSERT_EQ(chain.back->GetDC(&hdc), DD_OK);
  HPEN pen = CreatePen(PS_NULL, 1, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  // The old pen and brush that SelectObject returns are not selected back, so the context is
  // released with these two still in it. That is the state the next holder must not see.
  SelectObject(hdc, pen);
  SelectObject(hdc, brush);
  SetTextColor(hdc, RGB(1, 2, 3));
  SetBkColor(hdc, RGB(4, 5, 6));
  SetBkMode(hdc, TRANSPARENT);
  ASSERT_EQ(chain.back->ReleaseDC(hdc), DD_OK);
  // Deleted only after the release, since a GDI object must not be deleted while a context has it
  // selected.
  DeleteObject(pen);
  DeleteObject(brush);

  // The next one gets the default pen and brush, colours and mode.
  ASSERT_EQ(chain.back->GetDC(&hdc), DD_OK);
  // These setters return the value they replace, so each line reads the state the context came
  // with. A leak from the first holder would show here as RGB(1, 2, 3).
  EXPECT_EQ(SetTextColor(hdc, RGB(0, 0, 0)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(hdc, RGB(255, 255, 255)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(hdc, OPAQUE), OPAQUE);
  // Rectangle leaves out its right and bottom edges: 10 to 20 covers pixels 10 to 19, which puts
  // the far corner of the outline at (19, 19).
  Rectangle(hdc, 10, 10, 20, 20);
  ASSERT_EQ(chain.back->ReleaseDC(hdc), DD_OK);
  ASSERT_EQ(Present(), DD_OK);
  EXPECT_EQ(ScreenPixel(10, 10), RGB(0, 0, 0));  // one-pixel black outline
  EXPECT_EQ(ScreenPixel(19, 19), RGB(0, 0, 0));
  EXPECT_EQ(ScreenPixel(11, 11), RGB(255, 255, 255));  // white brush inside
  EXPECT_EQ(ScreenPixel(15, 15), RGB(255, 255, 255));

  // The primary surface's context too.
  ASSERT_EQ(chain.primary->GetDC(&hdc), DD_OK);
  EXPECT_EQ(SetTextColor(hdc, RGB(9, 9, 9)), RGB(0, 0, 0));
  ASSERT_EQ(chain.primary->ReleaseDC(hdc), DD_OK);
}

TEST_F(DirectDrawTest, AHeldContextLocksItsSurface) {
  HDC hdc = nullptr;
  ASSERT_EQ(chain.back->GetDC(&hdc), DD_OK);
  HDC second = nullptr;
  // The refusal must leave the first context valid; it is released successfully below.
  EXPECT_EQ(chain.back->GetDC(&second), kDcAlreadyCreated);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(Present(), DD_OK);  // the blit may not read a surface being drawn on
  EXPECT_NE(chain.primary->ReleaseDC(hdc), DD_OK);  // not the primary's context
  EXPECT_EQ(chain.back->ReleaseDC(hdc), DD_OK);
  EXPECT_NE(chain.back->ReleaseDC(hdc), DD_OK);  // already given back
  // The failed releases above must not have left the surface locked.
  EXPECT_EQ(Present(), DD_OK);
}

TEST_F(DirectDrawTest, BltFastPutsTheWholeBackBufferOnTheScreen) {
  FillBack({0, 0, W, H}, RGB(0, 100, 30));
  // Three single pixels, two of them at opposite corners, so that a blit that is shifted or a row
  // or column short misses at least one.
  FillBack({0, 0, 1, 1}, RGB(255, 0, 0));
  FillBack({W - 1, H - 1, W, H}, RGB(0, 0, 255));
  FillBack({300, 200, 301, 201}, RGB(255, 255, 0));
  const int before = headless::PresentCount();
  ASSERT_EQ(Present(), DD_OK);
  EXPECT_EQ(headless::PresentCount(), before + 1);

  const layer::Image565& screen = headless::Screen();
  ASSERT_EQ(screen.width, W);
  ASSERT_EQ(screen.height, H);
  EXPECT_EQ(ScreenPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(W - 1, H - 1), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixel(300, 200), RGB(255, 255, 0));
  // Green 100 keeps its top six bits, 25, and blue 30 its top five, 3. Widened to eight bits again
  // they read 101 and 24.
  EXPECT_EQ(ScreenPixel(1, 0), RGB(0, 101, 24));  // as a 16-bit display shows it
  int others = 0;
  // Compared in 16-bit form, so rounding plays no part. Each differing pixel adds one, and only
  // the three painted singly may differ.
  for (uint16_t p : screen.Pixels()) others += p != layer::ToRgb565(RGB(0, 100, 30));
  EXPECT_EQ(others, 3);
}

TEST_F(DirectDrawTest, BltFastCopiesOnlyTheRectangleClippedToTheSurfaces) {
  // The screen gets white with a red patch, then the back buffer turns black with a blue patch and
  // is not presented. From here on, white and red mean an untouched screen, black and blue a
  // copied pixel.
  FillBack({0, 0, W, H}, RGB(255, 255, 255));
  FillBack({100, 100, 200, 150}, RGB(255, 0, 0));
  ASSERT_EQ(Present(), DD_OK);
  FillBack({0, 0, W, H}, RGB(0, 0, 0));
  FillBack({100, 100, 200, 150}, RGB(0, 0, 255));

  // A part of the back buffer, placed elsewhere.
  RECT part = {100, 100, 110, 110};
  // The source is 10 by 10, so the copy covers x 500 to 509 and y 400 to 409. Pixels at 510 and
  // 410 are the first outside it.
  ASSERT_EQ(chain.primary->BltFast(500, 400, chain.back, &part, DDBLTFAST_NOCOLORKEY), DD_OK);
  EXPECT_EQ(ScreenPixel(500, 400), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixel(509, 409), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixel(510, 409), RGB(255, 255, 255));
  EXPECT_EQ(ScreenPixel(509, 410), RGB(255, 255, 255));
  EXPECT_EQ(ScreenPixel(100, 100), RGB(255, 0, 0));  // the rest of the screen stays

  // A rectangle larger than the surfaces is cut to them, near the far corner too.
  RECT larger = {0, 0, W + 50, H + 50};
  // Of the 1074 by 818 rectangle only 20 by 20 pixels fit, from (1004, 748) to (1023, 767).
  ASSERT_EQ(chain.primary->BltFast(W - 20, H - 20, chain.back, &larger, 0), DD_OK);
  EXPECT_EQ(ScreenPixel(W - 1, H - 1), RGB(0, 0, 0));
  EXPECT_EQ(ScreenPixel(W - 21, H - 21), RGB(255, 255, 255));
  // Row 758 is one the blit writes. In a buffer stored row after row, pixels running on past
  // column 1023 would land at the start of the next row, which is where this looks.
  EXPECT_EQ(ScreenPixel(5, H - 10), RGB(255, 255, 255));  // nothing spills past the right edge
  ASSERT_EQ(chain.primary->BltFast(0, 0, chain.back, &larger, 0), DD_OK);
  EXPECT_EQ(ScreenPixel(150, 120), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixel(W - 1, H - 1), RGB(0, 0, 0));
}

TEST_F(DirectDrawTest, WithAClipperBltFastRefusesAndBltCopies) {
  constexpr HRESULT kBltFastCantClip = static_cast<HRESULT>(0x8876023Eu);
  constexpr HRESULT kUnsupported = static_cast<HRESULT>(0x80004001u);
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  ASSERT_EQ(chain.directDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, SomeWindow()), DD_OK);
  // The clipper belongs to the destination surface, and its mere presence decides: the refused
  // blit below lies wholly inside the screen.
  ASSERT_EQ(chain.primary->SetClipper(clipper), DD_OK);
  FillBack({0, 0, W, H}, RGB(255, 255, 255));
  FillBack({100, 100, 200, 150}, RGB(255, 0, 0));
  const int before = headless::PresentCount();
  EXPECT_EQ(Present(), kBltFastCantClip);
  EXPECT_EQ(headless::PresentCount(), before) << "a refused blit shows nothing";

  RECT all = {0, 0, W, H};
  // Blt takes a destination rectangle where BltFast takes a corner point, so source and
  // destination sizes can differ here.
  ASSERT_EQ(chain.primary->Blt(&all, chain.back, &all, 0, nullptr), DD_OK);
  EXPECT_EQ(ScreenPixel(100, 100), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(W - 1, H - 1), RGB(255, 255, 255));
  // A part of the back buffer, to the destination rectangle's corner.
  FillBack({100, 100, 200, 150}, RGB(0, 0, 255));
  RECT part = {100, 100, 110, 110}, there = {500, 400, 510, 410};
  ASSERT_EQ(chain.primary->Blt(&there, chain.back, &part, 0, nullptr), DD_OK);
  EXPECT_EQ(ScreenPixel(500, 400), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixel(509, 409), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixel(510, 409), RGB(255, 255, 255));
  EXPECT_EQ(ScreenPixel(100, 100), RGB(255, 0, 0)) << "the rest of the screen stays";
  // 20 by 20 pixels from a source of 10 by 10. Scaling is refused rather than cut to the source's
  // size.
  RECT stretched = {500, 400, 520, 420};
  EXPECT_EQ(chain.primary->Blt(&stretched, chain.back, &part, 0, nullptr), kUnsupported);

  // Without the clipper BltFast works again.
  ASSERT_EQ(chain.primary->SetClipper(nullptr), DD_OK);
  EXPECT_EQ(Present(), DD_OK);
  // The patch turned blue in the back buffer earlier, but the screen kept its red until this full
  // present.
  EXPECT_EQ(ScreenPixel(100, 100), RGB(0, 0, 255));
}

TEST_F(DirectDrawTest, DrawingOnThePrimaryShowsWhenItsContextIsGivenBack) {
  HDC hdc = nullptr;
  ASSERT_EQ(chain.primary->GetDC(&hdc), DD_OK);
  RECT rect = {0, 0, 8, 8};
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(hdc, &rect, brush);
  DeleteObject(brush);
  // Read after the drawing and before the release, so the one present counted below can only come
  // from ReleaseDC.
  const int before = headless::PresentCount();
  ASSERT_EQ(chain.primary->ReleaseDC(hdc), DD_OK);
  EXPECT_EQ(headless::PresentCount(), before + 1);
  EXPECT_EQ(ScreenPixel(7, 7), RGB(0, 0, 255));
}

TEST_F(DirectDrawTest, AWholeFrameRestoresWhatWasChangedOnThePrimaryOtherwise) {
  // The same frame presented again after the primary was changed behind the
  // present's back: every changed row must be put right, not only some.
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the changes capture nothing and get the chain as
    // their argument.
    void (*change)(FlipChain& chain);
  };
  const Case cases[] = {
      {"drawn on through its context",
       [](FlipChain& chain) {
         HDC hdc = nullptr;
         ASSERT_EQ(chain.primary->GetDC(&hdc), DD_OK);
         RECT rect = {0, 0, W, 40};
         HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
         FillRect(hdc, &rect, brush);
         DeleteObject(brush);
         ASSERT_EQ(chain.primary->ReleaseDC(hdc), DD_OK);
       }},
      {"a part blitted onto it from itself",
       [](FlipChain& chain) {
         // Source and destination are the same surface here. The bottom 40 rows land on rows 0 to
         // 39, the same rows the other case paints.
         RECT corner = {0, H - 40, W, H};  // the red rows, over the top
         ASSERT_EQ(chain.primary->BltFast(0, 0, chain.primary, &corner, 0), DD_OK);
       }},
  };
  for (const Case& k : cases) {
    FillBack({0, 0, W, H}, RGB(255, 255, 255));
    FillBack({0, H - 40, W, H}, RGB(255, 0, 0));
    ASSERT_EQ(Present(), DD_OK);
    ASSERT_EQ(Present(), DD_OK);  // the rows as shown are known now
    k.change(chain);
    // Makes sure the change reached the screen. Without this the row checks below would pass even
    // if nothing had needed restoring.
    ASSERT_NE(ScreenPixel(5, 20), RGB(255, 255, 255)) << k.name;
    ASSERT_EQ(Present(), DD_OK);
    for (int y = 0; y < 40; ++y) EXPECT_EQ(ScreenPixel(5, y), RGB(255, 255, 255)) << k.name << ", row " << y;
  }
}

TEST_F(DirectDrawTest, BusyThenLostUntilRestored) {
  FillBack({0, 0, W, H}, RGB(255, 0, 0));
  // These count down: the next two blits answer busy, and the one after them loses the surface.
  headless::Faults().bltStillDrawing = 2;
  headless::Faults().bltSurfaceLost = 1;
  const int before = headless::PresentCount();

  EXPECT_EQ(Present(), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(Present(), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(Present(), DDERR_SURFACELOST);
  // Lost stays lost, for blits and contexts, until the chain is restored.
  EXPECT_EQ(Present(), DDERR_SURFACELOST);
  HDC hdc = nullptr;
  EXPECT_EQ(chain.back->GetDC(&hdc), DDERR_SURFACELOST);
  EXPECT_EQ(headless::PresentCount(), before);

  // Restoring the primary brings back the whole chain; the back buffer's context is available
  // again without a call of its own.
  EXPECT_EQ(chain.primary->Restore(), DD_OK);
  ASSERT_EQ(chain.back->GetDC(&hdc), DD_OK);
  ASSERT_EQ(chain.back->ReleaseDC(hdc), DD_OK);
  EXPECT_EQ(Present(), DD_OK);
  EXPECT_EQ(headless::PresentCount(), before + 1);
  // The red was drawn before the failures and not again, so the back buffer's contents have to
  // survive the loss and the restore.
  EXPECT_EQ(ScreenPixel(W / 2, H / 2), RGB(255, 0, 0));
}

// The game's own present goes through the same answers: it blits again while
// the blitter is busy, restores a lost surface and drops that frame.
TEST(DirectDrawPresent, TheGameRetriesABusyBlitAndDropsALostFrame) {
  ResetGame(W, H);
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  // Set after the window has started, so that no start-up blit can use them up.
  headless::Faults().bltStillDrawing = 5;
  headless::Faults().bltSurfaceLost = 1;
  const int before = headless::PresentCount();

  // One call has to get through five busy answers and the lost surface; both counters at zero show
  // that it did.
  PresentFrame(hwnd, AcquireFrameDC());
  EXPECT_EQ(headless::Faults().bltStillDrawing, 0);
  EXPECT_EQ(headless::Faults().bltSurfaceLost, 0);
  EXPECT_EQ(headless::PresentCount(), before);  // the frame was dropped

  HDC hdc = AcquireFrameDC();  // restored: the next tick draws and shows
  EXPECT_NE(hdc, nullptr);
  PresentFrame(hwnd, hdc);
  EXPECT_EQ(headless::PresentCount(), before + 1);
}

TEST(DirectDrawPresent, AFreshDirectDrawTakesTheNewScreenSize) {
  headless::Install(640, 480);
  FlipChain first;
  first.Run(SomeWindow(), 640, 480);
  ASSERT_EQ(first.failedAt, FlipChain::Done);
  HDC held = nullptr;
  // The old chain stays alive with a locked back buffer while the backend is replaced. Neither its
  // lock nor its 640 by 480 size may carry over to the second chain.
  ASSERT_EQ(first.back->GetDC(&held), DD_OK);  // left held on purpose

  headless::Install(800, 600);
  FlipChain second;
  second.Run(SomeWindow(), 800, 600);
  ASSERT_EQ(second.failedAt, FlipChain::Done);
  RECT rect = {0, 0, 800, 600};
  ASSERT_EQ(second.primary->BltFast(0, 0, second.back, &rect, 0), DD_OK);
  EXPECT_EQ(headless::Screen().width, 800);
  EXPECT_EQ(headless::Screen().height, 600);
}

}  // namespace
