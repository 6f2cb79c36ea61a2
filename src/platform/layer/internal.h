// What the modules of our layer share with each other. The game never
// includes this: it sees only platform.h.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "win32.h"

namespace layer {

// ------------------------------------------------------------ 16-bit colour
// A 16-bit display keeps the top 5 bits of red and blue and the top 6 of
// green, and shows each channel with its high bits repeated below.
inline uint16_t ToRgb565(COLORREF c) {
  return static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) |
                               (GetBValue(c) >> 3));
}
inline COLORREF FromRgb565(uint16_t p) {
  unsigned r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
  return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

// Fills n pixels with one colour, 16 at a time where the CPU allows: the
// one primitive under every solid span, line and box.
void FillPixels(uint16_t* p, int n, uint16_t colour);
bool HasAvx2();

// A W x H image of RGB565 pixels, rows top-down, no padding: what a 16-bit
// surface holds. Every drawing call writes its pixels here when it is made.
class Image565 {
 public:
  int width = 0;
  int height = 0;

  void Resize(int w, int h) {  // black
    width = w;
    height = h;
    pixels_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  }
  uint16_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width; }
  const uint16_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width; }
  std::vector<uint16_t>& Pixels() { return pixels_; }
  const std::vector<uint16_t>& Pixels() const { return pixels_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

 private:
  std::vector<uint16_t> pixels_;
};

// ----------------------------------------------------------- icons, cursors
// One decoded icon or cursor image. Drawing computes, per pixel,
// destination = (destination AND mask) XOR colour, as Windows does.
constexpr int kIconSize = 32;  // icons are always drawn 32 x 32, the system's icon size

struct IconImage {
  int resourceId = 0;
  bool isCursor = false;
  int width = 0;
  int height = 0;
  int hotspotX = 0;
  int hotspotY = 0;
  std::vector<uint8_t> andMask;     // width * height, 1 = keep the destination
  std::vector<COLORREF> xorColour;  // width * height, top-down
  // A small companion image (icon 130 carries a 16 x 16 one); may be empty.
  int smallSize = 0;
  std::vector<uint8_t> smallAndMask;
  std::vector<COLORREF> smallXorColour;
  // What DrawIcon draws, made by MakeDrawnImage when the image is decoded,
  // so drawing never allocates: 32 x 32 (the system's icon size, the image
  // stretched to it pixel by pixel) in 16-bit colour, each pixel drawn as
  // (destination AND keep) XOR colour. An icon without it draws nothing.
  std::vector<uint16_t> drawKeep, drawColour;
};

inline HICON IconHandle(const IconImage* icon) {
  return reinterpret_cast<HICON>(const_cast<IconImage*>(icon));
}
inline const IconImage* IconFromHandle(HICON icon) {
  return reinterpret_cast<const IconImage*>(icon);
}

// Makes the image's drawKeep and drawColour from its mask and colours (all
// kept, nothing drawn, when those are missing or short).
void MakeDrawnImage(IconImage& image);

// The decoded icon or cursor resource with this id, or nullptr (missing, or
// hidden by the headless backend).
const IconImage* FindIconResource(int id);
const IconImage* FindCursorResource(int id);
// The system's standard arrow (IDC_ARROW): an image with no pixels, which
// SetCursor shows as the backend's own arrow pointer.
const IconImage* ArrowCursor();

// ------------------------------------------------------------ accelerators
struct Accelerator {
  BYTE flags;    // FALT, FVIRTKEY
  WORD key;      // the character (or virtual key with FVIRTKEY)
  WORD command;  // the WM_COMMAND identifier
};
struct AcceleratorTable {
  int count;
  Accelerator entries[8];
};
inline HACCEL AcceleratorHandle(const AcceleratorTable* table) {
  return reinterpret_cast<HACCEL>(const_cast<AcceleratorTable*>(table));
}
inline const AcceleratorTable* AcceleratorsFromHandle(HACCEL table) {
  return reinterpret_cast<const AcceleratorTable*>(table);
}

// The files compiled into the program: the .ico and .cur files written from
// the pixel-map sources at build time (type 1 icon, 2 cursor).
struct EmbeddedFile {
  int type;
  int id;
  const unsigned char* data;
  size_t size;
};
extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;

// ------------------------------------------------------------- GDI objects
enum class ObjectKind : uint8_t { Free, Brush, Pen, Font };

struct FontRequest {
  int height = 0;
  int width = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 0;
  int pitchAndFamily = 0;
  char face[32] = {};
};

struct FontRealization;  // text.cpp: a face at a size, with its glyph cache

struct GdiObject {
  ObjectKind kind = ObjectKind::Free;
  bool stock = false;
  int style = 0;  // BS_* for brushes, PS_* for pens
  int width = 0;  // pen width in pixels
  COLORREF colour = 0;
  FontRequest font;
  FontRealization* realization = nullptr;  // resolved on first use
  GdiObject* nextFree = nullptr;
};

// Objects come from a fixed pool, so making and releasing them every frame
// never touches the heap. NewObject returns nullptr when the pool is spent.
GdiObject* NewObject(ObjectKind kind);
void FreeObject(GdiObject* object);
GdiObject* ObjectFromHandle(HGDIOBJ handle);
GdiObject* StockPen();         // solid black, one pixel wide
GdiObject* StockBrush();       // solid white
GdiObject* StockSystemFont();  // the system font

// ---------------------------------------------------------- device contexts
struct DcState {
  GdiObject* pen = nullptr;
  GdiObject* brush = nullptr;
  GdiObject* font = nullptr;
  COLORREF textColour = RGB(0, 0, 0);
  COLORREF backgroundColour = RGB(255, 255, 255);
  int backgroundMode = OPAQUE;
  POINT position = {0, 0};
  int breakExtra = 0;  // SetTextJustification
  int breakCount = 0;
};

struct DeviceContext {
  Image565* target = nullptr;
  DcState state;
  DcState saved[16];
  int savedCount = 0;
  bool inUse = false;
};

// A context drawing on the image, in the default state. Contexts come from a
// fixed pool; ReleaseContext gives one back.
HDC AcquireContext(Image565* target);
void ReleaseContext(HDC hdc);
DeviceContext* ContextFromHandle(HDC hdc);
void ResetContext(DeviceContext& dc);

// Realize the font object (text.cpp).
FontRealization* RealizeFont(GdiObject& font);

// ------------------------------------------------------------ desktop scale
// The whole-number scale a desktop announces, as GTK and Qt programs read
// it on X11: GDK_SCALE when it holds a number, otherwise the Xft.dpi
// resource over 96 dots per inch (192: 2); 1 when neither says more. The
// game sees a W x H screen at scale s as W / s x H / s, and a scale that
// would leave it less than 640 x 480 is lowered.
int DesktopScale(const char* gdkScale, const char* xftDpi, int width, int height);

// ------------------------------------------------------------------ backend
struct InputEvent {
  // SysKeyDown is a key pressed with Alt held.
  enum Kind : uint8_t { None, LeftDown, LeftUp, KeyDown, KeyUp, SysKeyDown, SysChar, Close, MouseMove };
  Kind kind = None;
  int x = 0;          // pointer position, for LeftDown, LeftUp and MouseMove
  int y = 0;
  unsigned code = 0;  // the virtual key for the key events, the character for SysChar
};

// What a backend gives the layer: a screen, input, a clock, sound and boxes.
// The SDL backend is the real one; the headless backend serves tests.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool HasDisplay() = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // A topmost window stays above every other window.
  virtual bool OpenWindow(const char* titleUtf8, const IconImage* icon, bool topmost) = 0;
  virtual void CloseWindow() = 0;
  virtual bool PollEvent(InputEvent& event) = 0;
  // Blocks until an event may be ready or the time is up.
  virtual void WaitForEvent(uint32_t timeoutMs) = 0;
  virtual uint64_t MonotonicMs() = 0;
  virtual std::time_t WallSeconds() = 0;
  // Shows the frame; changedRows (one flag a row) says which rows differ
  // from the frame presented before, nullptr that any may.
  virtual void Present(const Image565& frame, const uint8_t* changedRows) = 0;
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
};

Backend& CurrentBackend();
void InstallBackend(Backend* backend);

// One line on standard error, "vardholm: " and the text: why something the
// player should hear or see is missing, or why the program cannot start.
void Complain(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ----------------------------------------------------------------- faults
// Switches with which the headless backend makes calls fail.
struct Faults {
  bool createWindow = false;
  bool setTimer = false;
  bool directDrawCreate = false;
  bool setCooperativeLevel = false;
  bool setDisplayMode = false;
  bool createSurface = false;
  bool getAttachedSurface = false;
  bool primaryGetDC = false;
  bool backGetDC = false;
  int bltStillDrawing = 0;  // the next N blits answer DDERR_WASSTILLDRAWING
  int bltSurfaceLost = 0;   // then the next N answer DDERR_SURFACELOST
  std::vector<int> hiddenResources;
};
Faults& CurrentFaults();
bool ResourceHidden(int id);

// The pixels of a surface of the flip chain (ddraw.cpp), for tests that look
// at what was composed.
const Image565& SurfaceImage(const IDirectDrawSurface& surface);

// ------------------------------------------------------- window and screen
// The screen as shown: the primary surface, with the About box drawn over it
// while it is open, unless the change covered it. Called whenever the
// primary surface changes, with the rows that changed (one flag a row;
// nullptr: any may have).
void ShowPrimary(const Image565& primary, const uint8_t* changedRows = nullptr,
                 bool coversDialog = false);
// Keeps the pointer inside the confinement rectangle (cursor.cpp).
void EnforceConfinement();
void ReleaseConfinement();
// The point moved into the confinement rectangle, if there is one.
POINT ConfinedPoint(POINT point);
// The main window, or nullptr when there is none (window.cpp).
HWND MainWindow();
// Shows the last primary surface again, with the About box over it while it
// is open (window.cpp); the dialog calls it when it opens and closes.
void RedrawScreen();
// The About box (dialog.cpp): whether it is open, and drawing it over a frame.
bool AboutBoxOpen();
void DrawAboutBox(Image565& image);
// Back to the state the program starts in: no window class, window, timer,
// posted message or dialog (window.cpp, dialog.cpp); no confinement and the
// arrow cursor (cursor.cpp). The headless backend's Install calls these.
void ResetWindowState();
void ResetDialogState();
void ResetCursorState();
// cp1251 to UTF-8, for message boxes and window titles.
void Cp1251ToUtf8(const char* text, char* out, size_t outSize);

}  // namespace layer
