// Window classes, the one top-level window, the message queue and the timer.
//
// GetMessageA hands out, in this order: messages posted with PostMessageA,
// the quit message, input from the backend, a WM_PAINT while the window
// needs one, and last a WM_TIMER. A timer keeps only a deadline: its
// message is made when nothing else is waiting and the deadline has passed,
// so at most one is ever pending. The next deadline counts from when the
// tick was due, not from when it was made, so the ticks keep their rate
// over minutes and a late tick delays only itself; deadlines that passed
// while nothing asked are skipped, so missed ticks are never made up (after
// a stop of seconds, one tick). When there is nothing to hand out,
// GetMessageA polls the watched sockets, whose events are posted messages,
// and waits on the backend until the next deadline (a few milliseconds at
// most while sockets are watched).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "layer/core/backend.h"
#include "layer/core/codepage.h"
#include "layer/core/socket_poll.h"
#include "layer/core/test_hooks.h"
#include "layer/gdi/gdi_objects.h"
#include "layer/user/cursor.h"
#include "layer/user/keyboard.h"
#include "layer/user/resources.h"
#include "layer/user/window.h"

namespace layer {

namespace {

struct WindowClass {
  bool used = false;
  char name[64] = {};
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
};

struct Window {
  bool alive = false;
  bool destroying = false;
  bool visible = false;
  bool needsPaint = false;
  WNDPROC proc = nullptr;
};

struct Timer {
  bool used = false;
  UINT_PTR id = 0;
  uint64_t periodMs = 0;
  uint64_t deadlineMs = 0;
};

constexpr int kMaxClasses = 4;
constexpr int kMaxTimers = 4;
constexpr int kQueueSize = 64;

struct WindowState {
  WindowClass classes[kMaxClasses];
  Window window;
  Timer timers[kMaxTimers];
  MSG queue[kQueueSize];
  int queueHead = 0;
  int queueCount = 0;
  bool quitPosted = false;
  int quitCode = 0;
};

WindowState state;
// What BeginPaint's context draws on: the window itself is never painted.
Image565 paintTarget;

// The window's handle is the address of its record.
HWND Handle() { return reinterpret_cast<HWND>(&state.window); }
bool IsMainWindow(HWND hwnd) { return hwnd != nullptr && hwnd == Handle() && state.window.alive; }

WindowClass* FindClass(LPCSTR name) {
  if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
  for (WindowClass& c : state.classes) {
    if (c.used && SameName(c.name, name)) return &c;
  }
  return nullptr;
}

LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!state.window.alive || state.window.proc == nullptr) return 0;
  return state.window.proc(Handle(), message, wParam, lParam);
}

void Fill(MSG& msg, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  Backend& backend = CurrentBackend();
  msg.time = static_cast<DWORD>(backend.MonotonicMs());
  msg.pt = ConfinedPoint(backend.PointerPosition());
}

// The message for one input event, or false when it makes none.
bool MapEvent(const InputEvent& event, MSG& msg) {
  if (!state.window.alive) return false;  // input with no window goes nowhere
  switch (event.kind) {
    case InputEvent::LeftDown:
    case InputEvent::LeftUp:
    case InputEvent::MouseMove: {
      EnforceConfinement();
      const POINT p = ConfinedPoint(POINT{event.x, event.y});
      const bool press = event.kind == InputEvent::LeftDown;
      const UINT message = press ? WM_LBUTTONDOWN
                                 : event.kind == InputEvent::LeftUp ? WM_LBUTTONUP : WM_MOUSEMOVE;
      Fill(msg, Handle(), message, press ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
      msg.pt = p;
      return true;
    }
    case InputEvent::KeyDown:
      Fill(msg, Handle(), WM_KEYDOWN, event.code,
           KeyMessageLParam(WM_KEYDOWN, event.code, event.repeat));
      return true;
    case InputEvent::KeyUp:
      Fill(msg, Handle(), WM_KEYUP, event.code, KeyMessageLParam(WM_KEYUP, event.code));
      return true;
    case InputEvent::SysKeyDown:
      Fill(msg, Handle(), WM_SYSKEYDOWN, event.code,
           KeyMessageLParam(WM_SYSKEYDOWN, event.code, event.repeat));
      return true;
    case InputEvent::SysChar:
      Fill(msg, Handle(), WM_SYSCHAR, event.code,
           KeyMessageLParam(WM_SYSCHAR, KeyOfCharacter(event.code)));
      return true;
    case InputEvent::Close:
      Fill(msg, Handle(), WM_CLOSE, 0, 0);
      return true;
    case InputEvent::FocusLost:
    case InputEvent::FocusGained:
      FocusChanged(event.kind == InputEvent::FocusGained);
      return false;
    case InputEvent::None:
      break;
  }
  return false;
}

Timer* EarliestTimer() {
  Timer* earliest = nullptr;
  for (Timer& t : state.timers) {
    if (t.used && (earliest == nullptr || t.deadlineMs < earliest->deadlineMs)) earliest = &t;
  }
  return earliest;
}

}  // namespace

HWND MainWindow() { return state.window.alive ? Handle() : nullptr; }

void ResetWindowState() { state = WindowState{}; }

}  // namespace layer

using namespace layer;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpfnWndProc == nullptr ||
      wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) ||
      std::strlen(wc->lpszClassName) >= sizeof(WindowClass::name))
    return 0;
  if (FindClass(wc->lpszClassName) != nullptr) return 0;  // already registered
  for (int i = 0; i < kMaxClasses; ++i) {
    WindowClass& c = state.classes[i];
    if (c.used) continue;
    c.used = true;
    std::strcpy(c.name, wc->lpszClassName);
    c.proc = wc->lpfnWndProc;
    c.icon = wc->hIcon;
    c.iconSmall = wc->hIconSm;
    return static_cast<ATOM>(0xC000 + i);
  }
  return 0;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int, int,
                            int, int, HWND, HMENU, HINSTANCE, LPVOID) {
  if (Refused(Call::CreateWindow)) return nullptr;
  const WindowClass* c = FindClass(className);
  if (c == nullptr) return nullptr;
  if (state.window.alive) return nullptr;  // the program has one top-level window
  Backend& backend = CurrentBackend();
  char title[256];
  Cp1251ToUtf8(windowName != nullptr ? windowName : "", title, sizeof title);
  if (!backend.OpenWindow(title, IconFromHandle(c->icon != nullptr ? c->icon : c->iconSmall),
                          (exStyle & WS_EX_TOPMOST) != 0))
    return nullptr;

  Window& w = state.window;
  w = Window{};
  w.alive = true;
  w.visible = (style & WS_VISIBLE) != 0;
  w.needsPaint = true;
  w.proc = c->proc;
  if (Send(WM_CREATE, 0, 0) == -1) {
    DestroyWindow(Handle());
    return nullptr;
  }
  Send(WM_SIZE, 0, MAKELPARAM(backend.ScreenWidth(), backend.ScreenHeight()));
  return state.window.alive ? Handle() : nullptr;
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow) {
  if (!IsMainWindow(hwnd)) return FALSE;
  Window& w = state.window;
  const BOOL wasVisible = w.visible ? TRUE : FALSE;
  if (cmdShow == SW_HIDE) {
    w.visible = false;
  } else {
    if (!w.visible) w.needsPaint = true;
    w.visible = true;
  }
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  if (!IsMainWindow(hwnd)) return FALSE;
  if (state.window.visible && state.window.needsPaint) Send(WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  if (!IsMainWindow(hwnd) || state.window.destroying) return FALSE;
  state.window.destroying = true;
  Send(WM_DESTROY, 0, 0);
  state.window = Window{};
  for (Timer& t : state.timers) t = Timer{};  // timers die with their window
  CurrentBackend().CloseWindow();
  ReleaseConfinement();
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  if (rect == nullptr) return FALSE;
  // The window always covers the whole screen.
  Backend& backend = CurrentBackend();
  *rect = RECT{0, 0, backend.ScreenWidth(), backend.ScreenHeight()};
  return IsMainWindow(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) { return GetWindowRect(hwnd, rect); }

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  // The window's client area starts at the screen's origin.
  return IsMainWindow(hwnd) && point != nullptr ? TRUE : FALSE;
}

int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return CurrentBackend().ScreenWidth();
    case SM_CYSCREEN:
      return CurrentBackend().ScreenHeight();
  }
  return 0;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != nullptr && !IsMainWindow(hwnd)) return FALSE;
  if (state.queueCount == kQueueSize) return FALSE;
  MSG& msg = state.queue[(state.queueHead + state.queueCount) % kQueueSize];
  Fill(msg, hwnd, message, wParam, lParam);
  ++state.queueCount;
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  state.quitPosted = true;
  state.quitCode = exitCode;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND, UINT, UINT) {
  if (msg == nullptr) return FALSE;
  Backend& backend = CurrentBackend();
  for (;;) {
    if (state.queueCount > 0) {
      *msg = state.queue[state.queueHead];
      state.queueHead = (state.queueHead + 1) % kQueueSize;
      --state.queueCount;
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    if (state.quitPosted) {
      state.quitPosted = false;
      Fill(*msg, nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
      return FALSE;
    }
    InputEvent event;
    while (backend.PollEvent(event)) {
      if (MapEvent(event, *msg)) return TRUE;
    }
    if (state.window.alive && state.window.visible && state.window.needsPaint) {
      Fill(*msg, Handle(), WM_PAINT, 0, 0);
      return TRUE;
    }
    const uint64_t now = backend.MonotonicMs();
    Timer* next = EarliestTimer();
    if (next != nullptr && next->deadlineMs <= now) {
      // The first deadline of the timer's own beat that is still to come.
      const uint64_t periodsDue = (now - next->deadlineMs) / next->periodMs + 1;
      next->deadlineMs += periodsDue * next->periodMs;
      Fill(*msg, Handle(), WM_TIMER, next->id, 0);
      return TRUE;
    }
    // The sockets' events come before the wait; while sockets are watched
    // the wait ends when one is ready, or is short where the backend
    // cannot wait on them.
    const bool watching = PollSockets();
    if (state.queueCount > 0) continue;
    uint32_t timeout = UINT32_MAX;  // no timer: wait for input alone
    if (next != nullptr)
      timeout = static_cast<uint32_t>(std::min<uint64_t>(next->deadlineMs - now, UINT32_MAX - 1));
    if (watching && !backend.WaitsOnSockets()) timeout = std::min<uint32_t>(timeout, kSocketPollMs);
    backend.WaitForEvent(timeout);
  }
}

BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || !IsMainWindow(msg->hwnd)) return 0;
  return Send(msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      // Alt+F4 asks the window to close, through the system command.
      if (wParam == VK_F4 && ((lParam >> 29) & 1) != 0 && IsMainWindow(hwnd))
        Send(WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE && IsMainWindow(hwnd)) Send(WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      if (IsMainWindow(hwnd)) state.window.needsPaint = false;
      return 0;
  }
  return 0;
}

HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  if (!IsMainWindow(hwnd) || paint == nullptr) return nullptr;
  state.window.needsPaint = false;
  std::memset(paint, 0, sizeof *paint);
  if (paintTarget.width == 0) paintTarget.Resize(1, 1);
  paint->hdc = AcquireContext(&paintTarget);
  paint->rcPaint = RECT{0, 0, CurrentBackend().ScreenWidth(), CurrentBackend().ScreenHeight()};
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint != nullptr && paint->hdc != nullptr) ReleaseContext(paint->hdc);
  return TRUE;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, void*) {
  if (Refused(Call::SetTimer) || !IsMainWindow(hwnd)) return 0;
  Timer* slot = nullptr;
  for (Timer& t : state.timers) {
    if (t.used && t.id == id) slot = &t;  // setting it again restarts it
  }
  for (Timer& t : state.timers) {
    if (slot == nullptr && !t.used) slot = &t;
  }
  if (slot == nullptr) return 0;
  // Windows raises periods below 10 ms to 10 ms.
  const uint64_t period = std::max<UINT>(elapseMs, 10);
  *slot = Timer{true, id, period, CurrentBackend().MonotonicMs() + period};
  return id != 0 ? id : 1;
}

int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  if (table == nullptr || msg == nullptr || !IsMainWindow(hwnd)) return 0;
  bool character;
  switch (msg->message) {
    case WM_CHAR:
    case WM_SYSCHAR:
      character = true;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      character = false;
      break;
    default:
      return 0;
  }
  // Bit 29 of a key message's lParam says the Alt key is down.
  const bool alt = msg->message == WM_SYSCHAR || msg->message == WM_SYSKEYDOWN ||
                   ((msg->lParam >> 29) & 1) != 0;
  const AcceleratorTable* accelerators = AcceleratorsFromHandle(table);
  for (const Accelerator& a : accelerators->entries) {
    const bool virtualKey = (a.flags & FVIRTKEY) != 0;
    if (virtualKey == character) continue;
    if (((a.flags & FALT) != 0) != alt) continue;
    if (a.key != msg->wParam) continue;
    // The command comes from an accelerator: 1 in the high word.
    Send(WM_COMMAND, static_cast<WPARAM>(a.command) | (WPARAM{1} << 16), 0);
    return 1;
  }
  return 0;
}
