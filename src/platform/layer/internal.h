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

// Fills n pixels with one colour, 16 at a time where the CPU allows. With
// skipSame, a 64-byte block that holds the colour already is only read,
// which leaves its cache line clean (for a fill repeated over its own
// region).
void FillPixels(uint16_t* p, int n, uint16_t colour, bool skipSame = false);
// Copies n pixels (not overlapping), writing only the 64-byte blocks that
// differ: a frame mostly repeats the one before, and the unchanged blocks
// are only read, which leaves their cache lines clean.
void CopyPixels(uint16_t* to, const uint16_t* from, size_t n);
bool HasAvx2();

// Folds v into the hash h: for recipes of what a row shows, where equal
// inputs give equal hashes and different ones almost never do.
inline uint64_t MixHash(uint64_t h, uint64_t v) {
  h ^= v * 0x9E3779B97F4A7C15ull;
  h = (h << 27) | (h >> 37);
  return h * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
}

// A W x H image of RGB565 pixels, rows top-down, no padding.
//
// A row painted so far only with spans of one colour each (the sky with its
// outline, the panel, the hills and their outline, text boxes) is held as a
// short list of runs rather than as pixels, and a few drawings made on it
// after that (text, say) are kept as drawings: the row is written out when
// anything needs its pixels, at the latest when the frame is shown. Row and
// Pixels write a held row out before handing it over, so code that works on
// pixels never sees the difference; FillSpan, At and HeldRuns work on runs
// directly, and Defer keeps a drawing.
//
// What a held row will show is summed up in its recipe, and each row
// remembers the recipe its pixels were last written from, until anything
// may change them. A row whose pixels hold its recipe already is not
// written again: in a frame much like the one before, that is most rows.
class Image565 {
 public:
  // A run from x to the next run's x, or to the end of the row.
  struct Run {
    uint16_t x;
    uint16_t colour;
  };
  static constexpr int kMaxRuns = 16;
  static constexpr int kMaxDeferred = 24;  // drawings kept on one row (a castle's row: 16 icons)

  // A drawing kept on held rows, drawn row by row when each is written out.
  struct Deferred {
    // Draws row y of the drawing over `row`, that row's pixels so far.
    void (*draw)(const Deferred& drawing, const unsigned char* bytes, int y, uint16_t* row, int width);
    uint64_t signature;  // what it draws: equal signatures draw alike
    uint32_t bytesAt = 0, byteCount = 0;  // its share of the image's bytes
    alignas(8) unsigned char payload[96];  // the drawing's own parameters
  };

  int width = 0;
  int height = 0;

  void Resize(int w, int h);
  uint16_t* Row(int y) {
    Touch();
    if (runCount_[y] != 0) WriteOut(y);
    writtenRecipe_[y] = 0;  // whoever has the pixels may change them
    changed_[y] = 1;
    return pixels_.data() + static_cast<size_t>(y) * width;
  }
  const uint16_t* Row(int y) const {
    if (runCount_[y] != 0) WriteOut(y);
    return pixels_.data() + static_cast<size_t>(y) * width;
  }
  // Every pixel, every row written out.
  std::vector<uint16_t>& Pixels() {
    Touch();
    WriteOutAll();
    std::fill(writtenRecipe_.begin(), writtenRecipe_.end(), uint64_t{0});
    std::fill(changed_.begin(), changed_.end(), uint8_t{1});
    return pixels_;
  }
  const std::vector<uint16_t>& Pixels() const {
    WriteOutAll();
    return pixels_;
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // The pixel at (x, y), inside the image.
  uint16_t At(int x, int y) const;
  // Fills [x0, x1) of row y, both inside the image (skipSame as FillPixels).
  void FillSpan(int y, int x0, int x1, uint16_t colour, bool skipSame = false);
  // Fills [l, r) x [t, b), inside the image.
  void FillBox(int l, int t, int r, int b, uint16_t colour);
  // Paints rows [t, b) with spans, each row with all of them in order.
  struct SpanFill {
    int x0, x1;  // inside the image; an empty span paints nothing
    uint16_t colour;
  };
  void FillRows(int t, int b, const SpanFill* spans, int count);
  // The runs of row y and their count, or nullptr when the row is not held
  // as runs alone.
  const Run* HeldRuns(int y, int& count) const {
    count = runCount_[y];
    if (deferredCount_[y] != 0) count = 0;
    return count != 0 ? runs_.data() + static_cast<size_t>(y) * kMaxRuns : nullptr;
  }
  // Whether a drawing on row y may be kept for later.
  bool Defers(int y) const {
    return runCount_[y] != 0 && deferredCount_[y] < kMaxDeferred && deferred_.size() < 0xFFFF;
  }
  // Keeps a drawing, with its bytes, for Defer; returns its number.
  int AddDeferred(const Deferred& drawing, const void* bytes, size_t count);
  // Keeps drawing `number` on row y, which Defers.
  void Defer(int y, int number);
  // Row y becomes row fromY of an image as wide: its runs, if it holds it
  // as runs alone, or its pixels.
  void CopyRow(int y, const Image565& from, int fromY);
  // Row y becomes held as these runs, whatever it held.
  void SetRuns(int y, const Run* runs, int count);
  // A summary of the whole picture when every row is held as runs alone
  // (equal summaries: the same picture), or 0.
  uint64_t Summary() const;
  // Whether rows may be held as runs (always, unless a test compares the
  // two ways of drawing).
  void HoldRuns(bool hold) {
    WriteOutAll();
    holdRuns_ = hold;
  }
  // Changes whenever the picture may have changed: equal versions, of this
  // image or of a copy of it, mean the same picture.
  uint64_t Version() const { return version_; }
  // One flag a row: whether its pixels may have changed since the last
  // ForgetChanges (what a present needs to send to the screen).
  const uint8_t* ChangedRows() const { return changed_.data(); }
  void ForgetChanges() const { std::fill(changed_.begin(), changed_.end(), uint8_t{0}); }

 private:
  void WriteOut(int y) const;
  void WriteOutAll() const;
  // Draws what held row y shows (its runs, then its drawings) into `row`.
  void Render(int y, uint16_t* row) const;
  uint64_t RecipeOf(int y) const;
  void DropDeferred(int y) const;
  void Touch() { version_ = ++lastVersion_; }

  static inline uint64_t lastVersion_ = 0;  // of every image: versions never repeat
  uint64_t version_ = 0;

  // Writing a held row out changes how the picture is stored, not what it
  // is, so the const accessors may do it.
  mutable std::vector<uint16_t> pixels_;
  mutable std::vector<uint8_t> runCount_;  // per row: 0 when written out
  mutable std::vector<Run> runs_;          // kMaxRuns per row
  mutable std::vector<uint8_t> deferredCount_;
  mutable std::vector<uint16_t> deferredIndex_;  // kMaxDeferred per row
  mutable std::vector<uint64_t> writtenRecipe_;  // per row; 0: not known
  mutable std::vector<uint64_t> recipe_;         // per held row, once worked out; 0: not yet
  mutable std::vector<uint8_t> changed_;         // per row, see ChangedRows
  mutable int heldRows_ = 0;
  mutable int deferringRows_ = 0;
  std::vector<Deferred> deferred_;  // emptied when no row keeps any
  std::vector<unsigned char> deferredBytes_;
  bool holdRuns_ = true;
};

// ----------------------------------------------------------- icons, cursors
// One decoded icon or cursor image. Drawing computes, per pixel,
// destination = (destination AND mask) XOR colour, as Windows does.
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
  // What DrawIcon draws, made from the image when it is first drawn: 32 x
  // 32 (the system's icon size, the image stretched to it pixel by pixel)
  // in 16-bit colour, each pixel drawn as (destination AND keep) XOR colour.
  mutable std::vector<uint16_t> drawKeep, drawColour;
  mutable uint64_t drawHash = 0;  // of both, to tell one picture from another
};

inline HICON IconHandle(const IconImage* icon) {
  return reinterpret_cast<HICON>(const_cast<IconImage*>(icon));
}
inline const IconImage* IconFromHandle(HICON icon) {
  return reinterpret_cast<const IconImage*>(icon);
}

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

// ------------------------------------------------------------------ backend
struct InputEvent {
  enum Kind : uint8_t { None, LeftDown, KeyDown, SysChar, Close, MouseMove };
  Kind kind = None;
  int x = 0;          // pointer position, for LeftDown and MouseMove
  int y = 0;
  unsigned code = 0;  // the virtual key for KeyDown, the character for SysChar
};

// What a backend gives the layer: a screen, input, a clock, sound and boxes.
// The SDL backend is the real one; the headless backend serves tests.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool HasDisplay() = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual bool OpenWindow(const char* titleUtf8, const IconImage* icon) = 0;
  virtual void CloseWindow() = 0;
  virtual bool PollEvent(InputEvent& event) = 0;
  // Blocks until an event may be ready or the time is up.
  virtual void WaitForEvent(uint32_t timeoutMs) = 0;
  virtual uint64_t MonotonicMs() = 0;
  virtual std::time_t WallSeconds() = 0;
  // Shows the frame; changedRows (one flag a row) says which rows differ
  // from the frame shown before, nullptr that the whole frame may.
  virtual void Present(const Image565& frame, const uint8_t* changedRows) = 0;
  virtual POINT PointerPosition() = 0;
  virtual void WarpPointer(int x, int y) = 0;
  virtual void ShowCursorImage(const IconImage* cursor) = 0;  // nullptr: the arrow
  virtual void ShowMessageBox(const char* textUtf8, const char* captionUtf8, bool error) = 0;
  virtual void PlaySound(const char* file) = 0;
  virtual void StopSound(const char* file) = 0;
  // Every message box as the game passed it (code page 1251 bytes), before
  // ShowMessageBox; only the headless backend keeps them.
  virtual void RecordMessageBox(const char* /*text*/, const char* /*caption*/, unsigned /*type*/) {}
};

Backend& CurrentBackend();
void InstallBackend(Backend* backend);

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
// while it is open. Called whenever the primary surface changes.
void ShowPrimary(const Image565& primary, bool whole = false);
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
