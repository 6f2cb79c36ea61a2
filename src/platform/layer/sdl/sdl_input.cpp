// The SDL backend's input: SDL's mouse and keyboard turned into the few
// inputs the layer knows, the wait for them, and the pointer read live
// from the display server, moved and held inside a rectangle; and the
// window's own events: the focus, and a move by the window manager.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "layer/core/backend.h"
#include "sdl_backend.h"
#include "sdl_backend_class.h"

namespace sdl {

namespace {

// The Windows virtual key for an SDL key, or 0 for keys the layer leaves out.
unsigned VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<unsigned>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<unsigned>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<unsigned>(key - SDLK_F1);
  switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_SLASH: return VK_OEM_2;
    default: return 0;
  }
}

}  // namespace

bool SdlBackend::PollEvent(layer::InputEvent& event) {
  if (!video_) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (Translate(e, event)) return true;
  }
  return false;
}

void SdlBackend::WaitForEvent(uint32_t timeoutMs) {
  RestAudio(MonotonicMs());
  if (cursorMoved_) MoveDrawnCursor();
  if (waylandFrames_.IsOpen()) waylandFrames_.SendHeld();
  if (!video_) {
    SDL_Delay(timeoutMs < 100 ? timeoutMs : 100);
    return;
  }
  if (window_ != nullptr && (WaitForX11Input(window_, timeoutMs) || WaitForWaylandInput(window_, timeoutMs))) return;
  // A null event leaves whatever arrives in the queue for PollEvent.
  SDL_WaitEventTimeout(nullptr, timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs));
}

POINT SdlBackend::PointerPosition() {
  if (window_ == nullptr) return lastWarp_;
  // SDL's copy of the pointer follows the motion events; pumping first
  // takes in every move the display server has reported so far, warps
  // included. The events stay queued for PollEvent.
  SDL_PumpEvents();
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  // While confined SDL holds its copy of the pointer to the rectangle even
  // where the server let the pointer past (a warp by another program, an
  // absolute device); the server's own word, from its last event, is
  // taken instead, so that the layer can bring the pointer back.
  if (confined_ && serverPointerKnown_) {
    x = serverPointer_.x;
    y = serverPointer_.y;
  }
  cursorPoint_ = POINT{x, y};
  return WindowToScreen(x, y);
}

void SdlBackend::WarpPointer(int x, int y) {
  lastWarp_ = POINT{x, y};
  if (!video_) return;
  // Where only a taken pointer can be moved (sdl_taken_pointer.cpp).
  TakePointer();
  // To the top-left window pixel of the screen pixel's block.
  const POINT at = ScreenToWindow(x, y);
  cursorPoint_ = at;
  if (modeWidth_ != 0) {
    warpedTo_ = POINT{x, y};
    warpedAt_ = at;
  }
  if (window_ != nullptr) {
    if (!WarpX11Pointer(window_, at.x, at.y)) SDL_WarpMouseInWindow(window_, at.x, at.y);
  } else {
    SDL_WarpMouseGlobal(at.x, at.y);
  }
}

// The display server holds the pointer inside the rectangle where it can
// (pointer barriers on X11, for the moves of real pointing devices); the
// layer still warps back what passes them, such as absolute moves.
void SdlBackend::ConfinePointer(const RECT* rect) {
  confined_ = rect != nullptr;
  if (confined_) {
    TakePointer();
  } else {
    GiveBackPointer();
  }
  if (confined_) {
    confinedTo_ = *rect;
    const POINT from = ScreenToWindow(rect->left, rect->top), to = ScreenToWindow(rect->right, rect->bottom);
    // A shrunk picture may show a narrow rectangle in less than a pixel.
    confinement_ = SDL_Rect{from.x, from.y, std::max<int>(to.x - from.x, 1), std::max<int>(to.y - from.y, 1)};
  }
  if (window_ == nullptr) return;
  // Under XWayland the window may stand elsewhere than SDL last heard (a
  // panel's place, before full screen), and SDL places its barriers from
  // that: the layer places them from the server's word.
  if (pointerWay_ == PointerWay::XWayland && BarriersAroundX11(window_, confined_ ? &confinement_ : nullptr)) return;
  SDL_SetWindowMouseRect(window_, confined_ ? &confinement_ : nullptr);
}

// Sees every X event as SDL takes it in (SDL_PumpEvents), before SDL holds
// the pointer to its rectangle: keeps where the server says the pointer is,
// and drops the event, which nothing else reads.
int SdlBackend::WatchServerPointer(void* backend, SDL_Event* e) {
  if (e->type != SDL_SYSWMEVENT) return 1;
  auto& self = *static_cast<SdlBackend*>(backend);
  int x = 0, y = 0;
  if (self.window_ != nullptr && e->syswm.msg != nullptr && X11PointerIn(*e->syswm.msg, self.window_, x, y)) {
    self.serverPointer_ = POINT{x, y};
    self.serverPointerKnown_ = true;
  }
  return 0;
}

// For a window on X11.
void SdlBackend::StartWatchingServerPointer() {
  SDL_SetEventFilter(WatchServerPointer, this);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// A monitor added or removed while the game runs makes some window
// managers move a full-screen window to a monitor of their choosing, off
// the screen the match is laid out for. The window is put back where it
// started, in the size it started with, out of the full-screen state that
// the window manager keeps to one monitor: nothing of the match moves. A window manager that
// moves it away again at once, over and over, is let be after a few tries,
// and that is said once.
void SdlBackend::KeepToItsMonitor() {
  if (home_.w == 0 || window_ == nullptr) return;
  int x = 0, y = 0, w = 0, h = 0;
  if (!X11WindowOnScreen(window_, x, y, w, h)) return;
  if (x == home_.x && y == home_.y && w == home_.w && h == home_.h) return;
  constexpr int kTries = 8;
  constexpr uint64_t kTriesForgottenAfterMs = 5000;  // a monitor change later is a change of its own
  const uint64_t now = SDL_GetTicks64();
  if (homeTries_ < kTries && now - homeTriedAtMs_ > kTriesForgottenAfterMs) homeTries_ = 0;
  if (homeTries_ == kTries) return;
  homeTriedAtMs_ = now;
  if (++homeTries_ == kTries) {
    layer::Complain("the window manager keeps moving the window (%dx%d at %d,%d) off the %dx%d at %d,%d it started "
                    "on", w, h, x, y, home_.w, home_.h, home_.x, home_.y);
    return;
  }
  PutX11WindowBack(window_, home_.x, home_.y, home_.w, home_.h);
}

// Turns one SDL event into the layer's input; false for events it leaves out.
bool SdlBackend::Translate(const SDL_Event& e, layer::InputEvent& event) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return false;
    {
      const POINT at = WindowToScreen(e.button.x, e.button.y);
      event = {e.type == SDL_MOUSEBUTTONDOWN ? layer::InputEvent::LeftDown : layer::InputEvent::LeftUp,
               at.x, at.y, 0};
      return true;
    }
    case SDL_MOUSEMOTION:
      if (taken_) cursorMoved_ = true;
      cursorPoint_ = confined_ && serverPointerKnown_ ? serverPointer_ : POINT{e.motion.x, e.motion.y};
    {
      const POINT at = WindowToScreen(e.motion.x, e.motion.y);
      event = {layer::InputEvent::MouseMove, at.x, at.y, 0};
      return true;
    }
    case SDL_KEYDOWN: {
      altCharFromKey_ = false;
      const SDL_Keycode key = e.key.keysym.sym;
      const Uint16 mod = e.key.keysym.mod;
      if ((mod & KMOD_ALT) != 0) {
        // With Alt held Windows sends system keys; the only ones the game
        // sees are the characters of its accelerators.
        unsigned character = 0;
        if (key == SDLK_SLASH) character = (mod & KMOD_SHIFT) != 0 ? '?' : '/';
        if (key == SDLK_QUESTION) character = '?';
        if (character != 0) {
          altCharFromKey_ = true;
          event = {layer::InputEvent::SysChar, 0, 0, character};
          return true;
        }
        // Any other key with Alt is a system key, Alt+F4 among them.
        const unsigned vk = VirtualKey(key);
        if (vk == 0) return false;
        event = {layer::InputEvent::SysKeyDown, 0, 0, vk, e.key.repeat != 0};
        return true;
      }
      const unsigned vk = VirtualKey(key);
      if (vk == 0) return false;
      event = {layer::InputEvent::KeyDown, 0, 0, vk, e.key.repeat != 0};
      return true;
    }
    case SDL_KEYUP: {
      // Releases matter to the About box's button; with Alt they are not asked for.
      if ((e.key.keysym.mod & KMOD_ALT) != 0) return false;
      const unsigned vk = VirtualKey(e.key.keysym.sym);
      if (vk == 0) return false;
      event = {layer::InputEvent::KeyUp, 0, 0, vk};
      return true;
    }
    case SDL_TEXTINPUT: {
      // Layouts that put "/" or "?" elsewhere than the US "/?" key.
      if ((SDL_GetModState() & KMOD_ALT) == 0) return false;
      const char c = e.text.text[0];
      if ((c != '/' && c != '?') || e.text.text[1] != '\0') return false;
      if (altCharFromKey_) {
        altCharFromKey_ = false;  // the key press already gave it
        return false;
      }
      event = {layer::InputEvent::SysChar, 0, 0, static_cast<unsigned>(c)};
      return true;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        event = {layer::InputEvent::Close, 0, 0, 0};
        return true;
      }
      // The layer lets the confinement go while another window has the focus.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        event = {e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? layer::InputEvent::FocusGained
                                                                 : layer::InputEvent::FocusLost,
                 0, 0, 0};
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Repaint();
      if (e.window.event == SDL_WINDOWEVENT_MOVED) KeepToItsMonitor();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) shownSurface_ = nullptr;  // new pixels
      return false;
    case SDL_QUIT:
      // SIGINT and SIGTERM: each a close of its own, whatever closes came
      // before (the window manager's close brings no SDL_QUIT, see Start).
      event = {layer::InputEvent::Close, 0, 0, 0};
      return true;
    default:
      return false;
  }
}

}  // namespace sdl
