// Our own declarations of the Win32, GDI, DirectDraw and MCI subset that the
// game calls, with the names, signatures and documented values of the real
// API. Written for this game: it declares only what the game uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ---------------------------------------------------------------- basic types
#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef int32_t HRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef DWORD MCIERROR;
typedef uint16_t WCHAR;  // a UTF-16 code unit, as on Windows
typedef const WCHAR* LPCWSTR;
typedef WORD LANGID;
typedef DWORD LCID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Gives each handle kind a structure of its own, so the compiler rejects an HPEN where an HBRUSH
// is wanted. The structure exists only to make the pointer types differ.
#define VH_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  typedef struct name##__* name

VH_DECLARE_HANDLE(HWND);
VH_DECLARE_HANDLE(HINSTANCE);
VH_DECLARE_HANDLE(HDC);
VH_DECLARE_HANDLE(HBRUSH);
VH_DECLARE_HANDLE(HPEN);
VH_DECLARE_HANDLE(HFONT);
VH_DECLARE_HANDLE(HICON);
VH_DECLARE_HANDLE(HACCEL);
VH_DECLARE_HANDLE(HMENU);
#undef VH_DECLARE_HANDLE
// The same type as HICON, so the compiler can't tell the two apart; IconImage carries isCursor for
// that.
typedef HICON HCURSOR;
// An untyped pointer: pens, brushes and fonts convert to it without a cast, but what SelectObject
// returns must be cast back to its own kind.
typedef void* HGDIOBJ;
typedef void* HANDLE;
typedef HINSTANCE HMODULE;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;

// The right and bottom edges lie just outside the area: the width is right - left, and left ==
// right means empty.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

// ------------------------------------------------------------------- macros
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define LOWORD(l) ((WORD)(((ULONG_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((ULONG_PTR)(l)) >> 16) & 0xffff))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi)) << 8)))
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c) & 0xff))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xff))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xff))

// ----------------------------------------------------------------- messages
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ACTIVATEAPP 0x001C
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_APP 0x8000
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202

// Virtual keys; the letters and digits are their own ASCII capitals.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_OEM_2 0xBF  // the "/?" key of a US keyboard

// What a key message's lParam holds besides the repeat count (bits 0-15)
// and the scan code (bits 16-23).
#define KF_EXTENDED 0x0100  // of HIWORD(lParam): bit 24
#define KF_ALTDOWN 0x2000   // bit 29
#define KF_REPEAT 0x4000    // bit 30: the key was down before
#define KF_UP 0x8000        // bit 31: the key is being released
#define SC_CLOSE 0xF060
#define MK_LBUTTON 0x0001

#define IDOK 1
#define IDCANCEL 2

// ------------------------------------------------------- windows and styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_EX_TOPMOST 0x00000008u
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define COLOR_WINDOW 5

#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_ICONINFORMATION 0x00000040u

#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTSIZE 0x00000040u
// A number carried in the name pointer, which LoadCursorA takes with a null instance for the
// system's own arrow.
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// Accelerator flags.
#define FVIRTKEY 0x01
#define FALT 0x10

// ---------------------------------------------------------------------- GDI
#define BS_SOLID 0
#define BS_NULL 1
#define PS_SOLID 0
#define PS_NULL 5

// A flag added to PT_LINETO or PT_BEZIERTO: 0x03 draws a line and closes the figure.
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
// Shares its bits with PT_LINETO | PT_BEZIERTO, so mask off PT_CLOSEFIGURE and compare the whole
// value; testing single bits would take a move for a line.
#define PT_MOVETO 0x06

#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
// Takes effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_NOCLIP 0x00000100u

#define TRANSPARENT 1
#define OPAQUE 2

#define FW_THIN 100
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define RUSSIAN_CHARSET 204
#define OUT_CHARACTER_PRECIS 2
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_ROMAN 0x10
#define FF_MODERN 0x30
#define FF_DECORATIVE 0x50

// Can't be mistaken for a colour, since RGB leaves the top byte zero.
#define CLR_INVALID 0xFFFFFFFFu

// --------------------------------------------------------------- DirectDraw
struct GUID;
struct IUnknown;

#define DD_OK ((HRESULT)0)
#define DDERR_GENERIC ((HRESULT)0x80004005u)
#define DDERR_INVALIDPARAMS ((HRESULT)0x80070057u)
#define DDERR_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define DDERR_NOTFOUND ((HRESULT)0x887600FFu)
#define DDERR_INVALIDMODE ((HRESULT)0x88760078u)
// The surface's memory is gone: it needs Restore and then its contents drawn again, whereas
// DDERR_WASSTILLDRAWING only asks for another try.
#define DDERR_SURFACELOST ((HRESULT)0x887601C2u)
#define DDERR_WASSTILLDRAWING ((HRESULT)0x8876021Cu)
#define DDERR_NOTINITIALIZED ((HRESULT)0x800401F0u)

#define DDSCL_FULLSCREEN 0x00000001u
#define DDSCL_EXCLUSIVE 0x00000010u

// The DDSD flags go in dwFlags and say which fields of DDSURFACEDESC hold a value.
#define DDSD_CAPS 0x00000001u
#define DDSD_BACKBUFFERCOUNT 0x00000020u

#define DDSCAPS_BACKBUFFER 0x00000004u
#define DDSCAPS_COMPLEX 0x00000008u
#define DDSCAPS_FLIP 0x00000010u
#define DDSCAPS_PRIMARYSURFACE 0x00000200u

#define DDBLTFAST_NOCOLORKEY 0x00000000u

struct DDSCAPS {
  DWORD dwCaps;
};
typedef DDSCAPS* LPDDSCAPS;

struct DDSURFACEDESC {
  // The caller sets this to the structure's size before passing it on.
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDSCAPS ddsCaps;
};
typedef DDSURFACEDESC* LPDDSURFACEDESC;

// Left incomplete: only pointers to it can be passed.
struct DDBLTFX;  // effects of Blt, which this subset never uses
typedef DDBLTFX* LPDDBLTFX;

// A clipper: limits blits onto a surface to what a window shows of itself.
struct IDirectDrawClipper {
  virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;

 protected:
  // Protected and not virtual, so deleting through an interface pointer does not compile. No
  // Release is declared either, so the lifetime stays with the implementing class. The two
  // interfaces below do the same.
  ~IDirectDrawClipper() = default;
};
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;

// A surface of our DirectDraw subset: the primary surface or its back buffer.
struct IDirectDrawSurface {
  virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** attached) = 0;
  virtual HRESULT GetDC(HDC* hdc) = 0;
  virtual HRESULT ReleaseDC(HDC hdc) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT sourceRect,
                          DWORD flags) = 0;
  virtual HRESULT Blt(LPRECT destRect, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags,
                      LPDDBLTFX fx) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
  // The primary surface's release gives back the chain, its back buffer's
  // with it; the count left.
  virtual ULONG Release() = 0;

 protected:
  ~IDirectDrawSurface() = default;
};
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;

// The DirectDraw object of our subset (interface version 1).
struct IDirectDraw {
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                IUnknown* outer) = 0;
  virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;

 protected:
  ~IDirectDraw() = default;
};
typedef IDirectDraw* LPDIRECTDRAW;

// A null driver means the active display; outer is for COM aggregation and is normally null.
HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* directDraw, IUnknown* outer);

// ------------------------------------------------------------------- USER32
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow);
BOOL WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
int WINAPI GetSystemMetrics(int index);
DWORD WINAPI GetSysColor(int index);

// Not a plain yes or no: 0 for WM_QUIT, -1 for an error, otherwise nonzero, so a bare truth test
// would loop on an error.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Pair with EndPaint, which marks the area as painted; without the pair Windows goes on sending
// WM_PAINT.
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, void* timerProc);

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);

// ---------------------------------------------------------------- languages
// A LANGID: the primary language in the low 10 bits, the sublanguage above.
#define MAKELANGID(primary, sub) ((WORD)((((WORD)(sub)) << 10) | (WORD)(primary)))
#define PRIMARYLANGID(language) ((WORD)(language) & 0x3FF)
#define SUBLANGID(language) ((WORD)(language) >> 10)
#define MAKELCID(language, sort) ((DWORD)((((DWORD)((WORD)(sort))) << 16) | (DWORD)((WORD)(language))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
#define SORT_DEFAULT 0x0
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_RUSSIAN 0x19
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02

LANGID WINAPI GetUserDefaultUILanguage();
LANGID WINAPI GetThreadUILanguage();
LANGID WINAPI SetThreadUILanguage(LANGID language);
BOOL WINAPI SetThreadLocale(LCID locale);
LCID WINAPI LocaleNameToLCID(LPCWSTR name, DWORD flags);
HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon);

BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);
BOOL WINAPI ClipCursor(const RECT* rect);

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Returns only after the dialog procedure has called EndDialog, and hands back the result given
// there.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM initParam);
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);

// --------------------------------------------------------------------- GDI32
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
// A negative height asks for the height of the characters, a positive one for that of the whole
// cell.
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR faceName);
// Returns the object it replaces. Put that back before deleting the new one, since an object must
// not be deleted while selected.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
int WINAPI SaveDC(HDC hdc);
// Takes the number SaveDC returned, or -1 for the latest saved state.
BOOL WINAPI RestoreDC(HDC hdc, int savedDC);

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Reads count entries from both arrays, one PT_ type for each point; PT_BEZIERTO points come in
// threes, two control points and an end.
BOOL WINAPI PolyDraw(HDC hdc, const POINT* points, const BYTE* types, int count);
// Spreads from the point until it meets the border colour, so a gap in the outline lets the fill
// escape.
BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF border);
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC hdc, int x, int y);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
int WINAPI SetBkMode(HDC hdc, int mode);
BOOL WINAPI SetTextJustification(HDC hdc, int extra, int count);
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);

// -------------------------------------------------------------------- WINMM
MCIERROR WINAPI mciSendStringA(LPCSTR command, LPSTR returnString, UINT returnLength,
                               HWND callback);

// The program's entry point, which the game defines and our main() calls.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow);

// The current time in whole seconds since 1970, from the backend's clock,
// which the headless backend lets tests set (on Windows, platform.h declares
// it over the run-time library's time()).
std::time_t ClockSeconds();

// Writes `text` to standard output, or to standard error when `error`, and
// returns true: the console of a program started from a terminal (on
// Windows, platform.h declares it over a program that has none, and it
// returns false).
bool WriteToConsole(const char* text, bool error);
