// The backend interface: what the SDL, headless and web backends give the
// layer (a screen, input, clocks, sound and message boxes).
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "layer/core/icon_image.h"
#include "layer/core/image.h"
#include "layer/core/win32.h"

namespace layer {

struct InputEvent {
  // SysKeyDown is a key pressed with Alt held. FocusLost and FocusGained:
  // another window took the keyboard focus, and the window has it back.
  enum Kind : uint8_t {
    None, LeftDown, LeftUp, KeyDown, KeyUp, SysKeyDown, SysChar, Close, MouseMove, FocusLost, FocusGained
  };
  Kind kind = None;
  int x = 0;          // pointer position, for LeftDown, LeftUp and MouseMove
  int y = 0;
  unsigned code = 0;  // the virtual key for the key events, the character for SysChar
  bool repeat = false;  // a key press repeated while the key is held
};

// The columns of one row of a frame that differ from the frame presented
// before: [left, right).
struct ChangedSpan {
  int left = 0;
  int right = 0;
};

// A rectangle of a frame to send to the screen again: [left, right) by
// [top, bottom).
struct ChangedBand {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The rectangles a backend sends for a frame of width by height: each run
// of neighbouring flagged rows becomes one band spanning the union of its
// rows' changed columns (whole rows where no spans are given), clamped to
// the frame. A flagged row whose columns are empty ends a band. Fills
// bands, which keeps its storage from frame to frame.
void ChangedBands(const uint8_t* changedRows, const ChangedSpan* changedSpans, int width, int height,
                  std::vector<ChangedBand>& bands);

// What a backend gives the layer: a screen, input, a clock, sound and boxes.
// The SDL backend serves the native program, the web backend (Emscripten's
// HTML5 API) the browser's, and the headless backend the tests.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool HasDisplay() = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // Makes the screen width x height, the program's window still covering
  // the desktop, which shows that screen whole, centred, black around
  // (screen_fit.h); the desktop's own size makes it the desktop's again.
  // False where the backend cannot, and nothing changes.
  virtual bool SetScreenSize(int /*width*/, int /*height*/) { return false; }
  // A topmost window stays above every other window.
  virtual bool OpenWindow(const char* titleUtf8, const IconImage* icon, bool topmost) = 0;
  virtual void CloseWindow() = 0;
  virtual bool PollEvent(InputEvent& event) = 0;
  // Blocks until an event may be ready or the time is up.
  virtual void WaitForEvent(uint32_t timeoutMs) = 0;
  // Whether WaitForEvent also ends when a watched socket (socket_poll.h)
  // is ready.
  virtual bool WaitsOnSockets() { return false; }
  virtual uint64_t MonotonicMs() = 0;
  virtual std::time_t WallSeconds() = 0;
  // Shows the frame; changedRows (one flag a row) says which rows differ
  // from the frame presented before, nullptr that any may; changedSpans,
  // where given with them, which columns of each flagged row do (the
  // columns of an unflagged row are left unset).
  virtual void Present(const Image565& frame, const uint8_t* changedRows,
                       const ChangedSpan* changedSpans = nullptr) = 0;
  virtual POINT PointerPosition() = 0;
  virtual void WarpPointer(int x, int y) = 0;
  virtual void ShowCursorImage(const IconImage* cursor) = 0;  // nullptr: the arrow
  virtual void HideCursor() = 0;  // no pointer over the window, until a shape is shown
  // The layer confines the pointer to rect (nullptr: frees it); a backend
  // that can hold the pointer itself (the browser's pointer lock) does.
  virtual void ConfinePointer(const RECT* /*rect*/) {}
  virtual void ShowMessageBox(const char* textUtf8, const char* captionUtf8, bool error) = 0;
  virtual void PlaySound(const char* file) = 0;
  virtual void StopSound(const char* file) = 0;
  // Every message box as the game passed it (code page 1251 bytes), before
  // ShowMessageBox; only the headless backend keeps them.
  virtual void RecordMessageBox(const char* /*text*/, const char* /*caption*/, unsigned /*type*/) {}
  // The user's interface language (layer/user/language.h); 0 when the
  // system sets none.
  virtual LANGID UserLanguage() { return 0; }
};

Backend& CurrentBackend();
void InstallBackend(Backend* backend);

// One line on standard error, "vardholm: " and the text: why something the
// player should hear or see is missing, or why the program cannot start.
void Complain(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace layer
