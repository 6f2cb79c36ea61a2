// The headless backend: our layer with no window, for unit and frame tests.
// A memory screen of any size, a settable pointer and clock, a scripted input
// queue, and logs of the message boxes shown and the sound commands sent.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "internal.h"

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

void SetScreenSize(int width, int height);
void SetPointer(int x, int y);        // moves the pointer (confinement applies on the next read)
POINT Pointer();                      // where the pointer is, as the backend holds it
void SetClock(std::time_t seconds);   // the wall clock the game reads
void AdvanceMs(uint64_t ms);          // the monotonic clock the timer uses

// Input for GetMessageA; when the queue is empty and a timer is due, waiting
// jumps the monotonic clock straight to the deadline.
void PushEvent(const layer::InputEvent& event);
void PushClick(int x, int y);         // pointer moved there, then a left press
void PushKey(unsigned virtualKey);
void PushSysChar(unsigned character);
void PushClose();

const std::vector<MessageBoxRecord>& MessageBoxes();
const std::vector<std::string>& SoundCommands();  // "play fire.wav", "stop explode.wav", ...
void ClearLogs();

// The last frame shown on the screen (primary surface and overlays).
const layer::Image565& Screen();
int PresentCount();
// How many rows the last present said had changed (all, for a whole frame).
int RowsSentLast();
// Runs after every present, with the frame on the screen (a script that
// reacts to frames, as a player would); an empty hook runs nothing.
void SetPresentHook(std::function<void()> hook);
// The cursor image last shown: nullptr for the arrow.
const layer::IconImage* ShownCursor();

layer::Faults& Faults();
void HideResource(int id);

}  // namespace headless
