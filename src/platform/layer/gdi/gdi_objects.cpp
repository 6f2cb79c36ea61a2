// The GDI objects and device contexts: the pools they come from, selecting
// and deleting objects (a deleted object lives on while it is selected),
// saving and restoring a context's state, its colours and modes.
#include <cstring>

#include "layer/core/backend.h"
#include "layer/gdi/gdi_objects.h"

namespace layer {

namespace {

constexpr int kObjectCount = 4096;
GdiObject objects[kObjectCount];
// Deletion of an object still selected somewhere waits until it is not.
bool deletePending[kObjectCount];
GdiObject* freeList = nullptr;
bool poolReady = false;

enum StockIndex { kStockPen, kStockBrush, kStockFont, kStockCount };

void PreparePool() {
  if (poolReady) return;
  poolReady = true;
  GdiObject& pen = objects[kStockPen];
  pen.kind = ObjectKind::Pen;
  pen.stock = true;
  pen.style = PS_SOLID;
  pen.width = 1;
  pen.colour = RGB(0, 0, 0);
  GdiObject& brush = objects[kStockBrush];
  brush.kind = ObjectKind::Brush;
  brush.stock = true;
  brush.style = BS_SOLID;
  brush.colour = RGB(255, 255, 255);
  GdiObject& font = objects[kStockFont];
  font.kind = ObjectKind::Font;
  font.stock = true;
  font.font.height = 16;
  font.font.weight = FW_BOLD;
  font.font.charSet = ANSI_CHARSET;
  std::strcpy(font.font.face, "System");
  for (int i = kObjectCount - 1; i >= kStockCount; --i) {
    objects[i].nextFree = freeList;
    freeList = &objects[i];
  }
}

int IndexOf(const GdiObject* object) { return static_cast<int>(object - objects); }

// ----------------------------------------------------------------- contexts
constexpr int kContextCount = 32;
DeviceContext contexts[kContextCount];

bool Refers(const DcState& state, const GdiObject* object) {
  return state.pen == object || state.brush == object || state.font == object;
}

bool SelectedAnywhere(const GdiObject* object) {
  for (const DeviceContext& dc : contexts) {
    if (!dc.inUse) continue;
    if (Refers(dc.state, object)) return true;
    for (int i = 0; i < dc.savedCount; ++i)
      if (Refers(dc.saved[i], object)) return true;
  }
  return false;
}

// Frees the objects of a state that waited for their deselection.
void SettleDeletes(const DcState& state) {
  for (GdiObject* object : {state.pen, state.brush, state.font}) {
    if (object == nullptr || object->stock) continue;
    int index = IndexOf(object);
    if (deletePending[index] && !SelectedAnywhere(object)) FreeObject(object);
  }
}

DcState DefaultState() {
  DcState state;
  state.pen = StockPen();
  state.brush = StockBrush();
  state.font = StockSystemFont();
  return state;
}

// The slot of a pool the pointer designates exactly, or -1.
template <typename T, int N>
int SlotOf(const T (&pool)[N], const void* pointer) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(pointer);
  const uintptr_t base = reinterpret_cast<uintptr_t>(&pool[0]);
  if (at < base || at >= base + sizeof pool || (at - base) % sizeof(T) != 0) return -1;
  return static_cast<int>((at - base) / sizeof(T));
}

}  // namespace

// ------------------------------------------------------------ object pool
GdiObject* NewObject(ObjectKind kind) {
  PreparePool();
  if (kind == ObjectKind::Free) return nullptr;
  if (freeList == nullptr) {
    // As GDI does when it runs out of handles: the call fails with a null
    // handle. Said once; the program goes on.
    static bool said = false;
    if (!said)
      Complain("all %d GDI objects are in use: a brush, pen or font is not made", kObjectCount);
    said = true;
    return nullptr;
  }
  GdiObject* object = freeList;
  freeList = object->nextFree;
  *object = GdiObject();
  object->kind = kind;
  deletePending[IndexOf(object)] = false;
  return object;
}

void FreeObject(GdiObject* object) {
  if (object == nullptr || object->stock || object->kind == ObjectKind::Free) return;
  deletePending[IndexOf(object)] = false;
  object->kind = ObjectKind::Free;
  object->realization = nullptr;
  object->nextFree = freeList;
  freeList = object;
}

void ForgetRealization(const FontRealization* realization) {
  for (GdiObject& object : objects)
    if (object.realization == realization) object.realization = nullptr;
}

GdiObject* ObjectFromHandle(HGDIOBJ handle) {
  PreparePool();
  const int slot = SlotOf(objects, handle);
  if (slot < 0) return nullptr;
  GdiObject* object = &objects[slot];
  if (object->kind == ObjectKind::Free || deletePending[IndexOf(object)]) return nullptr;
  return object;
}

GdiObject* StockPen() {
  PreparePool();
  return &objects[kStockPen];
}
GdiObject* StockBrush() {
  PreparePool();
  return &objects[kStockBrush];
}
GdiObject* StockSystemFont() {
  PreparePool();
  return &objects[kStockFont];
}

// ---------------------------------------------------------------- contexts
HDC AcquireContext(Image565* target) {
  PreparePool();
  for (DeviceContext& dc : contexts) {
    if (dc.inUse) continue;
    dc.inUse = true;
    dc.target = target;
    ResetContext(dc);
    return reinterpret_cast<HDC>(&dc);
  }
  static bool said = false;
  if (!said) Complain("all %d device contexts are in use: a context is not given", kContextCount);
  said = true;
  return nullptr;
}

void ReleaseContext(HDC hdc) {
  DeviceContext* dc = ContextFromHandle(hdc);
  if (dc == nullptr) return;
  DcState state = dc->state;
  int savedCount = dc->savedCount;
  dc->inUse = false;
  dc->target = nullptr;
  dc->savedCount = 0;
  SettleDeletes(state);
  for (int i = 0; i < savedCount; ++i) SettleDeletes(dc->saved[i]);
}

DeviceContext* ContextFromHandle(HDC hdc) {
  const int slot = SlotOf(contexts, hdc);
  if (slot < 0) return nullptr;
  DeviceContext* dc = &contexts[slot];
  return dc->inUse ? dc : nullptr;
}

namespace {

// The context takes `state` and keeps its first `kept` saved states; what
// was deleted while selected in the states it drops goes now, unless still
// selected elsewhere.
void ReplaceState(DeviceContext& dc, DcState state, int kept) {
  const DcState old = dc.state;
  const int oldCount = dc.savedCount;
  dc.state = state;
  dc.savedCount = kept;
  SettleDeletes(old);
  for (int i = kept; i < oldCount; ++i) SettleDeletes(dc.saved[i]);
}

}  // namespace

void ResetContext(DeviceContext& dc) { ReplaceState(dc, DefaultState(), 0); }

// The context and its image, or nullptr when there is nothing to draw on.
DeviceContext* Drawable(HDC hdc) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr) return nullptr;
  if (dc->target->width <= 0 || dc->target->height <= 0) return nullptr;
  return dc;
}

}  // namespace layer

using layer::DeviceContext;
using layer::GdiObject;
using layer::ObjectKind;

// ------------------------------------------------------------------ objects
HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  GdiObject* object = layer::NewObject(ObjectKind::Brush);
  if (object == nullptr) return nullptr;
  object->style = BS_SOLID;
  object->colour = color & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(object);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) return nullptr;
  if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL) return nullptr;
  GdiObject* object = layer::NewObject(ObjectKind::Brush);
  if (object == nullptr) return nullptr;
  object->style = static_cast<int>(brush->lbStyle);
  object->colour = brush->lbColor & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(object);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  GdiObject* object = layer::NewObject(ObjectKind::Pen);
  if (object == nullptr) return nullptr;
  object->style = style;
  object->width = width < 1 ? 1 : width;
  object->colour = color & 0xFFFFFF;
  return reinterpret_cast<HPEN>(object);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ handle) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  GdiObject* object = layer::ObjectFromHandle(handle);
  if (dc == nullptr || object == nullptr) return nullptr;
  GdiObject** slot = nullptr;
  switch (object->kind) {
    case ObjectKind::Pen: slot = &dc->state.pen; break;
    case ObjectKind::Brush: slot = &dc->state.brush; break;
    case ObjectKind::Font: slot = &dc->state.font; break;
    default: return nullptr;
  }
  GdiObject* previous = *slot;
  *slot = object;
  if (previous != nullptr && previous != object && !previous->stock &&
      layer::deletePending[layer::IndexOf(previous)] && !layer::SelectedAnywhere(previous)) {
    layer::FreeObject(previous);
  }
  return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
  GdiObject* object = layer::ObjectFromHandle(handle);
  if (object == nullptr) return FALSE;
  if (object->stock) return TRUE;  // stock objects are never deleted
  // An object still selected into a context lives on until it is deselected.
  if (layer::SelectedAnywhere(object)) layer::deletePending[layer::IndexOf(object)] = true;
  else layer::FreeObject(object);
  return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return 0;
  const int capacity = static_cast<int>(sizeof dc->saved / sizeof dc->saved[0]);
  if (dc->savedCount >= capacity) return 0;
  dc->saved[dc->savedCount++] = dc->state;
  return dc->savedCount;
}

BOOL WINAPI RestoreDC(HDC hdc, int savedDC) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  // Negative: relative to the latest save (-1 is the latest); positive: the
  // level SaveDC returned. Later saves are dropped.
  int level = savedDC < 0 ? dc->savedCount + savedDC + 1 : savedDC;
  if (savedDC == 0 || level < 1 || level > dc->savedCount) return FALSE;
  layer::ReplaceState(*dc, dc->saved[level - 1], level - 1);
  return TRUE;
}

namespace {

// Sets one of the context's colours; returns the one before.
COLORREF SetColour(HDC hdc, COLORREF layer::DcState::*which, COLORREF colour) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF previous = dc->state.*which;
  dc->state.*which = colour & 0xFFFFFF;
  return previous;
}

}  // namespace

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return SetColour(hdc, &layer::DcState::backgroundColour, color);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  return SetColour(hdc, &layer::DcState::textColour, color);
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->state.backgroundMode;
  dc->state.backgroundMode = mode;
  return previous;
}

DWORD WINAPI GetSysColor(int index) {
  // The window colour is the only one the game asks for.
  return index == COLOR_WINDOW ? RGB(255, 255, 255) : 0;
}

