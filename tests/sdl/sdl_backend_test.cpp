// The SDL backend without a display of its own: on SDL's dummy video
// driver (a window whose pixels are plain memory), or in a virtual X
// display at a desktop scale of 2, as the ctest cases run it. Frames are
// handed to the backend as the layer hands them, and the window's pixels
// are read back: every game pixel is shown as the 16-bit display shows it
// (the colour the headless screen holds), as an s x s block at scale s;
// the rows flagged as changed are the ones rewritten; pointer positions
// are mapped through the scale, both ways.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas.h"
#include "layer/core/backend.h"
#include "layer/core/screen_fit.h"
#include "layer/sdl/sdl_backend.h"
#include "sdl_window.h"

namespace {

class SdlBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sdl::InstallBackend();
    layer::Backend& backend = layer::CurrentBackend();
    ASSERT_TRUE(backend.HasDisplay()) << "no SDL video: " << SDL_GetError();
    ASSERT_TRUE(backend.OpenWindow("sdl backend test", nullptr, false));
    window = TheWindow();
    ASSERT_NE(window, nullptr);
  }
  static void TearDownTestSuite() {
    window = nullptr;
    sdl::Shutdown();
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr);
    W = Backend().ScreenWidth();
    H = Backend().ScreenHeight();
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    scale = mode.w / W;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(mode.h / H, scale);
    if (const char* asked = SDL_getenv("GDK_SCALE")) {
      ASSERT_EQ(scale, SDL_atoi(asked)) << "the desktop scale asked for";
    }
  }
  static layer::Backend& Backend() { return layer::CurrentBackend(); }

  // Hands SDL the event and returns what the backend makes of it, after
  // whatever was queued before (warps queue moves). SDL ends a round of
  // polling at a marker it queues after the events it has, so the event
  // may take a second round.
  static layer::InputEvent Translated(SDL_Event e) {
    layer::InputEvent event;
    for (int idle = 0; idle < 3;) idle = Backend().PollEvent(event) ? 0 : idle + 1;
    EXPECT_EQ(SDL_PushEvent(&e), 1);
    event = {};
    for (int round = 0; round < 3 && event.kind == layer::InputEvent::None; ++round)
      if (!Backend().PollEvent(event)) event = {};
    return event;
  }

  // The window pixels of rows [from, to) of the game that are not the
  // frame's pixel as the headless screen shows it; the first is described.
  int WrongPixels(const layer::Image565& frame, int from, int to, std::string* first) const {
    int wrong = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < W; ++x)
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) {
            const COLORREF want = layer::FromRgb565(frame.Row(y)[x]);
            const COLORREF seen = WindowPixel(window, x * scale + dx, y * scale + dy);
            if (seen == want) continue;
            if (wrong++ == 0 && first != nullptr)
              *first = "game pixel " + std::to_string(x) + ", " + std::to_string(y) + " block " +
                       std::to_string(dx) + ", " + std::to_string(dy);
          }
    return wrong;
  }

  static SDL_Window* window;
  int W = 0, H = 0, scale = 1;
};
SDL_Window* SdlBackendTest::window = nullptr;

// Every red, green and blue level of a 16-bit pixel, and pixels that
// differ from their neighbours, in rows that are not a whole number of
// conversion steps wide.
layer::Image565 TestFrame(int w, int h, uint32_t seed) {
  layer::Image565 frame;
  frame.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint16_t p;
      switch (y % 4) {
        case 0: p = static_cast<uint16_t>((x % 32) << 11 | (x % 64) << 5 | (31 - x % 32)); break;
        case 1: p = static_cast<uint16_t>(x * 2654435761u >> 7); break;
        default: p = static_cast<uint16_t>(Next(seed)); break;
      }
      frame.Row(y)[x] = p;
    }
  return frame;
}

TEST_F(SdlBackendTest, EveryGamePixelIsShownAsTheSixteenBitDisplayShowsIt) {
  const layer::Image565 frame = TestFrame(W, H, 7);
  Backend().Present(frame, nullptr);
  std::string first;
  EXPECT_EQ(WrongPixels(frame, 0, H, &first), 0) << "first: " << first << ", scale " << scale;
}

TEST_F(SdlBackendTest, OnlyTheFlaggedRowsAreRewritten) {
  const layer::Image565 before = TestFrame(W, H, 11);
  Backend().Present(before, nullptr);
  // The first frame of flagged rows after whole frames may be taken whole
  // (the backend starts there what it keeps of the window's pixels): one
  // with no row changed settles that.
  const std::vector<uint8_t> none(static_cast<size_t>(H), 0);
  Backend().Present(before, none.data());
  // Every pixel of the next frame differs, but only some rows are flagged: bands
  // of one row and of several, at the top, within and at the bottom. The
  // flagged rows show the new frame; the others still show the old one, so
  // a backend that sent more than it was told would show here.
  layer::Image565 after = before;
  for (uint16_t& p : after.Pixels()) p = static_cast<uint16_t>(~p);
  std::vector<uint8_t> changed(static_cast<size_t>(H), 0);
  for (int y : {0, 5, 6, 7, H / 2, H - 2, H - 1}) changed[static_cast<size_t>(y)] = 1;
  Backend().Present(after, changed.data());
  for (int y = 0; y < H; ++y) {
    std::string first;
    if (changed[static_cast<size_t>(y)]) {
      ASSERT_EQ(WrongPixels(after, y, y + 1, &first), 0) << "flagged row " << y << ": " << first;
    } else {
      ASSERT_EQ(WrongPixels(before, y, y + 1, &first), 0) << "row " << y << " was not flagged: " << first;
    }
  }
  // The flagged rows put back as they were: the window shows the first
  // frame again, so a backend that compares with a copy of the window it
  // forgot to update (still the first frame) and finds nothing changed shows.
  Backend().Present(before, changed.data());
  for (int y = 0; y < H; ++y) {
    std::string first;
    ASSERT_EQ(WrongPixels(before, y, y + 1, &first), 0) << "row " << y << " put back: " << first;
  }
  // A whole frame again (nullptr: any row may have changed) puts all right.
  Backend().Present(after, nullptr);
  std::string first;
  EXPECT_EQ(WrongPixels(after, 0, H, &first), 0) << first;
}

TEST_F(SdlBackendTest, PointerPositionsAreMappedThroughTheScale) {
  struct Case {
    Uint32 type;
    int windowX, windowY;  // in window pixels
    layer::InputEvent::Kind kind;
  };
  const int right = W * scale - 1, bottom = H * scale - 1;
  const Case cases[] = {
      {SDL_MOUSEMOTION, 0, 0, layer::InputEvent::MouseMove},
      {SDL_MOUSEMOTION, 2 * scale - 1, 3 * scale, layer::InputEvent::MouseMove},
      {SDL_MOUSEBUTTONDOWN, right, bottom, layer::InputEvent::LeftDown},
      {SDL_MOUSEBUTTONUP, 101 * scale + scale - 1, 57 * scale, layer::InputEvent::LeftUp},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    if (c.type == SDL_MOUSEMOTION) {
      e.motion.windowID = SDL_GetWindowID(window);
      e.motion.x = c.windowX;
      e.motion.y = c.windowY;
    } else {
      e.button.windowID = SDL_GetWindowID(window);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = c.windowX;
      e.button.y = c.windowY;
    }
    const layer::InputEvent event = Translated(e);
    EXPECT_EQ(event.kind, c.kind) << "window " << c.windowX << ", " << c.windowY;
    EXPECT_EQ(event.x, c.windowX / scale) << "window " << c.windowX << ", " << c.windowY;
    EXPECT_EQ(event.y, c.windowY / scale) << "window " << c.windowX << ", " << c.windowY;
  }
  // A warp goes to the game pixel's block, and reads back as that pixel.
  for (POINT p : {POINT{0, 0}, POINT{W - 1, H - 1}, POINT{W / 3, H / 2 + 1}}) {
    Backend().WarpPointer(p.x, p.y);
    const POINT seen = Backend().PointerPosition();
    EXPECT_EQ(seen.x, p.x) << "warped to " << p.x << ", " << p.y;
    EXPECT_EQ(seen.y, p.y) << "warped to " << p.x << ", " << p.y;
  }
}

// Moves the pointer as a mouse does, by (dx, dy) window pixels from where
// it is (xdotool's relative move, which the X server's pointer barriers
// stop as they stop a mouse), and waits until the backend has seen the
// move's end: its position stays put over a few polls.
POINT MovedBy(int dx, int dy) {
  const std::string command = "xdotool mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  layer::Backend& backend = layer::CurrentBackend();
  POINT seen = backend.PointerPosition();
  for (int still = 0, round = 0; still < 5 && round < 200; ++round) {
    layer::InputEvent event;
    while (backend.PollEvent(event)) {
    }
    SDL_Delay(5);
    const POINT now = backend.PointerPosition();
    still = now.x == seen.x && now.y == seen.y ? still + 1 : 0;
    seen = now;
  }
  return seen;
}

// A confinement in game pixels holds the pointer to the window pixels of
// the game pixels' blocks: SDL is asked to hold it to the rectangle the
// blocks make, and on X11 a relative move far past each edge stops on the
// rectangle's edge pixels, where the game reads the first and last column
// and row the rectangle holds. The rectangle's edges are odd, so that a
// side left unscaled or scaled from the wrong corner lands elsewhere.
TEST_F(SdlBackendTest, AConfinementHoldsThePointerToTheBlocksOfItsGamePixels) {
  const RECT area = {W / 4 + 1, H / 3 + 1, W / 2 + 3, H / 2 + 5};
  Backend().ConfinePointer(&area);
  const SDL_Rect* held = SDL_GetWindowMouseRect(window);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->x, area.left * scale);
  EXPECT_EQ(held->y, area.top * scale);
  EXPECT_EQ(held->w, (area.right - area.left) * scale);
  EXPECT_EQ(held->h, (area.bottom - area.top) * scale);
  if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
    Backend().WarpPointer((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    struct Move {
      const char* toward;
      int dx, dy;
      long x, y;  // the game pixel it stops on; -1: the one it started on
    };
    const Move moves[] = {
        {"the right", 4 * W, 0, area.right - 1, -1},
        {"the bottom", 0, 4 * H, -1, area.bottom - 1},
        {"the left", -4 * W, 0, area.left, -1},
        {"the top", 0, -4 * H, -1, area.top},
    };
    for (const Move& m : moves) {
      const POINT from = Backend().PointerPosition();
      const POINT at = MovedBy(m.dx, m.dy);
      EXPECT_EQ(at.x, m.x < 0 ? from.x : m.x) << "moved toward " << m.toward << " at scale " << scale;
      EXPECT_EQ(at.y, m.y < 0 ? from.y : m.y) << "moved toward " << m.toward << " at scale " << scale;
    }
  }
  Backend().ConfinePointer(nullptr);
  EXPECT_EQ(SDL_GetWindowMouseRect(window), nullptr);
}

// A key's press, its repeats while held, and its release, as SDL reports
// them: the repeats are presses that say so.
TEST_F(SdlBackendTest, KeyPressesSayWhetherTheyRepeat) {
  struct Case {
    Uint32 type;
    SDL_Keycode key;
    Uint16 mod;
    Uint8 repeat;
    layer::InputEvent::Kind kind;
    unsigned code;
  };
  const Case cases[] = {
      {SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, 0, layer::InputEvent::KeyDown, VK_ESCAPE},
      {SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, 1, layer::InputEvent::KeyDown, VK_ESCAPE},
      {SDL_KEYUP, SDLK_ESCAPE, KMOD_NONE, 0, layer::InputEvent::KeyUp, VK_ESCAPE},
      {SDL_KEYDOWN, SDLK_F4, KMOD_LALT, 1, layer::InputEvent::SysKeyDown, VK_F4},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = c.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = c.repeat;
    e.key.keysym.sym = c.key;
    e.key.keysym.mod = c.mod;
    const layer::InputEvent event = Translated(e);
    EXPECT_EQ(event.kind, c.kind);
    EXPECT_EQ(event.code, c.code);
    EXPECT_EQ(event.repeat, c.repeat != 0);
  }
}

// A screen of another size than the desktop's (a display mode the game
// set): the window shows it whole where its fit puts it, black around, a
// whole scale in sharp blocks and a smooth one with its flat areas exact;
// the pointer's positions are mapped through the fit and clamped to the
// screen, a warp reads back as the point it went to, and a confinement
// holds the window pixels that show its rectangle. The desktop's own size
// brings the desktop's screen back.
TEST_F(SdlBackendTest, AScreenOfAnotherSizeIsShownWholeCentredBlackAround) {
  SDL_DisplayMode mode;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  struct Case {
    const char* name;
    int w, h;
  };
  const Case cases[] = {
      {"2x with a margin", mode.w / 2 - 20, mode.h / 2 - 12},
      {"larger than the desktop: shrunk", mode.w + mode.w / 4, mode.h + mode.h / 2},
      {"a little smaller: grown smoothly", mode.w * 3 / 4, mode.h * 2 / 3},
  };
  constexpr uint16_t kRed = 0xF800, kBlue = 0x001F, kWhite = 0xFFFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Backend().SetScreenSize(c.w, c.h));
    ASSERT_EQ(Backend().ScreenWidth(), c.w);
    ASSERT_EQ(Backend().ScreenHeight(), c.h);
    const layer::ScreenFit fit = layer::FitScreen(c.w, c.h, mode.w, mode.h);
    ASSERT_GT(fit.x.offset + fit.y.offset, 0) << "the case shows no black around";
    // Red on the left, blue on the right, one white pixel.
    layer::Image565 frame;
    frame.Resize(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) frame.Row(y)[x] = x < c.w / 2 ? kRed : kBlue;
    const POINT white = {c.w / 3, c.h / 3};
    frame.Row(white.y)[white.x] = kWhite;
    Backend().Present(frame, nullptr);
    const int left = fit.x.offset, top = fit.y.offset, right = left + fit.x.shown, bottom = top + fit.y.shown;
    for (POINT p : {POINT{0, 0}, POINT{left - 1, top - 1}, POINT{right, bottom}, POINT{mode.w - 1, mode.h - 1},
                    POINT{left - 1, (top + bottom) / 2}, POINT{(left + right) / 2, top - 1}}) {
      if (p.x < 0 || p.y < 0 || p.x >= mode.w || p.y >= mode.h) continue;
      if (p.x >= left && p.x < right && p.y >= top && p.y < bottom) continue;
      EXPECT_EQ(WindowPixel(window, p.x, p.y), RGB(0, 0, 0)) << "around, at " << p.x << ", " << p.y;
    }
    EXPECT_EQ(WindowPixel(window, left + 2, top + 2), layer::FromRgb565(kRed));
    EXPECT_EQ(WindowPixel(window, right - 3, bottom - 3), layer::FromRgb565(kBlue));
    if (fit.scale >= 1) {
      for (int k = 0; k < fit.scale; ++k)
        EXPECT_EQ(WindowPixel(window, left + white.x * fit.scale + k, top + white.y * fit.scale + k),
                  layer::FromRgb565(kWhite));
      EXPECT_EQ(WindowPixel(window, left + white.x * fit.scale - 1, top + white.y * fit.scale),
                layer::FromRgb565(kRed));
    }

    // The pointer, through the fit.
    const POINT fromWindow[][2] = {
        {{0, 0}, {0, 0}},
        {{mode.w - 1, mode.h - 1}, {fit.x.ToScreenClamped(mode.w - 1), fit.y.ToScreenClamped(mode.h - 1)}},
        {{mode.w - 1, top - 1}, {c.w - 1, 0}},
        {{left, top}, {0, 0}},
        {{fit.x.ToWindow(white.x), fit.y.ToWindow(white.y)}, {fit.x.ToScreen(fit.x.ToWindow(white.x)),
                                                              fit.y.ToScreen(fit.y.ToWindow(white.y))}},
    };
    for (const auto& pair : fromWindow)
      for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN}) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
          e.motion.windowID = SDL_GetWindowID(window);
          e.motion.x = pair[0].x;
          e.motion.y = pair[0].y;
        } else {
          e.button.windowID = SDL_GetWindowID(window);
          e.button.button = SDL_BUTTON_LEFT;
          e.button.x = pair[0].x;
          e.button.y = pair[0].y;
        }
        const layer::InputEvent event = Translated(e);
        EXPECT_EQ(event.x, pair[1].x) << "window " << pair[0].x << ", " << pair[0].y << " event " << type;
        EXPECT_EQ(event.y, pair[1].y) << "window " << pair[0].x << ", " << pair[0].y << " event " << type;
      }
    for (POINT p : {POINT{0, 0}, POINT{c.w - 1, c.h - 1}, white, POINT{c.w / 2 + 1, c.h - 2}}) {
      Backend().WarpPointer(p.x, p.y);
      const POINT seen = Backend().PointerPosition();
      EXPECT_EQ(seen.x, p.x) << "warped to " << p.x << ", " << p.y;
      EXPECT_EQ(seen.y, p.y) << "warped to " << p.x << ", " << p.y;
    }
    const RECT area = {c.w / 4 + 1, c.h / 3 + 1, c.w / 2 + 3, c.h / 2 + 5};
    Backend().ConfinePointer(&area);
    const SDL_Rect* held = SDL_GetWindowMouseRect(window);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->x, fit.x.ToWindow(area.left));
    EXPECT_EQ(held->y, fit.y.ToWindow(area.top));
    EXPECT_EQ(held->x + held->w, fit.x.ToWindow(area.right));
    EXPECT_EQ(held->y + held->h, fit.y.ToWindow(area.bottom));
    Backend().ConfinePointer(nullptr);
  }
  // The desktop's size: its own screen again, shown from the corner.
  ASSERT_TRUE(Backend().SetScreenSize(mode.w / scale, mode.h / scale));
  EXPECT_EQ(Backend().ScreenWidth(), W);
  EXPECT_EQ(Backend().ScreenHeight(), H);
  const layer::Image565 frame = TestFrame(W, H, 5);
  Backend().Present(frame, nullptr);
  std::string first;
  EXPECT_EQ(WrongPixels(frame, 0, H, &first), 0) << first;
}

// The window manager's close and the system's signals (SIGINT, SIGTERM,
// which SDL turns into its quit event) are each one close, in any order and
// however many closes came before.
TEST_F(SdlBackendTest, EveryCloseAndEverySignalIsOneClose) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = SDL_GetWindowID(window);
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  for (const SDL_Event& e : {close, quit, quit, close, quit}) {
    SCOPED_TRACE(e.type == SDL_QUIT ? "quit" : "close");
    EXPECT_EQ(Translated(e).kind, layer::InputEvent::Close);
  }
  // A signal itself, after all those.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    layer::InputEvent event;
    for (int idle = 0; idle < 3;) idle = Backend().PollEvent(event) ? 0 : idle + 1;
    ASSERT_EQ(raise(signal), 0);
    event = {};
    for (int round = 0; round < 3 && event.kind == layer::InputEvent::None; ++round)
      if (!Backend().PollEvent(event)) event = {};
    EXPECT_EQ(event.kind, layer::InputEvent::Close);
  }
}

}  // namespace
