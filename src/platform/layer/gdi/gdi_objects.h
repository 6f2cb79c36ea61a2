// GDI's objects and device contexts: brushes, pens and fonts as handles into
// a fixed pool, and contexts holding what is selected and where they draw.
#pragma once

#include <cstdint>
#include <utility>

#include "layer/core/image.h"
#include "layer/core/win32.h"

namespace layer {

enum class ObjectKind : uint8_t { Free, Brush, Pen, Font };

struct FontRequest {
  int height = 0;
  int width = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  int charSet = 0;
  int pitchAndFamily = 0;
  char face[32] = {};
};

struct FontRealization;  // font_cache.h: a face at a size, with its glyph cache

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
// never touches the heap. NewObject returns nullptr when all 4,096 are in
// use, and says so on standard error the first time.
GdiObject* NewObject(ObjectKind kind);
void FreeObject(GdiObject* object);
GdiObject* ObjectFromHandle(HGDIOBJ handle);
// Every font object realized as this is realized afresh at its next use.
void ForgetRealization(const FontRealization* realization);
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
// fixed pool of 32; ReleaseContext gives one back. Null when all are in
// use, said on standard error the first time.
HDC AcquireContext(Image565* target);
void ReleaseContext(HDC hdc);
DeviceContext* ContextFromHandle(HDC hdc);
void ResetContext(DeviceContext& dc);

// The context and its image, or nullptr when there is nothing to draw on.
DeviceContext* Drawable(HDC hdc);

// A box's edges in order, whichever way round they were given.
inline void NormaliseBox(int& left, int& top, int& right, int& bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// Whether a brush fills and a pen draws (neither null nor of the wrong kind).
inline bool Paints(const GdiObject* brush) {
  return brush != nullptr && brush->kind == ObjectKind::Brush && brush->style != BS_NULL;
}
inline bool Strokes(const GdiObject* pen) {
  return pen != nullptr && pen->kind == ObjectKind::Pen && pen->style != PS_NULL;
}

}  // namespace layer
