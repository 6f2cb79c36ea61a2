// The layer's window, message loop, timer, cursor and About box, on the
// headless backend, driven by small window procedures of the tests' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "layer/core/screen.h"
#include "layer/headless/headless.h"
#include "layer/user/dialog.h"
#include "layer/user/keyboard.h"
#include "layer/user/resources.h"
#include "layer/user/window.h"
#include "res_bytes.h"
#include "resource.h"

// The sample script's compiled bytes, built beside the tests.
namespace layer {
extern const unsigned char kSampleResources[];
extern const size_t kSampleResourcesSize;
}  // namespace layer

namespace {

constexpr int W = 1024;
constexpr int H = 768;

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  uint64_t atMs;        // the headless clock when the procedure got it
  bool duringDialog;
};

// What the test window procedure saw, and what it does on a tick.
std::vector<Seen> seen;
std::function<void()> onTick;
std::function<void(WORD)> onCommand;

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  seen.push_back({msg, wParam, lParam, 0, layer::DialogOpen()});
  switch (msg) {
    case WM_DESTROY:
      PostQuitMessage(7);
      return 0;
    case WM_TIMER:
      if (onTick) onTick();
      return 0;
    case WM_COMMAND:
      if (onCommand) onCommand(LOWORD(wParam));
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// The two Alt accelerators of the game's table.
const layer::AcceleratorTable kAccelerators = {
    {{FALT, '?', IDM_ABOUT}, {FALT, '/', IDM_ABOUT}}};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // A fresh layer with the test window shown and nothing seen yet: each
  // test starts so, and so does each case of a table of cases (wrapped in
  // ASSERT_NO_FATAL_FAILURE, so that a start that fails ends the test).
  virtual void Start() {
    headless::Install(W, H);
    seen.clear();
    onTick = nullptr;
    onCommand = nullptr;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = "TESTCLASS";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    hwnd = CreateWindowExA(WS_EX_TOPMOST, "testclass", "Test", WS_POPUP, 0, 0, W, H, NULL, NULL,
                           NULL, NULL);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    seen.clear();
  }

  // The next message, stamped with the clock at which it came.
  MSG Next() {
    MSG msg = {};
    GetMessageA(&msg, NULL, 0, 0);
    return msg;
  }

  // The program's loop: accelerators, then dispatch, until WM_QUIT.
  int RunLoop() {
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0)) {
      if (!TranslateAcceleratorA(msg.hwnd, layer::AcceleratorHandle(&kAccelerators), &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    return static_cast<int>(msg.wParam);
  }

  std::vector<UINT> SeenMessages() const {
    std::vector<UINT> out;
    for (const Seen& s : seen) out.push_back(s.message);
    return out;
  }

  HWND hwnd = nullptr;
};

// ------------------------------------------------------------------- timer

TEST_F(WindowTest, ALateTickDelaysOnlyItselfAndMissedTicksAreNotMadeUp) {
  ASSERT_EQ(SetTimer(hwnd, 1, 50, NULL), 1u);
  MSG msg = Next();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(msg.time, 50u);

  headless::AdvanceMs(500);  // a tick that took half a second
  msg = Next();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.time, 550u) << "the late tick comes at once";
  // Nine periods went by, yet only one tick came: the next keeps the beat.
  msg = Next();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.time, 600u);
  msg = Next();
  EXPECT_EQ(msg.time, 650u);
}

TEST_F(WindowTest, HoweverLongTheGapAtMostOneTickWaitsAndInputComesFirst) {
  ASSERT_NE(SetTimer(hwnd, 1, 50, NULL), 0u);
  for (DWORD gap : {0u, 49u, 50u, 51u, 1000u, 3600000u}) {
    const MSG before = Next();  // a tick: the next one is due 50 ms later
    headless::AdvanceMs(gap);
    headless::PushKey('A');
    PostMessageA(hwnd, WM_COMMAND, 42, 0);
    // The posted message, then the input, then the tick.
    const MSG posted = Next(), key = Next(), tick = Next(), after = Next();
    EXPECT_EQ(posted.message, static_cast<UINT>(WM_COMMAND)) << gap;
    EXPECT_EQ(key.message, static_cast<UINT>(WM_KEYDOWN)) << gap;
    EXPECT_EQ(tick.message, static_cast<UINT>(WM_TIMER)) << gap;
    EXPECT_EQ(tick.time, before.time + std::max<DWORD>(gap, 50)) << gap;
    // Only one was pending: the next comes on the timer's beat (every 50 ms
    // from SetTimer at 0), the first deadline after the late tick.
    EXPECT_EQ(after.message, static_cast<UINT>(WM_TIMER)) << gap;
    EXPECT_EQ(after.time, (tick.time / 50 + 1) * 50) << gap;
  }
}

TEST_F(WindowTest, TicksKeepTheirRateWhenEachIsLateAndAStopGivesOne) {
  constexpr uint64_t kPeriod = 50;
  ASSERT_NE(SetTimer(hwnd, 1, kPeriod, NULL), 0u);
  // The loop comes back for each tick late by a random amount under one
  // period, as when a frame took long: every tick comes at once, and the
  // ticks made are as many as the periods that have passed.
  std::mt19937 random(24);
  std::uniform_int_distribution<uint64_t> lateness(0, kPeriod - 1);
  uint64_t now = 0;
  int ticks = 0;
  for (uint64_t k = 1; k <= 10000; ++k) {
    const uint64_t at = k * kPeriod + lateness(random);
    headless::AdvanceMs(at - now);
    now = at;
    const MSG msg = Next();
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER)) << k;
    ASSERT_EQ(msg.time, at) << "tick " << k << " was due and came at once";
    ++ticks;
  }
  EXPECT_EQ(static_cast<uint64_t>(ticks), now / kPeriod);

  // A stop of several seconds: one tick at once, then the next on the beat.
  headless::AdvanceMs(7 * 1000 + 13);
  now += 7 * 1000 + 13;
  const MSG first = Next(), second = Next();
  EXPECT_EQ(first.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(first.time, now);
  EXPECT_EQ(second.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(second.time, (now / kPeriod + 1) * kPeriod) << "one tick after the stop, not a burst";
}

TEST_F(WindowTest, SetTimerFailsOnTheFaultSwitchAndWithoutAWindow) {
  headless::Faults()[layer::Call::SetTimer] = true;
  EXPECT_EQ(SetTimer(hwnd, 1, 50, NULL), 0u);
  headless::Faults()[layer::Call::SetTimer] = false;
  EXPECT_EQ(SetTimer(NULL, 1, 50, NULL), 0u);
  EXPECT_EQ(SetTimer(hwnd, 1, 50, NULL), 1u);
}

// ---------------------------------------------------------------- messages

TEST_F(WindowTest, AClickArrivesAsAMoveThenAPressWithThePositionPacked) {
  struct Case {
    int x, y;
  };
  for (Case c : {Case{0, 0}, Case{1023, 767}, Case{300, 700}, Case{5, 740}}) {
    headless::PushClick(c.x, c.y);
    MSG move = Next(), press = Next(), release = Next();
    EXPECT_EQ(move.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(press.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(press.hwnd, hwnd);
    EXPECT_EQ(press.wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(press.lParam, static_cast<LPARAM>(c.x | (c.y << 16))) << c.x << "," << c.y;
    EXPECT_EQ(LOWORD(press.lParam), c.x);
    EXPECT_EQ(HIWORD(press.lParam), c.y);
    EXPECT_EQ(release.message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(release.wParam, 0u) << "no button is down any more";
    EXPECT_EQ(release.lParam, press.lParam);
  }
}

TEST_F(WindowTest, EscapeIsAKeyDownAndTheAltAcceleratorsBecomeCommand104) {
  headless::PushKey(VK_ESCAPE);
  MSG key = Next();
  EXPECT_EQ(key.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(key.wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_EQ(TranslateAcceleratorA(hwnd, layer::AcceleratorHandle(&kAccelerators), &key), 0);

  struct Case {
    unsigned character;
    bool accelerator;
  };
  for (Case c : {Case{'/', true}, Case{'?', true}, Case{'a', false}, Case{'.', false}}) {
    seen.clear();
    headless::PushSysChar(c.character);
    MSG msg = Next();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_SYSCHAR));
    EXPECT_EQ(msg.wParam, c.character);
    const int used = TranslateAcceleratorA(msg.hwnd, layer::AcceleratorHandle(&kAccelerators), &msg);
    EXPECT_EQ(used != 0, c.accelerator) << static_cast<char>(c.character);
    if (c.accelerator) {
      ASSERT_EQ(seen.size(), 1u);  // sent at once, not posted
      EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_COMMAND));
      EXPECT_EQ(LOWORD(seen[0].wParam), IDM_ABOUT);
      EXPECT_EQ(HIWORD(seen[0].wParam), 1) << "an accelerator's command has 1 in the high word";
    } else {
      EXPECT_TRUE(seen.empty());
    }
  }
  // The same character without Alt is no accelerator.
  MSG plain = {hwnd, WM_CHAR, '/', 1, 0, {0, 0}};
  EXPECT_EQ(TranslateAcceleratorA(hwnd, layer::AcceleratorHandle(&kAccelerators), &plain), 0);
}

// A key message's lParam as Windows fills it for one press or release:
// repeat count 1, the key's scan code in bits 16-23, bit 24 for the
// extended keys, bit 29 with Alt held, bit 30 when the key was down
// before (a repeat of a held key, and every release), bit 31 on a release.
TEST_F(WindowTest, KeyMessagesCarryTheScanCodeAndFlagsWindowsGives) {
  struct Case {
    const char* what;
    layer::InputEvent::Kind kind;
    unsigned code;
    UINT message;
    LPARAM lParam;
    bool repeat = false;  // the press repeated while the key is held
  };
  using K = layer::InputEvent;
  const Case cases[] = {
      {"Escape pressed", K::KeyDown, VK_ESCAPE, WM_KEYDOWN, 0x00010001},
      {"Escape released", K::KeyUp, VK_ESCAPE, WM_KEYUP, 0xC0010001},
      {"Escape held, repeated", K::KeyDown, VK_ESCAPE, WM_KEYDOWN, 0x40010001, true},
      {"Alt+F4 held, repeated", K::SysKeyDown, VK_F4, WM_SYSKEYDOWN, 0x603E0001, true},
      {"Enter pressed", K::KeyDown, VK_RETURN, WM_KEYDOWN, 0x001C0001},
      {"Space released", K::KeyUp, VK_SPACE, WM_KEYUP, 0xC0390001},
      {"A pressed", K::KeyDown, 'A', WM_KEYDOWN, 0x001E0001},
      {"M pressed", K::KeyDown, 'M', WM_KEYDOWN, 0x00320001},
      {"0 pressed", K::KeyDown, '0', WM_KEYDOWN, 0x000B0001},
      {"F12 pressed", K::KeyDown, VK_F12, WM_KEYDOWN, 0x00580001},
      {"Left pressed, an extended key", K::KeyDown, VK_LEFT, WM_KEYDOWN, 0x014B0001},
      {"Delete released, an extended key", K::KeyUp, VK_DELETE, WM_KEYUP, 0xC1530001},
      {"Alt+F4", K::SysKeyDown, VK_F4, WM_SYSKEYDOWN, 0x203E0001},
      {"Alt+/", K::SysChar, '/', WM_SYSCHAR, 0x20350001},
      {"Alt+? (Shift+/)", K::SysChar, '?', WM_SYSCHAR, 0x20350001},
  };
  for (const Case& c : cases) {
    if (c.kind == K::SysChar) {
      headless::PushSysChar(c.code);
    } else {
      headless::PushKey(c.code, c.kind, c.repeat);
    }
    const MSG msg = Next();
    EXPECT_EQ(msg.message, c.message) << c.what;
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.code)) << c.what;
    EXPECT_EQ(msg.lParam, c.lParam) << c.what << ": scan code " << ((msg.lParam >> 16) & 0xFF);
  }
}

// A key released with Alt held is a system key's release: Alt's bit, and
// both of a release's bits, as for WM_KEYUP.
TEST(KeyMessages, SystemKeyReleasesCarryAltAndBothReleaseBits) {
  struct Case {
    const char* what;
    UINT message;
    unsigned key;
    LPARAM lParam;
  };
  const Case cases[] = {
      {"Alt+F4 released", WM_SYSKEYUP, VK_F4, 0xE03E0001},
      {"Alt+Left released, an extended key", WM_SYSKEYUP, VK_LEFT, 0xE14B0001},
      {"Alt+X released", WM_SYSKEYUP, 'X', 0xE02D0001},
      {"X released without Alt", WM_KEYUP, 'X', 0xC02D0001},
      {"a key the layer does not know", WM_SYSKEYUP, 0xE7, 0xE0000001},
  };
  for (const Case& c : cases) EXPECT_EQ(layer::KeyMessageLParam(c.message, c.key), c.lParam) << c.what;
}

// The browser's names for the keys, from which the page takes its virtual
// keys: one name a key, none twice, and the names KeyboardEvent.key gives.
TEST(KeyMessages, EveryKnownKeyHasOneBrowserNameOfItsOwn) {
  const std::pair<unsigned, std::string> named[] = {
      {VK_ESCAPE, "Escape"}, {VK_RETURN, "Enter"}, {VK_SPACE, " "},      {VK_OEM_2, "/"},
      {VK_F1, "F1"},         {VK_F1 + 5, "F6"},    {VK_F12, "F12"},      {'A', "A"},
      {'0', "0"},            {VK_LEFT, "ArrowLeft"}, {VK_NEXT, "PageDown"}, {VK_BACK, "Backspace"},
  };
  for (const auto& [key, name] : named) {
    ASSERT_NE(layer::BrowserKeyName(key), nullptr) << name;
    EXPECT_EQ(layer::BrowserKeyName(key), name);
  }
  EXPECT_EQ(layer::BrowserKeyName(0xE7), nullptr);
  EXPECT_EQ(layer::KnownKey(layer::KnownKeyCount()), 0u);
  std::set<std::string> names;
  for (int i = 0; i < layer::KnownKeyCount(); ++i) {
    const char* name = layer::BrowserKeyName(layer::KnownKey(i));
    ASSERT_NE(name, nullptr) << "key " << layer::KnownKey(i);
    EXPECT_TRUE(names.insert(name).second) << '"' << name << "\" twice";
    if (std::string(name).size() == 1) {
      EXPECT_EQ(layer::KeyOfCharacter(static_cast<unsigned char>(name[0])), layer::KnownKey(i)) << name;
    }
  }
  EXPECT_EQ(static_cast<int>(names.size()), 66);
}

TEST_F(WindowTest, TheWindowManagersCloseDestroysTheWindowThroughDefWindowProc) {
  headless::PushClose();
  headless::PushKey('A');  // input after the close never reaches a window
  EXPECT_EQ(RunLoop(), 7);
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_EQ(layer::MainWindow(), nullptr);
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_FALSE(PostMessageA(hwnd, WM_COMMAND, 1, 0));
}

TEST_F(WindowTest, AltF4ClosesTheWindowAsTheDefaultHandlingOfSystemKeysDoes) {
  struct Case {
    const char* what;
    layer::InputEvent::Kind kind;
    unsigned key;
    std::vector<UINT> expected;  // what the window procedure sees
    bool repeat = false;
  };
  const Case cases[] = {
      {"Alt+F4", layer::InputEvent::SysKeyDown, VK_F4,
       {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}},
      {"F4 alone", layer::InputEvent::KeyDown, VK_F4, {WM_KEYDOWN}},
      {"Alt+X", layer::InputEvent::SysKeyDown, 'X', {WM_SYSKEYDOWN}},
      {"F4 released", layer::InputEvent::KeyUp, VK_F4, {WM_KEYUP}},
      // As Windows' default handling does (a held Alt+F4 closes window after
      // window): the program decides whether a repeat may close it.
      {"Alt+F4 held, repeating", layer::InputEvent::SysKeyDown, VK_F4,
       {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}, true},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Start());
    headless::PushKey(c.key, c.kind, c.repeat);
    // The first tick comes after the key, and ends the loop if the window is left.
    ASSERT_NE(SetTimer(hwnd, 1, 50, NULL), 0u);
    onTick = [] { PostQuitMessage(9); };
    const int code = RunLoop();
    seen.erase(std::remove_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_TIMER; }),
               seen.end());
    EXPECT_EQ(SeenMessages(), c.expected) << c.what;
    EXPECT_EQ(layer::MainWindow() == nullptr, c.expected.back() == WM_DESTROY) << c.what;
    EXPECT_EQ(code, c.expected.back() == WM_DESTROY ? 7 : 9) << c.what;
  }
}

TEST_F(WindowTest, TheTopmostStyleReachesTheBackend) {
  EXPECT_TRUE(headless::WindowTopmost());
  DestroyWindow(hwnd);
  hwnd = CreateWindowExA(0, "TESTCLASS", "", WS_POPUP, 0, 0, W, H, NULL, NULL, NULL, NULL);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(headless::WindowTopmost());
}

TEST_F(WindowTest, UpdateWindowPaintsAtOnceAndAValidWindowIsNotPaintedAgain) {
  headless::Install(W, H);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TestWindowProc;
  wc.lpszClassName = "TESTCLASS";
  RegisterClassExA(&wc);
  EXPECT_EQ(RegisterClassExA(&wc), 0) << "a class is registered once";
  EXPECT_EQ(CreateWindowExA(0, "OTHER", "", WS_POPUP, 0, 0, W, H, NULL, NULL, NULL, NULL),
            nullptr);
  headless::Faults()[layer::Call::CreateWindow] = true;
  EXPECT_EQ(CreateWindowExA(0, "TESTCLASS", "", WS_POPUP, 0, 0, W, H, NULL, NULL, NULL, NULL),
            nullptr);
  headless::Faults()[layer::Call::CreateWindow] = false;
  seen.clear();
  hwnd = CreateWindowExA(0, "TESTCLASS", "", WS_POPUP, 0, 0, W, H, NULL, NULL, NULL, NULL);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_PAINT}));
  PostQuitMessage(0);
  MSG msg = Next();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "no second WM_PAINT";

  RECT rect;
  EXPECT_TRUE(GetClientRect(hwnd, &rect));
  EXPECT_EQ(rect.right, W);
  EXPECT_EQ(rect.bottom, H);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), W);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), H);
  POINT p = {12, 34};
  EXPECT_TRUE(ClientToScreen(hwnd, &p));
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
}

// ------------------------------------------------------------------ cursor

TEST_F(WindowTest, CursorPositionAndConfinementFollowTheRules) {
  struct Case {
    const char* what;
    POINT from;      // where the pointer is before
    POINT set;       // SetCursorPos, unless x is -999
    RECT clip;       // ClipCursor, unless left is -999
    POINT expected;  // GetCursorPos afterwards
  };
  const RECT noClip = {-999, 0, 0, 0};
  const POINT noSet = {-999, 0};
  const Case cases[] = {
      {"below the screen lands on the last row", {10, 10}, {W / 2, H}, noClip, {W / 2, H - 1}},
      {"beyond the left and top", {10, 10}, {-5, -7}, noClip, {0, 0}},
      {"beyond the right", {10, 10}, {5000, 100}, noClip, {W - 1, 100}},
      {"player 1's area, from far away", {900, 100}, noSet, {0, 382, 386, 768}, {385, 382}},
      {"player 2's area, from the bottom row", {512, 767}, noSet, {638, 382, 1024, 768}, {638, 767}},
      {"after player 1's shot", {700, 500}, {W / 2, H}, {638, 382, 1024, 768}, {638, 767}},
      {"after player 2's shot", {300, 500}, {W / 2, H}, {0, 382, 386, 768}, {385, 767}},
      {"a rectangle past the screen is cut to it", {10, 700}, noSet, {-50, -50, 2000, 500},
       {10, 499}},
      {"inside already: not moved", {100, 400}, noSet, {0, 382, 386, 768}, {100, 400}},
  };
  for (const Case& c : cases) {
    ClipCursor(NULL);
    headless::SetPointer(c.from.x, c.from.y);
    if (c.set.x != -999) SetCursorPos(c.set.x, c.set.y);
    if (c.clip.left != -999) ClipCursor(&c.clip);
    // The pointer itself was moved, not only the answer.
    EXPECT_EQ(headless::Pointer().x, c.expected.x) << c.what;
    EXPECT_EQ(headless::Pointer().y, c.expected.y) << c.what;
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, c.expected.x) << c.what;
    EXPECT_EQ(p.y, c.expected.y) << c.what;
  }
}

TEST_F(WindowTest, AConfinedPointerNeverReadsOutsideUntilFreed) {
  const RECT area = {638, 382, 1024, 768};
  ClipCursor(&area);
  POINT p;
  // The mouse went elsewhere behind the layer's back.
  headless::SetPointer(10, 10);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 638);
  EXPECT_EQ(p.y, 382);
  // A mouse event outside: the move is reported inside and the pointer warped.
  headless::PushClick(100, 700);
  MSG move = Next(), press = Next();
  EXPECT_EQ(LOWORD(move.lParam), 638);
  EXPECT_EQ(HIWORD(move.lParam), 700);
  EXPECT_EQ(LOWORD(press.lParam), 638);
  EXPECT_EQ(headless::Pointer().x, 638);
  // SetCursorPos cannot leave the rectangle either.
  SetCursorPos(0, 0);
  EXPECT_EQ(headless::Pointer().x, 638);
  EXPECT_EQ(headless::Pointer().y, 382);

  // The whole screen frees it, and so does NULL.
  for (int freeing = 0; freeing < 2; ++freeing) {
    ClipCursor(&area);
    const RECT screen = {0, 0, W, H};
    ClipCursor(freeing == 0 ? &screen : NULL);
    headless::SetPointer(5, 6);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 5) << freeing;
    EXPECT_EQ(p.y, 6) << freeing;
  }

  // Destroying the window releases the confinement.
  ClipCursor(&area);
  DestroyWindow(hwnd);
  headless::SetPointer(5, 6);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
}

TEST_F(WindowTest, TheConfinementWaitsWhileAnotherWindowHasTheFocus) {
  const RECT area = {638, 382, 1024, 768};
  ClipCursor(&area);
  // Another window takes the focus: the pointer goes to it, and neither a
  // read, a move, nor a new rectangle brings it back; the game still reads
  // a point inside.
  headless::PushEvent({layer::InputEvent::FocusLost});
  headless::PushPointer(layer::InputEvent::MouseMove, 100, 700);
  MSG move = Next();
  EXPECT_EQ(move.message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(LOWORD(move.lParam), 638);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 638);
  EXPECT_EQ(headless::Pointer().x, 100) << "the pointer was taken back from the other window";
  const RECT other = {0, 382, 400, 768};
  ClipCursor(&other);
  headless::SetPointer(700, 100);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 399);
  EXPECT_EQ(p.y, 382);
  EXPECT_EQ(headless::Pointer().x, 700);
  EXPECT_EQ(headless::Pointer().y, 100);

  // The focus comes back: the pointer is brought into the rectangle set
  // last, at once, and held there again.
  headless::PushEvent({layer::InputEvent::FocusGained});
  headless::PushKey('A');
  EXPECT_EQ(Next().message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(headless::Pointer().x, 399);
  EXPECT_EQ(headless::Pointer().y, 382);
  headless::SetPointer(1000, 10);
  GetCursorPos(&p);
  EXPECT_EQ(headless::Pointer().x, 399);
  EXPECT_EQ(headless::Pointer().y, 382);

  // Freed while the focus is away, it stays free when the focus returns.
  headless::PushEvent({layer::InputEvent::FocusLost});
  headless::PushPointer(layer::InputEvent::MouseMove, 5, 6);
  Next();
  ClipCursor(NULL);
  headless::PushEvent({layer::InputEvent::FocusGained});
  headless::PushPointer(layer::InputEvent::MouseMove, 5, 6);
  move = Next();
  EXPECT_EQ(LOWORD(move.lParam), 5);
  EXPECT_EQ(headless::Pointer().x, 5);
}

TEST_F(WindowTest, SetCursorShowsTheShapeAndReturnsThePrevious) {
  const layer::IconImage aim = [] {
    layer::IconImage image;
    image.isCursor = true;
    image.width = image.height = 32;
    image.andMask.assign(32 * 32, 1);
    image.xorColour.assign(32 * 32, 0);
    return image;
  }();
  const HCURSOR arrow = layer::IconHandle(layer::ArrowCursor());
  EXPECT_EQ(SetCursor(layer::IconHandle(&aim)), arrow) << "the arrow at start";
  EXPECT_EQ(headless::ShownCursor(), &aim);
  EXPECT_EQ(SetCursor(arrow), layer::IconHandle(&aim));
  EXPECT_EQ(headless::ShownCursor(), nullptr) << "the arrow is the backend's own pointer";
  EXPECT_FALSE(headless::CursorHidden());
  // No cursor (a load that failed) hides the pointer, until a shape is set.
  EXPECT_EQ(SetCursor(NULL), arrow);
  EXPECT_TRUE(headless::CursorHidden());
  EXPECT_EQ(SetCursor(layer::IconHandle(&aim)), nullptr);
  EXPECT_FALSE(headless::CursorHidden());
  EXPECT_EQ(headless::ShownCursor(), &aim);
}

// --------------------------------------------------------------- About box

// The dialog's geometry from its template: client area at (22, 17) dialog
// units, two pixels a unit, inside a 3-pixel frame under a 19-pixel caption.
constexpr int kClientX = 44, kClientY = 34;
constexpr int kBoxLeft = kClientX - 3, kBoxTop = kClientY - 3 - 19;
constexpr int kBoxRight = kClientX + 460 + 3;
const POINT kCaptionPoint = {kBoxLeft + 250, kBoxTop + 3 + 9};
const POINT kOkButton = {kClientX + 2 * 195 + 30, kClientY + 2 * 6 + 11};
const POINT kCloseBox = {kBoxRight - 3 - 2 - 8, kBoxTop + 3 + 2 + 7};

class AboutBoxTest : public WindowTest {
 protected:
  void Start() override {
    WindowTest::Start();
    result = -5;
    dialogTicks = 0;
    frame.Resize(W, H);
    std::fill(frame.Pixels().begin(), frame.Pixels().end(), layer::ToRgb565(RGB(0, 160, 0)));
    ASSERT_NE(SetTimer(hwnd, 1, 50, NULL), 0u);
    onCommand = [this](WORD id) {
      if (id != IDM_ABOUT) return;
      result = DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_ABOUT), hwnd, TestDialogProc, 0);
      DestroyWindow(hwnd);
    };
  }

  uint16_t ScreenAt(POINT p) const { return headless::Screen().Pixels()[p.y * W + p.x]; }

  // The tick presents the frame, as the game's does. On the dialog's third
  // tick `third` runs; on its fifth, `fifth`.
  void TickWith(std::function<void()> third, std::function<void()> fifth) {
    onTick = [this, third, fifth] {
      layer::ShowPrimary(frame);
      if (!layer::DialogOpen()) return;
      ++dialogTicks;
      if (dialogTicks == 3 && third) third();
      if (dialogTicks == 5 && fifth) fifth();
    };
  }

  int CountSeen(UINT message, bool duringDialog) const {
    int n = 0;
    for (const Seen& s : seen) n += s.message == message && s.duringDialog == duringDialog;
    return n;
  }

  layer::Image565 frame;
  INT_PTR result = -5;
  int dialogTicks = 0;
};

TEST_F(AboutBoxTest, TicksGoOnClicksAreDroppedAndTheBoxIsDrawnOverEachFrame) {
  const uint16_t navy = layer::ToRgb565(RGB(0, 0, 128));
  const uint16_t green = layer::ToRgb565(RGB(0, 160, 0));
  uint16_t captionWhileOpen = 0, outsideWhileOpen = 0;
  int presentsWhileOpen = 0;
  TickWith(
      [&] {
        captionWhileOpen = ScreenAt(kCaptionPoint);
        outsideWhileOpen = ScreenAt(POINT{700, 500});
        presentsWhileOpen = headless::PresentCount();
        headless::PushClick(700, 600);  // on the main window: dropped
        headless::PushSysChar('/');     // no second box from inside the first
        headless::PushKey('A');
      },
      [] { headless::PushKey(VK_RETURN); });
  headless::PushSysChar('?');
  EXPECT_EQ(RunLoop(), 7);
  EXPECT_EQ(result, IDOK);
  EXPECT_GE(dialogTicks, 5);
  EXPECT_GT(presentsWhileOpen, 0);
  EXPECT_EQ(captionWhileOpen, navy);
  EXPECT_EQ(outsideWhileOpen, green);
  EXPECT_EQ(CountSeen(WM_TIMER, true), dialogTicks) << "every tick reached the main window";
  EXPECT_EQ(CountSeen(WM_LBUTTONDOWN, true), 0);
  EXPECT_EQ(CountSeen(WM_MOUSEMOVE, true), 0);
  EXPECT_EQ(CountSeen(WM_KEYDOWN, true), 0);
  EXPECT_EQ(CountSeen(WM_COMMAND, true), 0);
  // Closing it showed the frame again, without the box.
  EXPECT_EQ(ScreenAt(kCaptionPoint), green);
}

TEST_F(AboutBoxTest, OkEnterEscapeAndTheCloseBoxEndItWithTheirResults) {
  using K = layer::InputEvent;
  const auto mouse = [](K::Kind kind, POINT p) { return [=] { headless::PushPointer(kind, p.x, p.y); }; };
  const auto key = [](K::Kind kind, unsigned vk) { return [=] { headless::PushKey(vk, kind); }; };
  const POINT offOk = {kOkButton.x, kOkButton.y + 20};
  // Escape after a script shows that the script itself did not end the box.
  const auto escape = key(K::KeyDown, VK_ESCAPE);
  struct Case {
    const char* what;
    std::vector<std::function<void()>> end;
    INT_PTR expected;
  };
  const Case cases[] = {
      {"Enter", {key(K::KeyDown, VK_RETURN)}, IDOK},
      {"Escape", {escape}, IDCANCEL},
      {"Alt+F4", {key(K::SysKeyDown, VK_F4)}, IDCANCEL},
      {"OK button", {[] { headless::PushClick(kOkButton.x, kOkButton.y); }}, IDOK},
      {"close box", {[] { headless::PushClick(kCloseBox.x, kCloseBox.y); }}, IDCANCEL},
      {"OK pressed, moved off and released: nothing",
       {mouse(K::LeftDown, kOkButton), mouse(K::MouseMove, offOk), mouse(K::LeftUp, offOk), escape},
       IDCANCEL},
      {"OK pressed, moved off and back, released on it",
       {mouse(K::LeftDown, kOkButton), mouse(K::MouseMove, offOk), mouse(K::MouseMove, kOkButton),
        mouse(K::LeftUp, kOkButton)},
       IDOK},
      {"pressed beside OK, released on it: nothing",
       {mouse(K::LeftDown, offOk), mouse(K::MouseMove, kOkButton), mouse(K::LeftUp, kOkButton), escape},
       IDCANCEL},
      {"OK pressed, released on the close box: nothing",
       {mouse(K::LeftDown, kOkButton), mouse(K::LeftUp, kCloseBox), escape}, IDCANCEL},
      {"close box pressed, released on OK: nothing",
       {mouse(K::LeftDown, kCloseBox), mouse(K::LeftUp, kOkButton), escape}, IDCANCEL},
      {"Space pressed and released clicks OK, the focused button",
       {key(K::KeyDown, VK_SPACE), key(K::KeyUp, VK_SPACE)}, IDOK},
      {"Space pressed only: nothing yet", {key(K::KeyDown, VK_SPACE), escape}, IDCANCEL},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A press just outside the button and another key first do nothing.
    TickWith(
        [] {
          headless::PushClick(kOkButton.x, kOkButton.y + 12);
          headless::PushKey(VK_F12);
        },
        [&c] {
          for (const auto& push : c.end) push();
        });
    headless::PushSysChar('/');
    EXPECT_EQ(RunLoop(), 7) << c.what;
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_GE(dialogTicks, 5) << c.what << " ended the box too soon";
    EXPECT_FALSE(layer::DialogOpen());
  }
}

TEST_F(AboutBoxTest, TheOkButtonShowsPushedInWhileItIsHeldOverIt) {
  // The bevel's top-left inner pixel: the highlight when raised, the shadow
  // when pushed in.
  const POINT bevel = {kClientX + 2 * 195 + 1, kClientY + 2 * 6 + 1};
  const uint16_t white = layer::ToRgb565(RGB(255, 255, 255));
  const uint16_t grey = layer::ToRgb565(RGB(128, 128, 128));
  std::vector<uint16_t> looks;
  const POINT off = {kOkButton.x + 100, kOkButton.y};
  const std::vector<std::function<void()>> steps = {
      [] {},
      [&] { headless::PushPointer(layer::InputEvent::LeftDown, kOkButton.x, kOkButton.y); },
      [&] { headless::PushPointer(layer::InputEvent::MouseMove, off.x, off.y); },
      [&] { headless::PushPointer(layer::InputEvent::MouseMove, kOkButton.x, kOkButton.y); },
      [&] { headless::PushPointer(layer::InputEvent::LeftUp, kOkButton.x, kOkButton.y); },
  };
  onTick = [&] {
    layer::ShowPrimary(frame);
    if (!layer::DialogOpen()) return;
    looks.push_back(ScreenAt(bevel));
    if (dialogTicks < static_cast<int>(steps.size())) steps[dialogTicks]();
    ++dialogTicks;
  };
  headless::PushSysChar('/');
  EXPECT_EQ(RunLoop(), 7);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(looks, (std::vector<uint16_t>{white, white, grey, white, grey}));
}

TEST_F(AboutBoxTest, AQuitInsideTheBoxEndsItAndReachesTheProgramsLoop) {
  TickWith([] { PostQuitMessage(3); }, nullptr);
  onCommand = [this](WORD id) {
    if (id == IDM_ABOUT)
      result = DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_ABOUT), hwnd, TestDialogProc, 0);
  };
  headless::PushSysChar('/');
  EXPECT_EQ(RunLoop(), 3);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dialogTicks, 3);
  // Another template is no dialog of ours.
  EXPECT_EQ(DialogBoxParamA(NULL, MAKEINTRESOURCEA(99), hwnd, TestDialogProc, 0), -1);
}

TEST_F(AboutBoxTest, TheWindowManagersCloseEndsTheBoxOnly) {
  // The window manager's close (or Alt+F4 from it) while the box is open
  // cancels the box; the main window never hears of it and goes on.
  bool closeSeenAfterBox = false;
  int ticksAfterBox = 0;
  TickWith([] { headless::PushClose(); }, nullptr);
  onCommand = [this](WORD id) {
    if (id == IDM_ABOUT)
      result = DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_ABOUT), hwnd, TestDialogProc, 0);
  };
  const auto tick = onTick;
  onTick = [&, tick] {
    tick();
    if (result == -5) return;
    for (const Seen& s : seen) closeSeenAfterBox = closeSeenAfterBox || s.message == WM_CLOSE;
    if (++ticksAfterBox == 3) DestroyWindow(hwnd);
  };
  headless::PushSysChar('/');
  EXPECT_EQ(RunLoop(), 7);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialogTicks, 3);
  EXPECT_EQ(ticksAfterBox, 3) << "the game went on after the box";
  EXPECT_FALSE(closeSeenAfterBox);
}

// ------------------------------------------- dialogs of another program
// The layer serves a second program's compiled script (tests/layer/sample)
// with no knowledge of it: dialogs with other controls and ids, laid out
// from their templates.

HINSTANCE SampleModule() {
  static const HINSTANCE module =
      layer::OpenResourceModule(layer::kSampleResources, layer::kSampleResourcesSize);
  return module;
}

LPARAM initParamSeen = 0;
std::vector<WORD> commandsSeen;

// Ends the box with the first command it gets.
INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    initParamSeen = lParam;
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    commandsSeen.push_back(LOWORD(wParam));
    EndDialog(dialog, LOWORD(wParam) + 1000);
    return TRUE;
  }
  return FALSE;
}

class SampleDialogTest : public AboutBoxTest {
 protected:
  void Open(int id) {
    initParamSeen = 0;
    commandsSeen.clear();
    onCommand = [this, id](WORD command) {
      if (command != IDM_ABOUT) return;
      result = DialogBoxParamA(SampleModule(), MAKEINTRESOURCEA(id), hwnd, RecordingDialogProc, 4321);
      DestroyWindow(hwnd);
    };
  }
  static bool Ink(uint16_t pixel) { return pixel != layer::ToRgb565(RGB(192, 192, 192)); }
  // Whether any pixel of the screen's box (right and bottom exclusive) is
  // not the dialog's face.
  bool InkIn(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (Ink(ScreenAt(POINT{x, y}))) return true;
    return false;
  }
};

// Dialog 300 (DIALOGEX, 2 pixels a unit): client area at (20, 40) under a
// caption, push buttons 41, 42 (the default) and 43 in a row, 80 x 28
// pixels each, the first at (40, 100). Dialog 301 (DIALOG, DS_CENTER, no
// caption): 200 x 80 in a 3-pixel frame, its push button 51 at (120, 40)
// in the client area, 72 x 28.
constexpr POINT kSample41 = {80, 114}, kSample42 = {180, 114}, kSample43 = {280, 114};
constexpr int kCentredLeft = (W - 206) / 2 + 3, kCentredTop = (H - 86) / 2 + 3;
constexpr POINT kSample51 = {kCentredLeft + 156, kCentredTop + 54};

TEST_F(SampleDialogTest, ItsButtonsAndKeysSendTheirOwnIds) {
  const auto key = [](unsigned vk) {
    return [=] {
      headless::PushKey(vk);
      headless::PushKey(vk, layer::InputEvent::KeyUp);
    };
  };
  const auto click = [](POINT p) { return [=] { headless::PushClick(p.x, p.y); }; };
  struct Case {
    const char* what;
    int dialog;
    std::function<void()> act;
    WORD command;
  };
  const Case cases[] = {
      {"first button", 300, click(kSample41), 41},
      {"default button", 300, click(kSample42), 42},
      {"last button", 300, click(kSample43), 43},
      {"Enter: the default button", 300, key(VK_RETURN), 42},
      {"Space: the first tab stop", 300, key(VK_SPACE), 41},
      {"Escape", 300, key(VK_ESCAPE), IDCANCEL},
      {"no close box without WS_SYSMENU: Escape after a click there", 300,
       [] {
         headless::PushClick(343 - 3 - 2 - 8, 18 + 3 + 2 + 7);
         headless::PushKey(VK_ESCAPE);
       },
       IDCANCEL},
      {"a centred box's button", 301, click(kSample51), 51},
      {"Enter with no default button: IDOK", 301, key(VK_RETURN), IDOK},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Open(c.dialog);
    TickWith(nullptr, c.act);
    headless::PushSysChar('/');
    EXPECT_EQ(RunLoop(), 7) << c.what;
    EXPECT_EQ(initParamSeen, 4321) << c.what;
    EXPECT_EQ(commandsSeen, std::vector<WORD>{c.command}) << c.what;
    EXPECT_EQ(result, c.command + 1000) << c.what << ": EndDialog's result";
  }
}

// Dialog 301 has a German block of its own, whose button sends 52: the box
// comes in the thread's language, or the user's, by the loader's rules.
TEST_F(SampleDialogTest, ItsBoxComesInTheLanguageOfTheThreadOrTheUser) {
  struct Case {
    const char* what;
    LANGID user, thread;
    WORD command;
  };
  const Case cases[] = {
      {"no language: the neutral box", 0, 0, 51},
      {"a German user", 0x0407, 0, 52},
      {"an Austrian user: the same primary language", 0x0C07, 0, 52},
      {"a French user: the neutral box", 0x040C, 0, 51},
      {"a German thread for a French user", 0x040C, 0x0407, 52},
      {"a French thread for a German user", 0x0407, 0x040C, 51},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Start());
    headless::SetUserLanguage(c.user);
    if (c.thread != 0) SetThreadUILanguage(c.thread);
    Open(301);
    TickWith(nullptr, [] { headless::PushClick(kSample51.x, kSample51.y); });
    headless::PushSysChar('/');
    EXPECT_EQ(RunLoop(), 7) << c.what;
    EXPECT_EQ(commandsSeen, std::vector<WORD>{c.command}) << c.what;
  }
}

TEST_F(SampleDialogTest, ItsCaptionTextsAndIconStandWhereTheTemplateSays) {
  // Dialog 300: the caption above the client area, a centred line 280
  // pixels wide at (40, 56) in the client area's units doubled.
  bool looked = false;
  Open(300);
  TickWith(
      [&] {
        looked = true;
        EXPECT_EQ(ScreenAt(POINT{100, 25}), layer::ToRgb565(RGB(0, 0, 128))) << "caption";
        EXPECT_TRUE(InkIn(140, 56, 220, 72)) << "the centred line's middle";
        EXPECT_FALSE(InkIn(40, 56, 120, 72)) << "the centred line's left";
        EXPECT_TRUE(InkIn(40, 100, 120, 128)) << "button 41";
      },
      [] { headless::PushKey(VK_ESCAPE); });
  headless::PushSysChar('/');
  EXPECT_EQ(RunLoop(), 7);
  EXPECT_TRUE(looked);

  // Dialog 301: no caption, an icon at (8, 8) and a right-aligned line in
  // (60, 8) to (192, 24) of the client area.
  ASSERT_NO_FATAL_FAILURE(Start());
  looked = false;
  Open(301);
  const int x = kCentredLeft, y = kCentredTop;
  TickWith(
      [&] {
        looked = true;
        EXPECT_FALSE(InkIn(x, y, x + 200, y + 8)) << "the client area begins with the face";
        EXPECT_TRUE(InkIn(x + 8, y + 8, x + 40, y + 40)) << "the icon";
        EXPECT_TRUE(InkIn(x + 150, y + 8, x + 192, y + 24)) << "the right-aligned line's end";
        EXPECT_FALSE(InkIn(x + 60, y + 8, x + 130, y + 24)) << "the right-aligned line's start";
      },
      [] { headless::PushKey(VK_ESCAPE); });
  headless::PushSysChar('/');
  EXPECT_EQ(RunLoop(), 7);
  EXPECT_TRUE(looked);
}

TEST_F(SampleDialogTest, AnotherFaceLaysTheBoxOutInItsOwnUnits) {
  // Dialog 302 in Arial (8 points): a push button fills its client area,
  // so the client area's corners are the button's highlight and shadow.
  // Arial's letters are narrower and its cell lower than the System font's
  // 8 x 16 units, so the box is smaller than in System (246 x 106 pixels
  // with the frame); the check box is not drawn, and that is said.
  const uint16_t green = layer::ToRgb565(RGB(0, 160, 0));
  int left = W, top = H, right = 0, bottom = 0;
  uint16_t highlight = 0, shadow = 0, innerShadow = 0;
  bool looked = false;
  Open(302);
  TickWith(
      [&] {
        looked = true;
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x)
            if (ScreenAt(POINT{x, y}) != green) {
              left = std::min(left, x), right = std::max(right, x + 1);
              top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
        highlight = ScreenAt(POINT{left + 3, top + 3});
        shadow = ScreenAt(POINT{right - 4, bottom - 4});
        innerShadow = ScreenAt(POINT{right - 5, bottom - 5});
      },
      [] { headless::PushKey(VK_ESCAPE); });
  testing::internal::CaptureStderr();
  headless::PushSysChar('/');
  EXPECT_EQ(RunLoop(), 7);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(looked);
  SCOPED_TRACE(testing::Message() << "the box at " << left << ", " << top << " to " << right << ", " << bottom);
  EXPECT_LT(right - left, 246);
  EXPECT_GT(right - left, 6 + 120);  // more than a pixel a unit
  EXPECT_LT(bottom - top, 106);
  EXPECT_GT(bottom - top, 6 + 50);
  EXPECT_EQ(highlight, layer::ToRgb565(RGB(255, 255, 255)));
  EXPECT_EQ(shadow, layer::ToRgb565(RGB(0, 0, 0)));
  EXPECT_EQ(innerShadow, layer::ToRgb565(RGB(128, 128, 128)));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("72"), std::string::npos) << said;
}

// A template's every field lies within its data, the last control's extra
// data too. A template that just holds its controls is opened; one whose
// control count or extra data runs past its end is refused, and the one
// line said names the part at fault (no control is named before it, not
// even one that would not be drawn). Dialogs 300 (DIALOGEX, 4 controls),
// 301 (DIALOG, 3) and 302 (DIALOG, 2, one a check box) of the sample.
TEST_F(WindowTest, ADamagedDialogTemplateIsRefusedNamingItsFault) {
  struct Change {
    int count = 0;          // added to the control count
    int extra = -1;         // the last control's extra data count, if >= 0
    size_t extraBytes = 0;  // bytes of extra data put after it
    size_t cut = 0;         // bytes cut off the end
    size_t keep = 0;        // if > 0, only these first bytes are kept
  };
  const auto changed = [](int dialog, const Change& c) {
    const layer::ResourceBytes original = layer::FindResourceBytes(SampleModule(), layer::kDialogType, dialog);
    std::vector<unsigned char> bytes(original.data, original.data + original.size);
    EXPECT_EQ(layer::Little16(&bytes[bytes.size() - 2]), 0) << "the last control has no extra data";
    const size_t countAt = dialog == 300 ? 16 : 8;
    const auto put16 = [&](size_t at, int value) {
      bytes[at] = static_cast<unsigned char>(value & 0xFF);
      bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    };
    put16(countAt, layer::Little16(&bytes[countAt]) + c.count);
    if (c.extra >= 0) put16(bytes.size() - 2, c.extra);
    bytes.insert(bytes.end(), c.extraBytes, 0x5A);
    bytes.resize(c.keep > 0 ? c.keep : bytes.size() - c.cut);
    return bytes;
  };
  struct Case {
    const char* what;
    int dialog;
    Change change;
    const char* said;  // nullptr: opened; else what is said, of a template of %zu bytes
  };
  const Case cases[] = {
      {"as compiled", 300, {}, nullptr},
      {"as compiled", 301, {}, nullptr},
      {"a control more than there are", 300, {1}, "control 5 of 5 runs past its %zu bytes"},
      {"a control more than there are", 301, {1}, "control 4 of 4 runs past its %zu bytes"},
      {"a control more, after a check box", 302, {1}, "control 3 of 3 runs past its %zu bytes"},
      {"a thousand controls more", 301, {1000}, "control 4 of 1003 runs past its %zu bytes"},
      {"its last byte cut", 300, {0, -1, 0, 1}, "control 4 of 4 runs past its %zu bytes"},
      {"extra data that ends it", 300, {0, 6, 6}, nullptr},
      {"extra data that ends it", 301, {0, 2, 2}, nullptr},
      {"extra data a byte past its end", 300, {0, 7, 6},
       "the 7 bytes of extra data of control 4 of 4 run past its %zu bytes"},
      {"extra data a byte past its end", 301, {0, 3, 2},
       "the 3 bytes of extra data of control 3 of 3 run past its %zu bytes"},
      {"its header cut", 300, {0, -1, 0, 0, 30}, "its header runs past its %zu bytes"},
  };
  static std::vector<std::vector<unsigned char>> files;  // modules keep pointers to them
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ", dialog " << c.dialog);
    const std::vector<unsigned char> dialog = changed(c.dialog, c.change);
    files.push_back(res_bytes::File({{layer::kDialogType, 900, dialog}}));
    const HINSTANCE module = layer::OpenResourceModule(files.back().data(), files.back().size());
    if (c.said == nullptr) headless::PushKey(VK_ESCAPE);  // what ends an opened box
    testing::internal::CaptureStderr();
    const INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(900), hwnd, RecordingDialogProc, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.said == nullptr) {
      EXPECT_EQ(result, IDCANCEL + 1000);
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(result, -1);
      char fault[160];
      std::snprintf(fault, sizeof fault, c.said, dialog.size());
      EXPECT_EQ(said, std::string("vardholm: dialog 900: its template is damaged: ") + fault + "\n");
    }
  }
}

// The sample's accelerators: F5 a virtual key without Alt, Alt+"q" a
// character with Alt, "n" a character without: each matches only its own
// kind of message, with Alt held or not as it says.
TEST_F(WindowTest, AcceleratorsWithAndWithoutAltMatchOnlyTheirOwnKeys) {
  const HACCEL table = LoadAcceleratorsA(SampleModule(), MAKEINTRESOURCEA(20));
  ASSERT_NE(table, nullptr);
  constexpr LPARAM kAlt = LPARAM{1} << 29;
  struct Case {
    const char* what;
    UINT message;
    WPARAM key;
    LPARAM lParam;
    int command;  // 0: none
  } cases[] = {
      {"F5", WM_KEYDOWN, 0x74, 0, 61},
      {"Alt+F5", WM_SYSKEYDOWN, 0x74, kAlt, 0},
      {"F5 as a character", WM_CHAR, 0x74, 0, 0},
      {"Alt+q", WM_SYSCHAR, 'q', kAlt, 62},
      {"q", WM_CHAR, 'q', 0, 0},
      {"Q with Alt", WM_SYSCHAR, 'Q', kAlt, 0},
      {"the q key, Alt held", WM_SYSKEYDOWN, 'Q', kAlt, 0},
      {"n", WM_CHAR, 'n', 0, 63},
      {"Alt+n", WM_SYSCHAR, 'n', kAlt, 0},
      {"the n key", WM_KEYDOWN, 'N', 0, 0},
  };
  for (const Case& c : cases) {
    seen.clear();
    MSG msg = {hwnd, c.message, c.key, c.lParam | 1, 0, {0, 0}};
    EXPECT_EQ(TranslateAcceleratorA(hwnd, table, &msg) != 0, c.command != 0) << c.what;
    const bool sent = seen.size() == 1 && seen[0].message == WM_COMMAND;
    EXPECT_EQ(sent ? static_cast<int>(LOWORD(seen[0].wParam)) : 0, c.command) << c.what;
  }
}

TEST_F(WindowTest, MessageBoxesAreLoggedAsPassedAndAnswerOk) {
  EXPECT_EQ(MessageBoxA(NULL, "Error of initialization", "ERROE", MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxA(hwnd, "Error Loading Icon", "", MB_OK), IDOK);
  const auto& boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Error of initialization");
  EXPECT_EQ(boxes[0].caption, "ERROE");
  EXPECT_EQ(boxes[0].type, MB_ICONERROR);
  EXPECT_EQ(boxes[1].caption, "");
  EXPECT_EQ(boxes[1].type, MB_OK);
}

}  // namespace
