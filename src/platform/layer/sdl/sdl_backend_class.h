// The SDL backend's one class, declared for the files that each hold one
// of its concerns: its life (sdl_backend.cpp), the window (sdl_window.cpp),
// input and the pointer (sdl_input.cpp), the pixels sent to the window
// (sdl_present.cpp) and the cursor's shapes (sdl_cursor.cpp).
//
// On a desktop scaled by a whole number s the game sees a screen s times
// smaller: each of its pixels is shown as an s x s block, and every pointer
// position is divided by s on the way in and multiplied on the way out.
// A screen of another size than the desktop's (a display mode the program
// set) is shown the same way through its fit (screen_fit.h): centred,
// black around, at a whole scale or smoothly, the pointer mapped through
// the fit and clamped to the screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/screen_fit.h"
#include "layer/user/language.h"
#include "wayland_frames.h"

namespace sdl {

class SdlBackend final : public layer::Backend {
 public:
  // Starts SDL's video; with no display the backend still answers.
  void Start();
  // Closes the window, frees the cursors and stops SDL's video.
  void Stop();

  bool HasDisplay() override { return video_; }
  int ScreenWidth() override;
  int ScreenHeight() override;
  bool SetScreenSize(int width, int height) override;
  bool OpenWindow(const char* titleUtf8, const layer::IconImage* icon, bool topmost) override;
  void CloseWindow() override;
  bool PollEvent(layer::InputEvent& event) override;
  void WaitForEvent(uint32_t timeoutMs) override;
  // On X11 the wait is a poll of the display's connection, the watched
  // sockets with it.
  bool WaitsOnSockets() override;
  uint64_t MonotonicMs() override { return SDL_GetTicks64(); }
  std::time_t WallSeconds() override { return std::time(nullptr); }
  void Present(const layer::Image565& frame, const uint8_t* changedRows,
               const layer::ChangedSpan* changedSpans = nullptr) override;
  POINT PointerPosition() override;
  void WarpPointer(int x, int y) override;
  void ConfinePointer(const RECT* rect) override;
  void ShowCursorImage(const layer::IconImage* cursor) override;
  void HideCursor() override;
  void ShowMessageBox(const char* textUtf8, const char* captionUtf8, bool error) override;
  void PlaySound(const char* file) override;
  void StopSound(const char* file) override;
  // The language of the locale's messages (LC_ALL, LC_MESSAGES, LANG).
  LANGID UserLanguage() override {
    return layer::LanguageOfLocale(SDL_getenv("LC_ALL"), SDL_getenv("LC_MESSAGES"), SDL_getenv("LANG"));
  }

 private:
  struct CachedCursor {
    const layer::IconImage* image = nullptr;
    SDL_Cursor* cursor = nullptr;
  };

  // Picks SDL's video driver for the display there is; false when there is
  // none to try.
  static bool ChooseVideoDriver();
  // What was tried, for the line that says why the game cannot start.
  static std::string DisplayNamed();
  SDL_DisplayMode DesktopMode();
  void ChooseMonitor();
  SDL_Rect GameMonitor();
  void KeepToTheVisiblePart(const SDL_Rect& desktop);
  // The desktop's part the screen is shown in (window pixels).
  int AreaWidth();
  int AreaHeight();
  // A pointer position between the window's pixels and the screen's: at
  // the desktop's scale, or through the fit of a screen of another size
  // (clamped to it; a window pixel where the pointer was put reads back as
  // the point it was put at).
  POINT WindowToScreen(int x, int y) const {
    if (modeWidth_ == 0) return POINT{x / scale_, y / scale_};
    if (x == warpedAt_.x && y == warpedAt_.y) return warpedTo_;
    return POINT{fit_.x.ToScreenClamped(x), fit_.y.ToScreenClamped(y)};
  }
  POINT ScreenToWindow(int x, int y) const {
    if (modeWidth_ == 0) return POINT{x * scale_, y * scale_};
    return POINT{fit_.x.ToWindow(x), fit_.y.ToWindow(y)};
  }

  // sdl_present.cpp
  // The window's pixels and their sending: on Wayland our own buffers
  // (wayland_frames.h) where the window's pixels are the output's, else
  // SDL's window surface.
  SDL_Surface* WindowPixels();
  void SendPixels(const SDL_Rect* rects, int count);
  void Show(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* changedRows,
            const layer::ChangedSpan* changedSpans);
  void SendShown(SDL_Surface& surface, bool wholeFrame);
  void ConvertChangedSpans(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* changedRows,
                           const layer::ChangedSpan* changedSpans);
  void ShowFitted(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* changedRows,
                  const layer::ChangedSpan* changedSpans);
  void Repaint();
  void Convert(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* rows);
  void WriteRow(const uint16_t* in, int width, SDL_Surface& surface, int y);
  void ConvertRow(const uint16_t* in, uint8_t* out, int width, const SDL_PixelFormat& format);
  void BuildTables(const SDL_PixelFormat& format);

  // sdl_cursor.cpp
  SDL_Cursor* CursorFor(const layer::IconImage& image);
  SDL_Cursor* Arrow();
  void FreeCursors();

  // sdl_taken_pointer.cpp: where the system cannot move or hold its own
  // pointer, the backend takes it and draws the game's cursor itself.
  enum class PointerWay : uint8_t {
    System,     // X11: warps and barriers hold the system's pointer
    XWayland,   // warps and barriers hold only while the cursor is hidden
    Relative,   // Wayland: a locked pointer, moved by its relative motion
  };
  void ChoosePointerWay();
  void TakePointer();
  void GiveBackPointer();
  void ShowSystemCursor();
  void MoveDrawnCursor();
  // sdl_drawn_cursor.cpp: the drawn cursor, taken off the window's pixels
  // before a frame is written there and put back on after, at cursorPoint_.
  void UndrawCursor(SDL_Surface& surface);
  void DrawCursor(SDL_Surface& surface);
  void PrepareDrawnShape(const SDL_PixelFormat& format);

  // sdl_input.cpp
  bool Translate(const SDL_Event& e, layer::InputEvent& event);
  static int WatchServerPointer(void* backend, SDL_Event* e);
  void KeepToItsMonitor();
  void StartWatchingServerPointer();

  bool video_ = false;
  std::string noDisplay_;  // why there is no display
  int scale_ = 1;  // the desktop's, see DesktopScale
  // The screen's size where a display mode made it another than the
  // desktop's (0: the desktop's), and its picture scaled into the window.
  int modeWidth_ = 0, modeHeight_ = 0;
  layer::ScreenFit fit_;  // while modeWidth_ is set: made when the mode is
  layer::ScaledPicture scaled_;
  std::vector<uint32_t> scaledPixels_;  // for a window of another format than 32-bit whole bytes
  SDL_Rect monitor_ = {0, 0, 0, 0};  // the monitor the game started on (0 wide: the whole display)
  SDL_Window* window_ = nullptr;
  // The part of the window the screen shows, in screen pixels, when the
  // window manager did not make it full screen (0: it did).
  int visibleWidth_ = 0, visibleHeight_ = 0;
  // Where the full-screen window started (0 wide when it did not), how
  // often it has lately been put back there, and when last.
  SDL_Rect home_ = {0, 0, 0, 0};
  int homeTries_ = 0;
  uint64_t homeTriedAtMs_ = 0;
  Uint32 formatKey_ = SDL_PIXELFORMAT_UNKNOWN;
  Uint32 red_[32] = {};
  Uint32 green_[64] = {};
  Uint32 blue_[32] = {};
  // The window pixels the last frame went into, and their size then.
  SDL_Surface* shownSurface_ = nullptr;
  int shownWidth_ = 0, shownHeight_ = 0;
  std::vector<layer::ChangedBand> changedBands_;
  std::vector<SDL_Rect> bands_;
  std::vector<uint8_t> scaledRow_;  // one row in the window's format, before it is widened
  bool framePresented_ = false;
  bool altCharFromKey_ = false;
  POINT lastWarp_ = {0, 0};
  bool confined_ = false;
  // Where the X server's last event for the window put the pointer.
  bool serverPointerKnown_ = false;
  POINT serverPointer_ = {0, 0};
  SDL_Rect confinement_ = {0, 0, 0, 0};  // in the window's pixels, while confined_
  RECT confinedTo_ = {0, 0, 0, 0};  // the same in the screen's pixels
  // The last warp, in the screen's pixels and where it put the pointer in
  // the window's: where a shrunk picture shows several screen pixels in
  // one window pixel, a pointer still there is still where it was put.
  POINT warpedTo_ = {0, 0};
  POINT warpedAt_ = {-1, -1};
  bool onWayland_ = false;  // SDL's video runs on the Wayland driver
  WaylandFrames waylandFrames_;
  bool waylandFramesRefused_ = false;
  PointerWay pointerWay_ = PointerWay::System;
  bool taken_ = false;  // the pointer is the backend's, its cursor drawn
  // The shape the game last asked for (nullptr: the arrow), or none shown.
  const layer::IconImage* shape_ = nullptr;
  bool shapeHidden_ = false;
  // The drawn cursor's pixels in the window's format, with a mask of those
  // it covers, made for shapeDrawn_ (drawnFormat_, the scale).
  const layer::IconImage* shapeDrawn_ = nullptr;
  bool shapeReady_ = false;
  Uint32 drawnFormat_ = SDL_PIXELFORMAT_UNKNOWN;
  int drawnW_ = 0, drawnH_ = 0, drawnHotX_ = 0, drawnHotY_ = 0;
  std::vector<Uint32> drawnPixels_;
  std::vector<uint8_t> drawnMask_;
  // Where the cursor stands on the window's pixels, and what it covers there.
  bool cursorOn_ = false;
  SDL_Rect cursorAt_ = {0, 0, 0, 0};
  SDL_Rect cursorWas_ = {0, 0, 0, 0};  // to be sent with the next update
  std::vector<Uint32> underCursor_;
  bool cursorMoved_ = false;
  // Where the pointer was last seen or put, in the window's pixels.
  POINT cursorPoint_ = {0, 0};
  CachedCursor cursors_[8];
  SDL_Cursor* arrow_ = nullptr;  // the system's arrow, made when first shown
};

// The one backend main() installs.
SdlBackend& TheBackend();

// Whether SDL's video runs on X11.
bool OnX11();

}  // namespace sdl
