// The About box (IDD_ABOUT) and message boxes.
//
// The dialog is laid out from its template in dialog units. Its font is the
// 8-point System font, whose dialog base units are 8 x 16 pixels, so one
// horizontal unit is 8 / 4 = 2 pixels and one vertical unit 16 / 8 = 2.
// A modal-frame dialog stands at its template position relative to the
// owner's client area, which here is the screen; the position and size are
// those of the client area, and the frame and caption lie around it.
//
// The box is not a window of the backend: while it is open, ShowPrimary
// draws it over every frame it presents. Its modal loop keeps dispatching
// the timer to the main window, drops the main window's input and turns
// the box's own input into WM_COMMAND for the dialog procedure, with the
// manners of Windows' push buttons: the OK button and the close box act
// when the left button is released over the one it was pressed on (moving
// off before the release does nothing, moving back on pushes it again);
// Space pushes the button with the focus, OK, and its release clicks it;
// Enter clicks the default button, OK; Escape and Alt+F4 cancel.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "layer/core/backend.h"
#include "layer/core/codepage.h"
#include "layer/core/screen.h"
#include "layer/core/test_hooks.h"
#include "layer/gdi/gdi_objects.h"
#include "layer/user/dialog.h"
#include "layer/user/resources.h"
#include "layer/user/window.h"
#include "resource.h"

namespace layer {

namespace {

// Classic Windows metrics and colours.
constexpr int kFrame = 3;         // a modal frame's border on each side
constexpr int kCaption = 19;      // caption bar (18) and the line below it
constexpr int kCloseWidth = 16;   // the caption's close box
constexpr int kCloseHeight = 14;
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kDarkShadow = RGB(0, 0, 0);
constexpr COLORREF kCaptionColour = RGB(0, 0, 128);
constexpr COLORREF kCaptionText = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);

struct DialogRecord {
  int unused;
};

struct DialogState {
  bool open = false;    // inside DialogBoxParamA
  bool shown = false;   // WM_INITDIALOG has returned: the box is on the screen
  bool ended = false;   // EndDialog was called
  INT_PTR result = 0;
  DLGPROC proc = nullptr;
  RECT window = {};     // screen coordinates of the whole box
  POINT client = {};    // the client area's origin on the screen
  RECT okButton = {};   // screen coordinates
  RECT closeBox = {};
  // The button the left button or Space went down on (nullptr: none), and
  // whether it shows pushed in: while the pointer is over it, or Space is held.
  const RECT* held = nullptr;
  bool heldBySpace = false;
  bool pushed = false;
};

DialogState state;
DialogRecord record;

HWND Handle() { return reinterpret_cast<HWND>(&record); }

int Dx(int units) { return units * 2; }
int Dy(int units) { return units * 2; }

RECT Offset(POINT origin, int x, int y, int w, int h) {
  return RECT{origin.x + x, origin.y + y, origin.x + x + w, origin.y + y + h};
}

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void Layout() {
  Backend& backend = CurrentBackend();
  const int clientW = Dx(ABOUT_WIDTH), clientH = Dy(ABOUT_HEIGHT);
  const int width = clientW + 2 * kFrame, height = clientH + 2 * kFrame + kCaption;
  int left = Dx(ABOUT_LEFT) - kFrame;
  int top = Dy(ABOUT_TOP) - kFrame - kCaption;
  // Kept on the screen, as Windows keeps a dialog.
  left = std::max(0, std::min(left, backend.ScreenWidth() - width));
  top = std::max(0, std::min(top, backend.ScreenHeight() - height));
  state.window = RECT{left, top, left + width, top + height};
  state.client = POINT{left + kFrame, top + kFrame + kCaption};
  state.okButton = Offset(state.client, Dx(ABOUT_OK_LEFT), Dy(ABOUT_OK_TOP), Dx(ABOUT_OK_WIDTH),
                          Dy(ABOUT_OK_HEIGHT));
  const int closeLeft = state.window.right - kFrame - 2 - kCloseWidth;
  state.closeBox = RECT{closeLeft, top + kFrame + 2, closeLeft + kCloseWidth,
                        top + kFrame + 2 + kCloseHeight};
}

// ------------------------------------------------------------------ drawing
void Fill(HDC hdc, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT r = {left, top, right, bottom};
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

// A one-pixel edge: light on the top and left, dark on the bottom and right.
void Edge(HDC hdc, const RECT& r, COLORREF light, COLORREF dark) {
  Fill(hdc, r.left, r.top, r.right - 1, r.top + 1, light);
  Fill(hdc, r.left, r.top, r.left + 1, r.bottom - 1, light);
  Fill(hdc, r.left, r.bottom - 1, r.right, r.bottom, dark);
  Fill(hdc, r.right - 1, r.top, r.right, r.bottom, dark);
}

RECT Shrink(const RECT& r, int by) {
  return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// A push button's face and bevel: raised, or pushed in (a flat shadow line
// inside, its content one pixel down and to the right).
void Button(HDC hdc, const RECT& r, bool pushed) {
  Fill(hdc, r.left, r.top, r.right, r.bottom, kFace);
  if (pushed) {
    Edge(hdc, r, kShadow, kShadow);
    return;
  }
  Edge(hdc, r, kHighlight, kDarkShadow);
  Edge(hdc, Shrink(r, 1), kFace, kShadow);
}

bool Pushed(const RECT& button) { return state.held == &button && state.pushed; }

void Text(HDC hdc, int x, int y, const char* text) {
  TextOutA(hdc, x, y, text, static_cast<int>(std::strlen(text)));
}

void Draw(HDC hdc) {
  const RECT& w = state.window;
  // Face and the raised modal frame.
  Fill(hdc, w.left, w.top, w.right, w.bottom, kFace);
  Edge(hdc, w, kFace, kDarkShadow);
  Edge(hdc, Shrink(w, 1), kHighlight, kShadow);

  // Caption bar with its title and close box.
  const int captionTop = w.top + kFrame;
  Fill(hdc, w.left + kFrame, captionTop, w.right - kFrame, captionTop + kCaption - 1,
       kCaptionColour);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, kCaptionText);
  Text(hdc, w.left + kFrame + 2, captionTop + 1, TEXT_ABOUT_CAPTION);

  const RECT& c = state.closeBox;
  Button(hdc, c, Pushed(c));
  // The cross: two diagonals two pixels thick, 8 x 7 in the middle.
  const int cx = c.left + 4 + Pushed(c), cy = c.top + 3 + Pushed(c);
  for (int i = 0; i < 7; ++i) {
    Fill(hdc, cx + i, cy + i, cx + i + 2, cy + i + 1, kText);
    Fill(hdc, cx + 6 - i, cy + i, cx + 8 - i, cy + i + 1, kText);
  }

  // Controls, in the template's order.
  const POINT o = state.client;
  if (const IconImage* icon = FindIconResource(IDI_CASTLE))
    DrawIcon(hdc, o.x + Dx(ABOUT_ICON_LEFT), o.y + Dy(ABOUT_ICON_TOP), IconHandle(icon));
  SetBkMode(hdc, OPAQUE);
  SetBkColor(hdc, kFace);
  SetTextColor(hdc, kText);
  Text(hdc, o.x + Dx(ABOUT_VERSION_LEFT), o.y + Dy(ABOUT_VERSION_TOP), TEXT_ABOUT_VERSION);
  Text(hdc, o.x + Dx(ABOUT_CREDITS1_LEFT), o.y + Dy(ABOUT_CREDITS1_TOP), TEXT_ABOUT_CREDITS1);
  Text(hdc, o.x + Dx(ABOUT_CREDITS2_LEFT), o.y + Dy(ABOUT_CREDITS2_TOP), TEXT_ABOUT_CREDITS2);

  // The default button: a black frame around a raised button.
  const RECT& ok = state.okButton;
  Edge(hdc, ok, kDarkShadow, kDarkShadow);
  Button(hdc, Shrink(ok, 1), Pushed(ok));
  SetBkMode(hdc, TRANSPARENT);
  const int shift = Pushed(ok) ? 1 : 0;
  RECT label = {ok.left + shift, ok.top + shift, ok.right + shift, ok.bottom + shift};
  DrawTextA(hdc, "OK", 2, &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// -------------------------------------------------------------- modal loop
void Command(WORD id) {
  // A button's notification: the control id, BN_CLICKED (0) in the high word.
  if (state.proc != nullptr) state.proc(Handle(), WM_COMMAND, id, 0);
}

WORD CommandOf(const RECT* button) { return button == &state.okButton ? IDOK : IDCANCEL; }

// Shows a button's new look at once, not only with the next frame.
void SetPushed(bool pushed) {
  if (state.pushed == pushed) return;
  state.pushed = pushed;
  RedrawScreen();
}

void Hold(const RECT* button, bool bySpace) {
  state.held = button;
  state.heldBySpace = bySpace;
  state.pushed = false;
  SetPushed(true);
}

// The held button goes back up; it is clicked if it was pushed in.
void Release() {
  const RECT* button = state.held;
  const bool click = state.pushed;
  SetPushed(false);
  state.held = nullptr;
  if (click) Command(CommandOf(button));
}

// What the modal loop does with one message.
void Route(const MSG& msg) {
  if (msg.hwnd == Handle()) {
    if (state.proc != nullptr) state.proc(Handle(), msg.message, msg.wParam, msg.lParam);
    return;
  }
  const int x = static_cast<short>(LOWORD(msg.lParam));
  const int y = static_cast<short>(HIWORD(msg.lParam));
  const bool mouseHolds = state.held != nullptr && !state.heldBySpace;
  switch (msg.message) {
    case WM_LBUTTONDOWN:
      if (state.held != nullptr) return;
      if (Inside(state.okButton, x, y)) Hold(&state.okButton, false);
      if (Inside(state.closeBox, x, y)) Hold(&state.closeBox, false);
      return;  // presses anywhere else never reach the disabled main window
    case WM_MOUSEMOVE:
      if (mouseHolds) SetPushed(Inside(*state.held, x, y));
      return;
    case WM_LBUTTONUP:
      if (mouseHolds) {
        SetPushed(Inside(*state.held, x, y));
        Release();
      }
      return;
    case WM_KEYDOWN:
      if (msg.wParam == VK_RETURN) Command(IDOK);  // OK is the default button
      if (msg.wParam == VK_ESCAPE) Command(IDCANCEL);
      if (msg.wParam == VK_SPACE && state.held == nullptr) Hold(&state.okButton, true);  // it has the focus
      return;
    case WM_KEYUP:
      if (msg.wParam == VK_SPACE && state.held != nullptr && state.heldBySpace) Release();
      return;
    case WM_SYSKEYDOWN:
      if (msg.wParam == VK_F4) Command(IDCANCEL);  // the box's own close
      return;
    case WM_CLOSE:
      // The window manager asks the program to close: the box goes first,
      // then the request reaches the main window.
      Command(IDCANCEL);
      if (state.ended) PostMessageA(msg.hwnd, WM_CLOSE, 0, 0);
      return;
    case WM_SYSCHAR:
    case WM_CHAR:
      return;  // the main window is disabled
  }
  DispatchMessageA(&msg);  // timer ticks, paints, posted messages
}

}  // namespace

bool AboutBoxOpen() { return state.open && state.shown && !state.ended; }

// The box over a frame: the screen's overlay while the box is open.
void DrawAboutBox(Image565& image) {
  HDC hdc = AcquireContext(&image);
  if (hdc == nullptr) return;
  Draw(hdc);
  ReleaseContext(hdc);
}

void ResetDialogState() { state = DialogState{}; }

}  // namespace layer

using namespace layer;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM initParam) {
  if (!IS_INTRESOURCE(templateName) || LOWORD(templateName) != IDD_ABOUT || proc == nullptr ||
      ResourceHidden(IDD_ABOUT))
    return -1;
  if (state.open) return -1;  // one About box at a time
  Layout();
  state.open = true;
  state.shown = false;
  state.ended = false;
  state.result = 0;
  state.proc = proc;

  proc(Handle(), WM_INITDIALOG, 0, initParam);
  state.shown = true;
  SetOverlay(DrawAboutBox);
  if (!state.ended) RedrawScreen();

  MSG msg;
  while (!state.ended) {
    if (owner != nullptr && MainWindow() == nullptr) break;  // the owner is gone
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // The quit message ends the box and goes on to the program's loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Route(msg);
  }
  SetOverlay(nullptr);
  const INT_PTR result = state.ended ? state.result : 0;
  state = DialogState{};
  if (MainWindow() != nullptr) RedrawScreen();  // the frame without the box
  return result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  if (dialog != Handle() || !state.open) return FALSE;
  state.ended = true;
  SetOverlay(nullptr);
  state.result = result;
  return TRUE;
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  char textUtf8[1024];
  char captionUtf8[256];
  Cp1251ToUtf8(text != nullptr ? text : "", textUtf8, sizeof textUtf8);
  // A box without a caption is titled "Error", as Windows titles it.
  Cp1251ToUtf8(caption != nullptr ? caption : "Error", captionUtf8, sizeof captionUtf8);
  std::fprintf(stderr, "%s: %s\n", captionUtf8, textUtf8);
  std::fflush(stderr);
  Backend& backend = CurrentBackend();
  backend.RecordMessageBox(text != nullptr ? text : "", caption != nullptr ? caption : "", type);
  backend.ShowMessageBox(textUtf8, captionUtf8, (type & 0xF0u) == MB_ICONERROR);
  return IDOK;
}
