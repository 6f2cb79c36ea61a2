// Modal dialogs from their templates, and message boxes.
//
// DialogBoxParamA reads the module's RT_DIALOG template (DIALOG or DIALOGEX:
// the style, caption, font, position and size, then each control's class,
// text, style, id and box) and lays the box out in dialog units: a
// horizontal unit is a quarter of the font's average character width and a
// vertical one an eighth of its height, both as Windows measures the
// dialog font. The System font, a raster font of one size on Windows, is
// the system font whatever size the template asks for: its base units are
// 8 x 16 pixels, so a unit is 2 pixels each way. A modal-frame dialog
// stands at its template position relative to the owner's client area,
// which here is the screen; the position and size are those of the client
// area, and the frame and caption lie around it.
//
// The box is not a window of the backend: while it is open, ShowPrimary
// draws it over every frame it presents. Its modal loop keeps dispatching
// the timer to the main window, drops the main window's input and turns
// the box's own input into WM_COMMAND for the dialog procedure, with the
// manners of Windows' push buttons: a push button and the close box act
// when the left button is released over the one it was pressed on (moving
// off before the release does nothing, moving back on pushes it again);
// Space pushes the button with the focus (the first control with
// WS_TABSTOP) and its release clicks it; Enter clicks the default push
// button (IDOK when there is none); Escape, Alt+F4, the close box and the
// window manager's close cancel (IDCANCEL).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/codepage.h"
#include "layer/core/screen.h"
#include "layer/core/test_hooks.h"
#include "layer/gdi/font_cache.h"
#include "layer/gdi/gdi_objects.h"
#include "layer/user/dialog.h"
#include "layer/user/language.h"
#include "layer/user/resources.h"
#include "layer/user/window.h"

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

// Template styles and the predefined classes' atoms.
constexpr DWORD kSetFont = 0x40;     // DS_SETFONT
constexpr DWORD kCentre = 0x800;     // DS_CENTER
constexpr DWORD kCaptionStyle = 0x00C00000;  // WS_CAPTION
constexpr DWORD kSysMenu = 0x00080000;       // WS_SYSMENU
constexpr DWORD kTabStop = 0x00010000;       // WS_TABSTOP
constexpr DWORD kVisible = 0x10000000;       // WS_VISIBLE
// The predefined classes' atoms run from Button's to ComboBox's.
constexpr int kButtonClass = 0x80;
constexpr int kStaticClass = 0x82;
constexpr int kComboBoxClass = 0x85;
constexpr DWORD kButtonType = 0x0F;  // BS_PUSHBUTTON 0, BS_DEFPUSHBUTTON 1
constexpr DWORD kDefaultButton = 1;
constexpr DWORD kStaticType = 0x1F;  // the kinds of static control:
constexpr DWORD kStaticLeft = 0;     // SS_LEFT
constexpr DWORD kStaticCentre = 1;   // SS_CENTER
constexpr DWORD kStaticRight = 2;    // SS_RIGHT
constexpr DWORD kStaticIcon = 3;     // SS_ICON
// A box's icon kind, in the type of MessageBoxA (MB_ICONMASK).
constexpr UINT kMessageBoxIcon = 0xF0u;
// Points are 1/72 inch; the System font's dialogs are laid out at 96
// pixels an inch.
constexpr int kPointsPerInch = 72;
constexpr int kPixelsPerInch = 96;

enum class Kind : uint8_t { Text, Icon, PushButton, Other };

struct Control {
  Kind kind = Kind::Other;
  DWORD style = 0;
  WORD id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string text;                    // code page 1251
  int iconId = -1;                     // the resource a static icon shows
  RECT box = {};                       // on the screen
};

struct Template {
  DWORD style = 0;
  std::string caption;
  int pointSize = 0;
  std::string face;
  int weight = FW_NORMAL;
  bool italic = false;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::vector<Control> controls;
};

// Reads a template's fields in order, each within the data.
struct Reader {
  const unsigned char* data;
  size_t size;
  size_t at = 0;
  bool ok = true;
  bool Has(size_t n) { return ok = ok && at + n <= size; }
  WORD Word() {
    if (!Has(2)) return 0;
    at += 2;
    return Little16(data + at - 2);
  }
  DWORD Dword() {
    if (!Has(4)) return 0;
    at += 4;
    return Little32(data + at - 4);
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() {
    if (!Has(1)) return 0;
    return data[at++];
  }
  void Skip(size_t n) {
    if (Has(n)) at += n;
  }
  void Align() { at = AlignToDword(at); }
  // A NUL-ended UTF-16 string, as code page 1251.
  std::string String() {
    std::string out;
    for (WORD c = Word(); ok && c != 0; c = Word()) out += Cp1251FromUnicode(c);
    return out;
  }
  // A field that is either 0xFFFF and an ordinal, or a string (empty: none).
  int OrdinalOrString(std::string& text) {
    int ordinal = -1;
    if (ok && !ReadOrdinalOrString(data, at, size, ordinal, &text)) ok = false;
    return ok ? ordinal : -1;
  }
};

// A predefined class's name, from its atom.
const char* ClassName(int atom) {
  static const char* const kNames[] = {"Button",  "Edit",      "Static",
                                       "ListBox", "ScrollBar", "ComboBox"};
  return atom >= kButtonClass && atom <= kComboBoxClass ? kNames[atom - kButtonClass] : "(unknown)";
}

// What the layer shows of a control of this class and style.
Kind KindOf(int atom, const std::string& className, DWORD style) {
  if (atom == kButtonClass || SameName(className.c_str(), "Button"))
    return (style & kButtonType) <= kDefaultButton ? Kind::PushButton : Kind::Other;
  if (atom == kStaticClass || SameName(className.c_str(), "Static")) {
    const DWORD type = style & kStaticType;
    if (type == kStaticIcon) return Kind::Icon;
    return type == kStaticLeft || type == kStaticCentre || type == kStaticRight ? Kind::Text : Kind::Other;
  }
  return Kind::Other;
}

// DLGTEMPLATE or DLGTEMPLATEEX (which begins with version 1 and 0xFFFF),
// then a DLGITEMTEMPLATE or DLGITEMTEMPLATEEX for each control, each on a
// 4-byte boundary. Every field lies within the data, the last control's
// extra data too; where one does not, `fault` says which part runs past
// the end, and no control of it is named.
bool ParseTemplate(const ResourceBytes& bytes, Template& t, char (&fault)[128]) {
  Reader r{bytes.data, bytes.size};
  const bool extended =
      bytes.size >= 4 && Little16(bytes.data) == 1 && Little16(bytes.data + 2) == 0xFFFF;
  int count = 0;
  if (extended) {
    r.at = 4;
    r.Dword();  // help id
    r.Dword();  // extended style
    t.style = r.Dword();
  } else {
    t.style = r.Dword();
    r.Dword();  // extended style
  }
  count = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  std::string unused;
  r.OrdinalOrString(unused);  // menu
  r.OrdinalOrString(unused);  // window class
  t.caption = r.String();
  if (t.style & kSetFont) {
    t.pointSize = r.Word();
    if (extended) {
      t.weight = r.Word();
      t.italic = r.Byte() != 0;
      r.Byte();  // character set
    }
    t.face = r.String();
  }
  if (!r.ok) {
    std::snprintf(fault, sizeof fault, "its header runs past its %zu bytes", bytes.size);
    return false;
  }
  struct NotDrawn {
    WORD id;
    std::string className;
    DWORD style;
  };
  std::vector<NotDrawn> notDrawn;
  for (int i = 0; i < count; ++i) {
    r.Align();
    Control c;
    if (extended) {
      r.Dword();  // help id
      r.Dword();  // extended style
      c.style = r.Dword();
    } else {
      c.style = r.Dword();
      r.Dword();  // extended style
    }
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    c.id = extended ? static_cast<WORD>(r.Dword()) : r.Word();
    std::string className;
    const int atom = r.OrdinalOrString(className);
    c.iconId = r.OrdinalOrString(c.text);
    const WORD extra = r.Word();
    if (!r.ok) {
      std::snprintf(fault, sizeof fault, "control %d of %d runs past its %zu bytes", i + 1, count,
                    bytes.size);
      return false;
    }
    r.Skip(extra);
    if (!r.ok) {
      std::snprintf(fault, sizeof fault,
                    "the %u bytes of extra data of control %d of %d run past its %zu bytes",
                    static_cast<unsigned>(extra), i + 1, count, bytes.size);
      return false;
    }
    c.kind = KindOf(atom, className, c.style);
    if (c.kind == Kind::Other)
      notDrawn.push_back({c.id, atom >= 0 ? ClassName(atom) : className, c.style});
    if (c.style & kVisible) t.controls.push_back(std::move(c));
  }
  // Said once the whole template has been read: a damaged one shows nothing.
  for (const NotDrawn& c : notDrawn)
    Complain("dialog control %d of class %s, style 0x%lx, is not drawn: only static texts, "
             "static icons and push buttons are",
             c.id, c.className.c_str(), static_cast<unsigned long>(c.style));
  return true;
}

struct DialogRecord {
  int unused;
};

struct DialogState {
  bool open = false;    // inside DialogBoxParamA
  bool shown = false;   // WM_INITDIALOG has returned: the box is on the screen
  bool ended = false;   // EndDialog was called
  INT_PTR result = 0;
  DLGPROC proc = nullptr;
  HINSTANCE module = nullptr;
  Template dialog;
  GdiObject* font = nullptr;  // the dialog's font
  bool ownFont = false;       // made for the dialog, deleted with it
  int baseX = 8, baseY = 16;  // the font's dialog base units
  RECT window = {};     // screen coordinates of the whole box
  POINT client = {};    // the client area's origin on the screen
  RECT closeBox = {};
  bool hasCaption = false, hasCloseBox = false;
  const Control* focus = nullptr;  // the push button Space pushes, if any
  // The button the left button or Space went down on (nullptr: none; the
  // close box is &closeBox), and whether it shows pushed in: while the
  // pointer is over it, or Space is held.
  const RECT* held = nullptr;
  bool heldBySpace = false;
  bool pushed = false;
};

DialogState state;
DialogRecord record;

HWND Handle() { return reinterpret_cast<HWND>(&record); }

// MapDialogRect: dialog units to pixels, each rounded to the nearest as
// MulDiv rounds.
int MulDivRounded(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  return static_cast<int>((product >= 0 ? product + c / 2 : product - c / 2) / c);
}
int Dx(int units) { return MulDivRounded(units, state.baseX, 4); }
int Dy(int units) { return MulDivRounded(units, state.baseY, 8); }

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The dialog's font, and its base units. Any face but System is made at
// the template's point size (at 96 pixels an inch), and its base units are
// measured as Windows measures them: the average advance of the 52 letters
// of the alphabet, rounded, and the cell height. System is the system font
// whatever the size asked for, with the base units Windows gives it,
// 8 x 16 (GetDialogBaseUnits): the layer's System is a stand-in face whose
// letters are narrower than the raster font's, and the box must stand
// where it stands on Windows.
void ChooseFont() {
  state.font = StockSystemFont();
  state.ownFont = false;
  state.baseX = 8;
  state.baseY = 16;
  const Template& t = state.dialog;
  if (t.face.empty() || SameName(t.face.c_str(), "System")) return;
  const int height = -MulDivRounded(t.pointSize, kPixelsPerInch, kPointsPerInch);
  HFONT handle = CreateFontA(height, 0, 0, 0, t.weight, t.italic, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                             t.face.c_str());
  GdiObject* object = ObjectFromHandle(handle);
  if (object == nullptr) return;  // the pool is full (said on standard error)
  state.font = object;
  state.ownFont = true;
  if (FontRealization* font = RealizeFont(*object)) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int width = 0;
    for (const char* p = kLetters; *p != '\0'; ++p)
      width += GlyphOf(*font, static_cast<unsigned char>(*p)).advance;
    state.baseX = (width / 26 + 1) / 2;
    state.baseY = font->cellHeight;
  }
}

void Layout() {
  Backend& backend = CurrentBackend();
  const Template& t = state.dialog;
  state.hasCaption = (t.style & kCaptionStyle) == kCaptionStyle;
  state.hasCloseBox = state.hasCaption && (t.style & kSysMenu) != 0;
  const int caption = state.hasCaption ? kCaption : 0;
  const int clientW = Dx(t.cx), clientH = Dy(t.cy);
  const int width = clientW + 2 * kFrame, height = clientH + 2 * kFrame + caption;
  int left = Dx(t.x) - kFrame;
  int top = Dy(t.y) - kFrame - caption;
  if (t.style & kCentre) {
    left = (backend.ScreenWidth() - width) / 2;
    top = (backend.ScreenHeight() - height) / 2;
  }
  // Kept on the screen, as Windows keeps a dialog.
  left = std::max(0, std::min(left, backend.ScreenWidth() - width));
  top = std::max(0, std::min(top, backend.ScreenHeight() - height));
  state.window = RECT{left, top, left + width, top + height};
  state.client = POINT{left + kFrame, top + kFrame + caption};
  for (Control& c : state.dialog.controls) {
    const int x = state.client.x + Dx(c.x), y = state.client.y + Dy(c.y);
    c.box = RECT{x, y, x + Dx(c.cx), y + Dy(c.cy)};
  }
  const int closeLeft = state.window.right - kFrame - 2 - kCloseWidth;
  state.closeBox = RECT{closeLeft, top + kFrame + 2, closeLeft + kCloseWidth,
                        top + kFrame + 2 + kCloseHeight};
  state.focus = nullptr;
  for (const Control& c : state.dialog.controls) {
    if (c.style & kTabStop) {
      if (c.kind == Kind::PushButton) state.focus = &c;
      break;
    }
  }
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

void DrawControl(HDC hdc, const Control& c) {
  RECT box = c.box;
  switch (c.kind) {
    case Kind::Icon:
      // The control takes the icon's size; the icon stands at its corner.
      if (const IconImage* icon = FindIconResource(state.module, c.iconId))
        DrawIcon(hdc, box.left, box.top, IconHandle(icon));
      return;
    case Kind::Text: {
      SetBkMode(hdc, OPAQUE);
      SetBkColor(hdc, kFace);
      SetTextColor(hdc, kText);
      const DWORD align = c.style & kStaticType;
      // Broken into lines at the words that fit, as a static control
      // breaks them; unclipped, as the kept frames show the text: a
      // glyph's overhang past the control's left edge stays.
      const UINT format =
          DT_NOCLIP | DT_WORDBREAK | (align == kStaticCentre ? DT_CENTER : align == kStaticRight ? DT_RIGHT : 0);
      DrawTextA(hdc, c.text.c_str(), static_cast<int>(c.text.size()), &box, format);
      return;
    }
    case Kind::PushButton: {
      // The default button: a black frame around a raised button.
      const bool pushed = Pushed(c.box);
      if ((c.style & kButtonType) == kDefaultButton) {
        Edge(hdc, box, kDarkShadow, kDarkShadow);
        Button(hdc, Shrink(box, 1), pushed);
      } else {
        Button(hdc, box, pushed);
      }
      SetBkMode(hdc, TRANSPARENT);
      SetTextColor(hdc, kText);
      const int shift = pushed ? 1 : 0;
      RECT label = {box.left + shift, box.top + shift, box.right + shift, box.bottom + shift};
      DrawTextA(hdc, c.text.c_str(), static_cast<int>(c.text.size()), &label,
                DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      return;
    }
    case Kind::Other:
      return;
  }
}

void Draw(HDC hdc) {
  const RECT& w = state.window;
  // Face and the raised modal frame.
  Fill(hdc, w.left, w.top, w.right, w.bottom, kFace);
  Edge(hdc, w, kFace, kDarkShadow);
  Edge(hdc, Shrink(w, 1), kHighlight, kShadow);

  // Caption bar with its title (in the system font) and close box.
  if (state.hasCaption) {
    const int captionTop = w.top + kFrame;
    Fill(hdc, w.left + kFrame, captionTop, w.right - kFrame, captionTop + kCaption - 1,
         kCaptionColour);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, kCaptionText);
    TextOutA(hdc, w.left + kFrame + 2, captionTop + 1, state.dialog.caption.c_str(),
             static_cast<int>(state.dialog.caption.size()));
  }
  if (state.hasCloseBox) {
    const RECT& c = state.closeBox;
    Button(hdc, c, Pushed(c));
    // The cross: two diagonals two pixels thick, 8 x 7 in the middle.
    const int cx = c.left + 4 + Pushed(c), cy = c.top + 3 + Pushed(c);
    for (int i = 0; i < 7; ++i) {
      Fill(hdc, cx + i, cy + i, cx + i + 2, cy + i + 1, kText);
      Fill(hdc, cx + 6 - i, cy + i, cx + 8 - i, cy + i + 1, kText);
    }
  }

  // Controls, in the template's order, in the dialog's font.
  SelectObject(hdc, reinterpret_cast<HGDIOBJ>(state.font));
  for (const Control& c : state.dialog.controls) DrawControl(hdc, c);
}

// -------------------------------------------------------------- modal loop
void Command(WORD id) {
  // A button's notification: the control id, BN_CLICKED (0) in the high word.
  if (state.proc != nullptr) state.proc(Handle(), WM_COMMAND, id, 0);
}

WORD CommandOf(const RECT* button) {
  for (const Control& c : state.dialog.controls)
    if (&c.box == button) return c.id;
  return IDCANCEL;  // the close box
}

// Enter's command: the default push button's, or IDOK when there is none.
WORD DefaultCommand() {
  for (const Control& c : state.dialog.controls)
    if (c.kind == Kind::PushButton && (c.style & kButtonType) == kDefaultButton) return c.id;
  return IDOK;
}

// The push button (or the close box) under the pointer, or nullptr.
const RECT* ButtonAt(int x, int y) {
  for (const Control& c : state.dialog.controls)
    if (c.kind == Kind::PushButton && Inside(c.box, x, y)) return &c.box;
  if (state.hasCloseBox && Inside(state.closeBox, x, y)) return &state.closeBox;
  return nullptr;
}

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
      if (const RECT* button = ButtonAt(x, y)) Hold(button, false);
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
      if (msg.wParam == VK_RETURN) Command(DefaultCommand());
      if (msg.wParam == VK_ESCAPE) Command(IDCANCEL);
      if (msg.wParam == VK_SPACE && state.held == nullptr && state.focus != nullptr)
        Hold(&state.focus->box, true);
      return;
    case WM_KEYUP:
      if (msg.wParam == VK_SPACE && state.held != nullptr && state.heldBySpace) Release();
      return;
    case WM_SYSKEYDOWN:
      if (msg.wParam == VK_F4) Command(IDCANCEL);  // the box's own close
      return;
    case WM_CLOSE:
      // The window manager's close while the box is open closes the box, as
      // it closes the dialog's own window on Windows; the game goes on.
      Command(IDCANCEL);
      return;
    case WM_SYSCHAR:
    case WM_CHAR:
      return;  // the main window is disabled
  }
  DispatchMessageA(&msg);  // timer ticks, paints, posted messages
}

void Close() {
  SetOverlay(nullptr);
  if (state.ownFont) DeleteObject(reinterpret_cast<HGDIOBJ>(state.font));
  state = DialogState{};
}

}  // namespace

bool DialogOpen() { return state.open && state.shown && !state.ended; }

// The box over a frame: the screen's overlay while the box is open.
void DrawDialog(Image565& image) {
  HDC hdc = AcquireContext(&image);
  if (hdc == nullptr) return;
  Draw(hdc);
  ReleaseContext(hdc);
}

void ResetDialogState() { state = DialogState{}; }

}  // namespace layer

using namespace layer;

// A null instance names the program's module, as FindResource has it.
namespace {

// Makes the box from the module's template: reads and checks it, chooses
// its font and lays out its controls, and hands WM_INITDIALOG to its
// procedure. False, with nothing made, when there is no box to make.
bool CreateDialogBox(HINSTANCE instance, int id, DLGPROC proc, LPARAM initParam) {
  Template dialog;
  const ResourceBytes bytes = FindResourceBytes(instance, kDialogType, id, ResourceLanguage());
  if (bytes.data == nullptr) return false;
  char fault[128] = "";
  if (!ParseTemplate(bytes, dialog, fault)) {
    Complain("dialog %d: its template is damaged: %s", id, fault);
    return false;
  }
  state.dialog = std::move(dialog);
  state.module = instance;
  ChooseFont();
  Layout();
  state.open = true;
  state.proc = proc;
  proc(Handle(), WM_INITDIALOG, 0, initParam);
  return true;
}

// Shows the box over the frames and runs its own loop until it ends, its
// owner goes or the quit message comes; then takes it off the screen.
INT_PTR RunDialogBox(HWND owner) {
  state.shown = true;
  SetOverlay(DrawDialog);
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
  const INT_PTR result = state.ended ? state.result : 0;
  Close();
  if (MainWindow() != nullptr) RedrawScreen();  // the frame without the box
  return result;
}

}  // namespace

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM initParam) {
  if (!IS_INTRESOURCE(templateName) || proc == nullptr) return -1;
  const int id = LOWORD(templateName);
  if (ResourceHidden(id)) return -1;
  if (state.open) return -1;  // one box at a time
  if (!CreateDialogBox(instance, id, proc, initParam)) return -1;
  return RunDialogBox(owner);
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
  backend.ShowMessageBox(textUtf8, captionUtf8, (type & kMessageBoxIcon) == MB_ICONERROR);
  return IDOK;
}
