// The real backend of our layer: a full-screen SDL2 window, SDL input and
// sound on SDL's audio device. main() installs it before it calls the game's WinMain.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_SysWMmsg;
struct SDL_Rect;

namespace sdl {

// Starts SDL's video and installs the SDL backend. With no display the
// backend still answers (HasDisplay is false, so the window is refused).
void InstallBackend();
// Closes the window, the audio device and SDL.
void Shutdown();

// Sound on SDL's audio device (sdl_audio.cpp), read and mixed by the layer
// (layer/winmm/mixer.h). The device opens on the first play, on a thread of its
// own, and the play is heard once it has; without one every sound is
// silent, and a play some seconds after a failed open (by the clock's
// `nowMs`) tries again. CloseAudio ends the program's audio, waiting a
// moment at most: false when the device's thread is still held by the
// sound server, and SDL's audio must be left to it.
void PlayAudio(const char* file, uint64_t nowMs);
void StopAudio(const char* file);
bool CloseAudio();
// Called as the program waits for its next message: once the sounds have
// been quiet for a few seconds (by the clock's `nowMs`), the device is
// closed until the next play. Whether it is open, for tests; and, for
// tests, whether it is open once the device's thread has done what was
// asked of it, waiting at most timeoutMs.
void RestAudio(uint64_t nowMs);
bool AudioDeviceOpen();
bool WaitForAudioDevice(int timeoutMs);

// The X resource database's Xft.dpi, as Xft and GTK read it ("" when it has
// none, or there is no X display), from a connection of its own (x11.cpp).
std::string XftDpi();
// The monitor (as RandR 1.5 has monitors: a part of the screen, which
// SDL does not see) that holds the screen point (x, y), the primary one
// where several do, from a connection of its own; false when there is no
// X display or the server knows no monitors.
bool X11MonitorAt(int x, int y, int& left, int& top, int& width, int& height);
// Marks a window that is not shown yet as full screen for the window
// manager, which takes it so when the window is shown; false when the
// window is not on X11.
bool AskFullScreenBeforeShowing(SDL_Window* window);
// Takes the window out of the full-screen state and puts it at (x, y) in
// the given size, as far as the window manager lets it; false when the
// window is not on X11.
bool PutX11WindowBack(SDL_Window* window, int x, int y, int width, int height);
// Where an X event for the window (a motion, a button, the pointer coming
// or going) puts the pointer, as the server sent it; false for any other
// event, or another window's.
bool X11PointerIn(const SDL_SysWMmsg& message, SDL_Window* window, int& x, int& y);
// Where the window stands on the screen and its size, as the X server
// has them now (after the window manager's say); false when the window is
// not on X11.
bool X11WindowOnScreen(SDL_Window* window, int& x, int& y, int& width, int& height);
// Moves the pointer to (x, y) in the window, and waits until the server
// has; false when the window is not on X11. SDL's own warp does nothing
// while its pointer barriers stand, which is when one is needed most.
bool WarpX11Pointer(SDL_Window* window, int x, int y);
// Waits until the window's X connection has input or the time is up (no
// limit for UINT32_MAX); false, without waiting, when the window is not on
// X11. SDL's own wait is not used there: each event it reads while waiting
// sends a wake-up message to the window over a second connection, and when
// the server takes that message after the window is gone, Xlib reports
// BadWindow as the program ends and exits with code 1.
bool WaitForX11Input(SDL_Window* window, uint32_t timeoutMs);
// Waits until the display's connection (displayFd) has input, a watched
// socket is ready or the time is up; returns the connection's poll events
// (display_wait.cpp).
short WaitOnDisplayAndSockets(int displayFd, uint32_t timeoutMs);
// While the program watches sockets, waits as SDL would on the window's
// Wayland connection, and on the sockets too; false, without waiting,
// when no socket is watched or the window is not on Wayland, where SDL's
// own wait serves.
bool WaitForWaylandInput(SDL_Window* window, uint32_t timeoutMs);

// The largest scale of the Wayland compositor's outputs (WAYLAND_DISPLAY),
// or 0 when there is no compositor to ask (wayland_output.cpp).
int WaylandOutputScale();
// Whether the window's X server is XWayland (its outputs are named so by
// RandR); false when the window is not on X11.
bool OnXWayland(SDL_Window* window);
// Puts pointer barriers on the edges of the rectangle (in the window's
// pixels; right and bottom exclusive), placed from where the server has
// the window now, or takes them away (nullptr); false when the window is
// not on X11 or the server has no barriers.
bool BarriersAroundX11(SDL_Window* window, const SDL_Rect* rect);
// Hides the pointer's cursor over the window (XFixes), or shows it again;
// false when the window is not on X11. XWayland honours warps and
// barriers only while the cursor is hidden so.
bool HideX11Cursor(SDL_Window* window, bool hide);

}  // namespace sdl
