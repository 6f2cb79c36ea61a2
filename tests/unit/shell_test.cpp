// Start-up, the window procedure, the About box, the display's failure
// steps, presentation and the loading of the assets.
#include "display/display.h"
#include "game/flow.h"
#include "game_fixture.h"
#include "pixels.h"
#include "layer/user/dialog.h"
#include "resource.h"

namespace {

using ShellTest = GameTest;

// WinMain with the scripted input queued beforehand; returns its exit code.
int RunWinMain() {
  // The instance handle is only an arbitrary non-null number; going through uintptr_t gives it
  // pointer width before the cast.
  return WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), NULL,
                 const_cast<char*>(""), SW_SHOWNORMAL);
}

TEST_F(ShellTest, EscapeEndsTheProgramWithCodeZero) {
  // Other keys do nothing, F12 included.
  headless::PushKey(VK_F12);
  headless::PushKey('A');
  headless::PushKey(VK_ESCAPE);
  EXPECT_EQ(RunWinMain(), 0);
  EXPECT_TRUE(headless::MessageBoxes().empty());
  EXPECT_EQ(std::string(windowTitle), "Vardholm");
  EXPECT_EQ(std::string(windowClassName), "VARDHOLM");
  // The game's globals outlive WinMain, so the state the run left behind can still be read here.
  EXPECT_EQ(projectile.x, 10);
  EXPECT_EQ(partsBudget, 20);
}

TEST_F(ShellTest, DestroyingTheWindowFreesThePointer) {
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  // The point set below lies outside this rectangle on both axes (900 is right of 386, 100 is
  // above 382). With the clip still in force, SetCursorPos would be held to the rectangle, so
  // reading back exactly 900, 100 shows that WM_DESTROY released it.
  RECT area = {0, 382, 386, 768};
  ClipCursor(&area);
  MainWindowProc(hwnd, WM_DESTROY, 0, 0);
  SetCursorPos(900, 100);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 900);
  EXPECT_EQ(p.y, 100);
}

TEST_F(ShellTest, AltF4EndsTheProgramThroughTheDefaultHandlingOfSystemKeys) {
  // Windows reports Alt+F4 as a system key, not as WM_KEYDOWN, so it takes a different path from
  // Escape.
  headless::PushKey(VK_F4, layer::InputEvent::SysKeyDown);
  EXPECT_EQ(RunWinMain(), 0);
  EXPECT_EQ(layer::MainWindow(), nullptr);
  EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST_F(ShellTest, TheWindowIsTopmost) {
  ASSERT_NE(StartGameWindow(), nullptr);
  EXPECT_TRUE(headless::WindowTopmost());
}

TEST_F(ShellTest, TheCloseCommandAndTheWindowManagersCloseEndTheProgram) {
  headless::PushClose();
  EXPECT_EQ(RunWinMain(), 0);
  // The second half needs a fresh game, because the first run has already gone through its whole
  // shutdown.
  ResetGame(W, H);
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(MainWindowProc(hwnd, WM_COMMAND, IDM_EXIT, 0), 0);
  MSG msg;
  // GetMessage returns 0 only for WM_QUIT and -1 on an error, which this check would also reject.
  // The wParam then carries the exit code.
  EXPECT_FALSE(GetMessageA(&msg, NULL, 0, 0));  // WM_QUIT
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(ShellTest, MessagesReachTheGame) {
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  // Starting the window may already have presented, so the ticks are counted from this baseline.
  const int before = headless::PresentCount();
  for (WPARAM id : {1, 7, 0}) MainWindowProc(hwnd, WM_TIMER, id, 0);  // any identifier
  EXPECT_EQ(headless::PresentCount(), before + 3);
  // A mouse move does nothing; a press reaches the game with its position.
  EXPECT_EQ(MainWindowProc(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 750)), 0);
  // The move had the same coordinates as the press that follows, so the change of state comes from
  // the button and not from the position.
  EXPECT_EQ(GameState, Intro);
  EXPECT_EQ(MainWindowProc(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 750)), 0);
  EXPECT_EQ(GameState, Player1Builds);
  // Keys other than Escape are swallowed.
  EXPECT_EQ(MainWindowProc(hwnd, WM_KEYDOWN, VK_F12, 0), 0);
  EXPECT_EQ(MainWindowProc(hwnd, WM_SIZE, 0, 0), 0);
  EXPECT_EQ(MainWindowProc(hwnd, WM_PAINT, 0, 0), 0);
}

TEST_F(ShellTest, AboutBoxKeepsTheTicksGoingAndEndsOnEnterOrEscape) {
  for (unsigned key : {VK_RETURN, VK_ESCAPE}) {
    ResetGame(W, H);
    // The queue is a script, and its order matters: the first character opens the box, the click
    // arrives while it is open, and the key under test closes it. The second character and Enter
    // repeat the round, and the final Escape is left for the main window, to end the program.
    headless::PushSysChar('/');
    headless::PushClick(50, 750);  // swallowed while the box is open
    headless::PushKey(key);
    headless::PushSysChar('?');
    headless::PushKey(VK_RETURN);
    headless::PushKey(VK_ESCAPE);
    EXPECT_EQ(RunWinMain(), 0);
    // In Intro, a click at this very point starts player 1's building, so a leaked click would
    // show here.
    EXPECT_EQ(GameState, Intro) << "the click reached the game";
    EXPECT_TRUE(headless::MessageBoxes().empty());
  }
}

// Escape or Alt+F4 held over the About box closes the box at its press;
// its repeats, which the window gets once the box is gone, do not end the
// game: the frames go on after them, and Escape's next press ends it.
TEST_F(ShellTest, AHeldKeyClosesOnlyTheAboutBox) {
  using headless::PushKey;
  using Kind = layer::InputEvent::Kind;
  struct Case {
    const char* what;
    unsigned key;
    Kind press;
  } cases[] = {{"Escape", VK_ESCAPE, Kind::KeyDown}, {"Alt+F4", VK_F4, Kind::SysKeyDown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGame(W, H);
    headless::PushSysChar('/');
    PushKey(c.key, c.press);
    for (int i = 0; i < 5; ++i) PushKey(c.key, c.press, true);
    PushKey(c.key, Kind::KeyUp);
    // The box's last picture is shown as it closes; the frame after that
    // is a tick, which comes once every key before it has been taken.
    bool boxShown = false;
    int framesAfter = 0;
    headless::OnPresent([&] {
      if (layer::DialogOpen())
        boxShown = true;
      else if (boxShown && ++framesAfter == 2)
        PushKey(VK_ESCAPE);
    });
    EXPECT_EQ(RunWinMain(), 0);
    headless::OnPresent(nullptr);
    EXPECT_TRUE(boxShown);
    EXPECT_GE(framesAfter, 2) << "the held key's repeats ended the game";
  }
}

TEST(AboutDialogProc, AnswersAsADialogProcedure) {
  EXPECT_EQ(AboutDialogProc(nullptr, WM_INITDIALOG, 0, 0), TRUE);
  // Command 3 is neither IDOK (1) nor IDCANCEL (2), the two that Enter and Escape send in a
  // dialog.
  EXPECT_EQ(AboutDialogProc(nullptr, WM_COMMAND, 3, 0), FALSE);
  EXPECT_EQ(AboutDialogProc(nullptr, WM_TIMER, 1, 0), FALSE);
}

// Each step of taking the display fails alone; the program says only
// "Error of initialization" and ends with code 1, a failure.
TEST_F(ShellTest, DisplayFailuresEndWithTheInitializationBox) {
  const layer::Call calls[] = {
      layer::Call::DirectDrawCreate, layer::Call::SetCooperativeLevel, layer::Call::SetDisplayMode,
      layer::Call::CreateSurface,    layer::Call::GetAttachedSurface,  layer::Call::CreateWindow,
      layer::Call::SetTimer,
  };
  for (layer::Call call : calls) {
    ResetGame(W, H);
    headless::Faults()[call] = true;
    EXPECT_EQ(RunWinMain(), 1);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Error of initialization");
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "ERROE");
    EXPECT_EQ(headless::MessageBoxes()[0].type, MB_ICONERROR);
  }
}

TEST_F(ShellTest, AssetBoxesComeFirstInTheirOrder) {
  headless::HideResource(IDI_TREE);
  headless::HideResource(IDI_DRAGON_FIRE_MIDDLE);
  headless::HideResource(IDI_DRAGON_RIGHT_1);
  headless::HideResource(IDI_ROOF);
  headless::Faults()[layer::Call::SetDisplayMode] = true;
  EXPECT_EQ(RunWinMain(), 1);
  const auto& boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].caption, "\xCE\xF8\xE8\xE1\xEA\xE0");  // the tree's box
  EXPECT_EQ(boxes[0].type, MB_ICONERROR);
  EXPECT_EQ(boxes[1].caption, "\xCE\xF8\xE8\xE1\xEA\xE0 \xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE8");
  EXPECT_EQ(boxes[2].caption, boxes[1].caption);
  EXPECT_EQ(boxes[3].text, "Error Loading Icon");
  EXPECT_EQ(boxes[3].caption, "");
  EXPECT_EQ(boxes[4].text, "Error of initialization");
}

TEST_F(ShellTest, UntestedLoadsShowNoBox) {
  for (int id : {IDI_TOWER, IDI_WALL, IDI_WINDOW, IDI_WITCH, IDC_AIM}) {
    ResetGame(W, H);
    headless::HideResource(id);
    StartGameWindow();
    EXPECT_TRUE(headless::MessageBoxes().empty()) << id;
  }
  ResetGame(W, H);
  StartGameWindow();
  EXPECT_TRUE(headless::MessageBoxes().empty());
  EXPECT_NE(treeIcon, nullptr);
  // Frames and parts are numbered from 1, so slot 0 of both arrays stays null.
  EXPECT_EQ(dragonFrames[0], nullptr);
  EXPECT_EQ(partIcons[0], nullptr);
  for (int i = 1; i <= 8; ++i) EXPECT_NE(dragonFrames[i], nullptr);
  for (int i = 1; i <= 4; ++i) EXPECT_NE(partIcons[i], nullptr);
}

TEST_F(ShellTest, AnAimCursorThatFailedToLoadHidesThePointerWhileShooting) {
  headless::HideResource(IDC_AIM);
  ASSERT_NE(StartGameWindow(), nullptr);
  EXPECT_EQ(aimCursor, nullptr);
  EXPECT_FALSE(headless::CursorHidden()) << "the arrow at start";
  SetLayout(W, H);
  GameState = Player2Builds;
  // With the whole budget of 20 parts used, the click ends player 2's building and hands the turn
  // to player 1's shot, where the aim cursor would be set.
  partsUsed = 20;
  OnLeftClick(nullptr, MAKELPARAM(50, 750));
  ASSERT_EQ(GameState, Player1Shoots);
  EXPECT_TRUE(headless::CursorHidden());
}

TEST_F(ShellTest, TheScreensClipperKeepsTheAboutBoxAboveTheFrames) {
  // A point of the box's caption bar (the box stands at the screen's top left).
  const int captionX = 291, captionY = 24;
  const COLORREF navy = layer::FromRgb565(layer::ToRgb565(RGB(0, 0, 128)));
  for (bool clipper : {true, false}) {
    ResetGame(W, H);
    HWND hwnd = StartGameWindow();
    ASSERT_NE(hwnd, nullptr);
    if (!clipper) primarySurface->SetClipper(NULL);
    ASSERT_NE(SetTimer(hwnd, 1, 50, NULL), 0u);
    std::vector<COLORREF> caption;  // at each present while the box is open
    headless::OnPresent([&] {
      if (!layer::DialogOpen()) return;
      caption.push_back(ScreenPixel(captionX, captionY));
      if (caption.size() == 4) headless::PushKey(VK_ESCAPE);
    });
    MainWindowProc(hwnd, WM_COMMAND, IDM_ABOUT, 0);
    headless::OnPresent(nullptr);
    ASSERT_EQ(caption.size(), 4u) << clipper;
    // The box shows as it opens; each frame after it leaves it alone only
    // through the clipper.
    EXPECT_EQ(caption[0], navy) << clipper;
    for (size_t i = 1; i < caption.size(); ++i) EXPECT_EQ(caption[i] == navy, clipper) << clipper << " " << i;
  }
}

TEST_F(ShellTest, PresentRetriesABusyBlitterAndDropsALostFrame) {
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  TickFrame(hwnd);
  const int shown = headless::PresentCount();

  // Five busy answers are used up within a single tick, which still presents exactly once.
  headless::Faults().bltStillDrawing = 5;
  TickFrame(hwnd);
  EXPECT_EQ(headless::PresentCount(), shown + 1);
  EXPECT_EQ(headless::Faults().bltStillDrawing, 0);

  headless::Faults().bltSurfaceLost = 1;
  GameState = Player1Builds;  // this frame would look different
  TickFrame(hwnd);
  EXPECT_EQ(headless::PresentCount(), shown + 1);  // dropped
  TickFrame(hwnd);
  EXPECT_EQ(headless::PresentCount(), shown + 2);  // the next one is whole
}

TEST_F(ShellTest, ATickWithoutAContextStillMovesTheGame) {
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  GameState = Player1Builds;
  headless::Faults()[layer::Call::BackGetDC] = true;
  projectile = {100, 200, 3, 0};
  TickFrame(hwnd);
  EXPECT_EQ(projectile.x, 103);
  EXPECT_EQ(castle2.x, W - 306);
  EXPECT_EQ(Dragon.x != 0, true);
}

// The screen set to a match's size: the frames are drawn and laid out at
// that size and the window shows them scaled; a display that cannot show
// it leaves the screen as it was, its frames going on; the desktop's own
// size comes back.
TEST_F(ShellTest, TheScreenTakesAMatchsSizeOrStaysAsItWas) {
  ResetGame(1920, 1080);
  headless::AllowOtherScreenSizes();
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  GameState = Player1Builds;
  ASSERT_TRUE(SetScreenSize(W, H));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), W);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), H);
  TickFrame(hwnd);
  EXPECT_EQ(castle2.x, W - 306);
  EXPECT_EQ(headless::Screen().width, W);
  EXPECT_EQ(headless::Screen().height, H);
  // 1024 x 768 in 1920 x 1080: grown smoothly to 1440 x 1080, from x 240.
  EXPECT_EQ(headless::WindowPixel(100, 540), 0u);
  const COLORREF sky = ScreenPixel(10, 10);
  const uint32_t shown = headless::WindowPixel(240 + 14, 14);
  EXPECT_EQ(RGB((shown >> 16) & 0xFF, (shown >> 8) & 0xFF, shown & 0xFF), sky);

  headless::Faults()[layer::Call::SetDisplayMode] = true;
  EXPECT_FALSE(SetScreenSize(800, 600));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), W);
  const int presents = headless::PresentCount();
  TickFrame(hwnd);
  EXPECT_EQ(headless::PresentCount(), presents + 1);
  headless::Faults()[layer::Call::SetDisplayMode] = false;

  ASSERT_TRUE(SetScreenSize(1920, 1080));
  TickFrame(hwnd);
  EXPECT_EQ(headless::Screen().width, 1920);
  EXPECT_EQ(castle2.x, 1920 - 306);
}

}  // namespace
