// The headless backend: our layer with no window, for unit and frame tests.
// A memory screen of any size, a settable pointer and clock, a scripted input
// queue, and logs of the message boxes shown and the sound commands sent.
// The sounds themselves are read and mixed as on a real device (mixer.h);
// a test pulls the mix with layer::MixSounds.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/image.h"
#include "layer/core/test_hooks.h"
#include "layer/user/resources.h"

namespace headless {

struct MessageBoxRecord {
  std::string text;     // as the game passed it (code page 1251 bytes)
  std::string caption;
  unsigned type = 0;
};

// Installs a fresh headless backend with a W x H screen, resets the layer's
// state (windows, timers, confinement, faults, cursor) and the logs. The
// clock starts at 1,000,000,000 s and the monotonic clock at 0.
void Install(int width, int height);

// The desktop's size (the screen's, unless a display mode of another size
// was set: the window then stays the desktop's size and shows that screen
// through its fit, screen_fit.h).
void SetScreenSize(int width, int height);
// A display mode of another size than the desktop's is taken from now on
// (until the next Install, only the desktop's own size is).
void AllowOtherScreenSizes();
// The window's pixel (XRGB8888) while the screen is of another size than
// the desktop's; 0 otherwise.
uint32_t WindowPixel(int x, int y);
// The pointer put at, and read from, a pixel of the window: mapped through
// the fit (clamped to the screen) while the screen is of another size.
void SetWindowPointer(int x, int y);
POINT WindowPointer();
// The user's interface language the system reports (0, none, until set).
void SetUserLanguage(LANGID language);
void SetPointer(int x, int y);        // moves the pointer (confinement applies on the next read)
POINT Pointer();                      // where the pointer is, as the backend holds it
void SetClock(std::time_t seconds);   // the wall clock the game reads
void AdvanceMs(uint64_t ms);          // the monotonic clock the timer uses

// Input for GetMessageA; when the queue is empty and a timer is due, waiting
// jumps the monotonic clock straight to the deadline.
void PushEvent(const layer::InputEvent& event);
void PushClick(int x, int y);         // pointer moved there, a left press and its release
// A pointer event at (x, y): MouseMove, LeftDown or LeftUp.
void PushPointer(layer::InputEvent::Kind kind, int x, int y);
// A key event: KeyDown, KeyUp or SysKeyDown (with Alt held).
void PushKey(unsigned virtualKey, layer::InputEvent::Kind kind = layer::InputEvent::KeyDown,
             bool repeat = false);
void PushSysChar(unsigned character);
void PushClose();

const std::vector<MessageBoxRecord>& MessageBoxes();
const std::vector<std::string>& SoundCommands();  // "play fire.wav", "stop explode.wav", ...

// The last frame shown on the screen (primary surface and overlays).
const layer::Image565& Screen();
int PresentCount();
// How many rows the last present said had changed (all, for a whole frame).
int RowsSentLast();
// Runs after every present, with the screen showing it (nullptr: nothing).
void OnPresent(std::function<void()> hook);
// The cursor image last shown: nullptr for the arrow (or no pointer at all).
const layer::IconImage* ShownCursor();
// Whether the pointer is hidden over the window.
bool CursorHidden();
// Whether the window is open and stays above the others.
bool WindowTopmost();

layer::Faults& Faults();
void HideResource(int id);

}  // namespace headless
