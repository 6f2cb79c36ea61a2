// The GDI subset of our layer: the object and context pools, and a small
// software rasteriser on the RGB565 image that follows GDI's raster rules
// (the Windows build is the reference for every pixel outside text).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal.h"

namespace layer {

namespace {

// ------------------------------------------------------------------ objects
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

// ------------------------------------------------------------------ drawing
// Row primitives. The screen is filled and searched many times a frame, so
// these work on 16 or 8 pixels at a time (AVX2 where the CPU has it, SSE2
// otherwise).
#if defined(__GNUC__) && defined(__x86_64__)
// FindForward's search 64 pixels a step, then 16; what is left (fewer than
// 16 pixels) is for the caller. Returns the index reached, or the hit.
template <bool kEqual>
__attribute__((target("avx2"))) int FindForwardAvx2(const uint16_t* row, int i, int to, uint16_t v,
                                                     bool& found) {
  const __m256i pattern = _mm256_set1_epi16(static_cast<short>(v));
  for (; i + 64 <= to; i += 64) {
    const __m256i* q = reinterpret_cast<const __m256i*>(row + i);
    const __m256i e0 = _mm256_cmpeq_epi16(_mm256_loadu_si256(q), pattern);
    const __m256i e1 = _mm256_cmpeq_epi16(_mm256_loadu_si256(q + 1), pattern);
    const __m256i e2 = _mm256_cmpeq_epi16(_mm256_loadu_si256(q + 2), pattern);
    const __m256i e3 = _mm256_cmpeq_epi16(_mm256_loadu_si256(q + 3), pattern);
    const unsigned any =
        kEqual ? static_cast<unsigned>(_mm256_movemask_epi8(
                     _mm256_or_si256(_mm256_or_si256(e0, e1), _mm256_or_si256(e2, e3))))
               : ~static_cast<unsigned>(_mm256_movemask_epi8(
                     _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3))));
    if (any != 0) break;
  }
  for (; i + 16 <= to; i += 16) {
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)), pattern)));
    if (!kEqual) mask = ~mask;
    if (mask != 0) {
      found = true;
      return i + (__builtin_ctz(mask) >> 1);
    }
  }
  found = false;
  return i;
}
#endif

// The first index in [from, to) whose pixel is (kEqual) or is not (!kEqual)
// v; `to` when there is none.
template <bool kEqual>
inline int FindForward(const uint16_t* row, int from, int to, uint16_t v) {
  int i = from;
#if defined(__GNUC__) && defined(__x86_64__)
  if (to - i >= 16 && HasAvx2()) {
    bool found = false;
    i = FindForwardAvx2<kEqual>(row, i, to, v, found);
    if (found) return i;
  }
#endif
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi16(static_cast<short>(v));
  // 32 pixels a step while none is a hit, then the hit is found 16 at a time.
  const __m128i ones = _mm_set1_epi16(-1);
  for (; i + 32 <= to; i += 32) {
    const __m128i* q = reinterpret_cast<const __m128i*>(row + i);
    const __m128i e0 = _mm_cmpeq_epi16(_mm_loadu_si128(q), pattern);
    const __m128i e1 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 1), pattern);
    const __m128i e2 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 2), pattern);
    const __m128i e3 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 3), pattern);
    __m128i any;
    if constexpr (kEqual)
      any = _mm_or_si128(_mm_or_si128(e0, e1), _mm_or_si128(e2, e3));
    else
      any = _mm_xor_si128(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3)), ones);
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 16 <= to; i += 16) {
    __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), pattern);
    __m128i b =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 8)), pattern);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                    (static_cast<unsigned>(_mm_movemask_epi8(b)) << 16);
    if (!kEqual) mask = ~mask;
    if (mask != 0) return i + (__builtin_ctz(mask) >> 1);
  }
  for (; i + 8 <= to; i += 8) {
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), pattern)));
    if (!kEqual) mask ^= 0xFFFF;
    if (mask != 0) return i + (__builtin_ctz(mask) >> 1);
  }
#endif
  for (; i < to; ++i)
    if ((row[i] == v) == kEqual) return i;
  return to;
}

#if defined(__GNUC__) && defined(__x86_64__)
// FillUntil's pass, 64 pixels a step while none of them is the edge, then
// 16; returns the index reached (fewer than 16 pixels before `to`, or the
// step that holds an edge pixel, are left for the caller).
__attribute__((target("avx2"))) int FillUntilAvx2(uint16_t* row, int i, int to, uint16_t edge,
                                                  uint16_t colour) {
  const __m256i pattern = _mm256_set1_epi16(static_cast<short>(edge));
  const __m256i paint = _mm256_set1_epi16(static_cast<short>(colour));
  for (; i + 64 <= to; i += 64) {
    __m256i* q = reinterpret_cast<__m256i*>(row + i);
    const __m256i e0 = _mm256_cmpeq_epi16(_mm256_loadu_si256(q), pattern);
    const __m256i e1 = _mm256_cmpeq_epi16(_mm256_loadu_si256(q + 1), pattern);
    const __m256i e2 = _mm256_cmpeq_epi16(_mm256_loadu_si256(q + 2), pattern);
    const __m256i e3 = _mm256_cmpeq_epi16(_mm256_loadu_si256(q + 3), pattern);
    if (!_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(e0, e1), _mm256_or_si256(e2, e3)),
                            _mm256_or_si256(_mm256_or_si256(e0, e1), _mm256_or_si256(e2, e3))))
      break;
    _mm256_storeu_si256(q, paint);
    _mm256_storeu_si256(q + 1, paint);
    _mm256_storeu_si256(q + 2, paint);
    _mm256_storeu_si256(q + 3, paint);
  }
  for (; i + 16 <= to; i += 16) {
    __m256i* q = reinterpret_cast<__m256i*>(row + i);
    const __m256i e = _mm256_cmpeq_epi16(_mm256_loadu_si256(q), pattern);
    if (!_mm256_testz_si256(e, e)) break;
    _mm256_storeu_si256(q, paint);
  }
  return i;
}
#endif

// Fills row[from, end) with colour, where end is the first index in
// [from, to) whose pixel is the edge (`to` when there is none), and returns
// end: the search and the fill in one pass over the pixels.
inline int FillUntil(uint16_t* row, int from, int to, uint16_t edge, uint16_t colour) {
  int i = from;
#if defined(__GNUC__) && defined(__x86_64__)
  if (to - i >= 16 && HasAvx2()) i = FillUntilAvx2(row, i, to, edge, colour);
#endif
  const int end = FindForward<true>(row, i, to, edge);
  if (end > i) FillPixels(row + i, end - i, colour);
  return end;
}

// The last index in [lo, end) whose pixel is v, or lo - 1.
inline int FindBackward(const uint16_t* row, int lo, int end, uint16_t v) {
  int i = end;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi16(static_cast<short>(v));
  for (; i - 8 >= lo; i -= 8) {
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 8)), pattern)));
    if (mask != 0) return i - 8 + ((31 - __builtin_clz(mask)) >> 1);
  }
#endif
  while (i > lo) {
    --i;
    if (row[i] == v) return i;
  }
  return lo - 1;
}

// The pixel primitives every shape reduces to. Fills [x0, x1) on row y,
// clipped to the image.
inline void Span(Image565& image, int y, int x0, int x1, uint16_t colour) {
  if (y < 0 || y >= image.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, image.width);
  if (x0 < x1) FillPixels(image.Row(y) + x0, x1 - x0, colour);
}

// Fills [l, r) x [t, b), clipped.
void Box(Image565& image, int l, int t, int r, int b, uint16_t colour) {
  for (int y = std::max(t, 0); y < std::min(b, image.height); ++y) Span(image, y, l, r, colour);
}

inline void Plot(Image565& image, int x, int y, uint16_t colour) {
  if (image.Contains(x, y)) image.Row(y)[x] = colour;
}

bool Paints(const GdiObject* brush) {
  return brush != nullptr && brush->kind == ObjectKind::Brush && brush->style != BS_NULL;
}
bool Strokes(const GdiObject* pen) {
  return pen != nullptr && pen->kind == ObjectKind::Pen && pen->style != PS_NULL;
}

// A one-pixel line from (x0, y0) towards (x1, y1), the last point left out.
// Along the major axis every step sets one pixel; the minor coordinate is
// the exact one rounded to nearest, a tie going to the smaller value.
void ThinLine(Image565& image, int x0, int y0, int x1, int y1, uint16_t colour) {
  const int dx = x1 - x0, dy = y1 - y0;
  const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) return;
  if (std::max(x0, x1) < 0 || std::max(y0, y1) < 0 || std::min(x0, x1) >= image.width ||
      std::min(y0, y1) >= image.height)
    return;  // wholly to one side of the image
  // Along the major axis t = 0, 1, ...; the minor coordinate is
  // ceil((2 t d - major) / (2 major)), kept as quotient q and remainder r of
  // 2 t d + major - 1 by 2 major.
  const bool xMajor = adx >= ady;
  const int major = xMajor ? adx : ady;
  const int minorStep = xMajor ? dy : dx;
  const int majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const long long k = 2LL * major, step = 2LL * minorStep;
  long long r = major - 1;
  int q = 0;
  int first = 0;  // along a row: the step of the row's first pixel
  for (int t = 0; t < major; ++t) {
    const int at = q;
    r += step;
    if (r >= k) {
      r -= k;
      ++q;
    } else if (r < 0) {
      r += k;
      --q;
    }
    if (!xMajor) {
      Plot(image, x0 + at, y0 + majorSign * t, colour);
    } else if (q != at || t + 1 == major) {  // the row's pixels lie side by side: one span
      const int a = x0 + majorSign * first, b = x0 + majorSign * t;
      Span(image, y0 + at, std::min(a, b), std::max(a, b) + 1, colour);
      first = t + 1;
    }
  }
}

// The pixels GDI fills for an ellipse in a small box, measured on Windows
// GDI (boxes up to 14 x 14, null pen): per row, how far the row's run stays
// in from the box's left and right columns; E marks an empty row.
constexpr uint8_t E = 255;
constexpr int kMeasured = 15;
const uint8_t kEllipseInsets[kMeasured * kMeasured][14][2] = {  // [w * 15 + h]
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 1
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 2
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 3
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 4
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 5
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 6
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 7
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 8
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 9
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 10
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 11
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 12
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 13
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 0 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 1
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 2
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 3
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 4
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 5
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 6
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 7
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 8
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 9
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 10
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 11
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 12
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 13
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 1 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 2
    {{0,1},{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 3
    {{0,1},{0,1},{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 4
    {{0,1},{0,1},{0,1},{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 5
    {{0,1},{0,1},{0,1},{0,1},{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 6
    {{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 7
    {{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 8
    {{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 9
    {{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 2 x 10
    {{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{E,E},{E,E},{E,E},{E,E}},  // 2 x 11
    {{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{E,E},{E,E},{E,E}},  // 2 x 12
    {{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{E,E},{E,E}},  // 2 x 13
    {{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{0,1},{E,E}},  // 2 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 2
    {{1,1},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 3
    {{1,1},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 4
    {{1,1},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 5
    {{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 6
    {{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 7
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 8
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 9
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 3 x 10
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E}},  // 3 x 11
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E}},  // 3 x 12
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E}},  // 3 x 13
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E}},  // 3 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 2
    {{1,1},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 3
    {{1,1},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 4
    {{1,1},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 5
    {{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 6
    {{E,E},{1,1},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 7
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 8
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 9
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 4 x 10
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E}},  // 4 x 11
    {{E,E},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E}},  // 4 x 12
    {{E,E},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{E,E},{E,E}},  // 4 x 13
    {{E,E},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{E,E}},  // 4 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 2
    {{1,1},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 3
    {{1,1},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 4
    {{1,1},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 5
    {{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 6
    {{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 7
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 8
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 5 x 9
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E}},  // 5 x 10
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E}},  // 5 x 11
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E},{E,E}},  // 5 x 12
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E}},  // 5 x 13
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2}},  // 5 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 2
    {{1,1},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 3
    {{1,1},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 4
    {{1,1},{0,0},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 5
    {{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 6
    {{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 7
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 8
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 6 x 9
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E}},  // 6 x 10
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E},{E,E},{E,E}},  // 6 x 11
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E},{E,E}},  // 6 x 12
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E}},  // 6 x 13
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2}},  // 6 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 2
    {{1,1},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 3
    {{1,1},{0,0},{0,0},{1,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 4
    {{2,2},{0,0},{0,0},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 5
    {{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 6
    {{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 7
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 8
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 7 x 9
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E}},  // 7 x 10
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E},{E,E},{E,E}},  // 7 x 11
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E},{E,E}},  // 7 x 12
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E}},  // 7 x 13
    {{2,2},{1,1},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{1,1},{2,2}},  // 7 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 2
    {{2,2},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 3
    {{2,2},{0,0},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 4
    {{2,2},{1,1},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 5
    {{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 6
    {{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 7
    {{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 8
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 8 x 9
    {{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E}},  // 8 x 10
    {{3,3},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{3,3},{E,E},{E,E},{E,E}},  // 8 x 11
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E}},  // 8 x 12
    {{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3},{E,E}},  // 8 x 13
    {{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3}},  // 8 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 2
    {{2,2},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 3
    {{2,2},{0,0},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 4
    {{2,2},{1,1},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 5
    {{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 6
    {{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 7
    {{3,3},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 8
    {{3,3},{1,1},{1,1},{0,0},{0,0},{0,0},{1,1},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 9 x 9
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E},{E,E}},  // 9 x 10
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E}},  // 9 x 11
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E}},  // 9 x 12
    {{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3},{E,E}},  // 9 x 13
    {{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3}},  // 9 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 2
    {{2,2},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 3
    {{2,2},{0,0},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 4
    {{2,2},{1,1},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 5
    {{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 6
    {{3,3},{1,1},{0,0},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 7
    {{3,3},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 8
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 10 x 9
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E},{E,E}},  // 10 x 10
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E}},  // 10 x 11
    {{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3},{E,E},{E,E}},  // 10 x 12
    {{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3},{E,E}},  // 10 x 13
    {{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3}},  // 10 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 2
    {{2,2},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 3
    {{2,2},{0,0},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 4
    {{2,2},{1,1},{0,0},{1,1},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 5
    {{3,3},{1,1},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 6
    {{3,3},{1,1},{0,0},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 7
    {{3,3},{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 8
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 11 x 9
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E},{E,E}},  // 11 x 10
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E}},  // 11 x 11
    {{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3},{E,E},{E,E}},  // 11 x 12
    {{4,4},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{4,4},{E,E}},  // 11 x 13
    {{4,4},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{4,4}},  // 11 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 2
    {{2,2},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 3
    {{2,2},{0,0},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 4
    {{3,3},{1,1},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 5
    {{3,3},{1,1},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 6
    {{3,3},{1,1},{0,0},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 7
    {{3,3},{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 8
    {{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 12 x 9
    {{4,4},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E},{E,E}},  // 12 x 10
    {{4,4},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E}},  // 12 x 11
    {{4,4},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{4,4},{E,E},{E,E}},  // 12 x 12
    {{4,4},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{4,4},{E,E}},  // 12 x 13
    {{4,4},{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{4,4}},  // 12 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 2
    {{2,2},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 3
    {{2,2},{0,0},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 4
    {{3,3},{1,1},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 5
    {{3,3},{1,1},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 6
    {{3,3},{1,1},{0,0},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 7
    {{4,4},{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 8
    {{4,4},{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 13 x 9
    {{4,4},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E},{E,E}},  // 13 x 10
    {{4,4},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E}},  // 13 x 11
    {{4,4},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{4,4},{E,E},{E,E}},  // 13 x 12
    {{4,4},{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{4,4},{E,E}},  // 13 x 13
    {{4,4},{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{4,4}},  // 13 x 14
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 0
    {{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 1
    {{0,1},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 2
    {{2,2},{0,0},{2,2},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 3
    {{3,3},{0,0},{0,0},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 4
    {{3,3},{1,1},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 5
    {{3,3},{1,1},{0,0},{0,0},{1,1},{3,3},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 6
    {{4,4},{1,1},{0,0},{0,0},{0,0},{1,1},{4,4},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 7
    {{4,4},{2,2},{1,1},{0,0},{0,0},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 8
    {{4,4},{2,2},{1,1},{0,0},{0,0},{0,0},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E},{E,E},{E,E}},  // 14 x 9
    {{4,4},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E},{E,E}},  // 14 x 10
    {{4,4},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{4,4},{E,E},{E,E},{E,E}},  // 14 x 11
    {{4,4},{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{4,4},{E,E},{E,E}},  // 14 x 12
    {{4,4},{3,3},{2,2},{1,1},{0,0},{0,0},{0,0},{0,0},{0,0},{1,1},{2,2},{3,3},{4,4},{E,E}},  // 14 x 13
    {{5,5},{3,3},{2,2},{1,1},{1,1},{0,0},{0,0},{0,0},{0,0},{1,1},{1,1},{2,2},{3,3},{5,5}},  // 14 x 14
};

// The run of row `row` (0 = top) of an ellipse filling a w x h box, as
// [from, to) relative to the box's left column; false when the row is empty.
bool EllipseRow(int w, int h, int row, int& from, int& to) {
  if (w < kMeasured && h < kMeasured) {
    const uint8_t* inset = kEllipseInsets[w * kMeasured + h][row];
    if (inset[0] == E) return false;
    from = inset[0];
    to = w - inset[1];
    return true;
  }
  // Larger boxes (the game draws none): the pixels whose centres lie inside
  // the ellipse inscribed in the box, within a pixel of GDI's rim.
  const double a = w / 2.0, b = h / 2.0;
  const double dy = row + 0.5 - b;
  const double q = 1.0 - (dy * dy) / (b * b);
  if (q <= 0) return false;
  const double half = a * std::sqrt(q);
  from = static_cast<int>(std::ceil(a - half - 0.5));
  to = static_cast<int>(std::floor(a + half - 0.5)) + 1;
  if (from < 0) from = 0;
  if (to > w) to = w;
  return from < to;
}

// The filled ellipse shape of a w x h box at (l, t).
void EllipseShape(Image565& image, int l, int t, int w, int h, uint16_t colour) {
  const int first = std::max(0, -t), last = std::min(h, image.height - t);
  for (int row = first; row < last; ++row) {
    int from, to;
    if (EllipseRow(w, h, row, from, to)) Span(image, t + row, l + from, l + to, colour);
  }
}

// The body of a wide line: the band of width w around the segment, as a
// quadrilateral with whole-pixel corners, filled with pixels sampled at their
// integer coordinates, left and top edges inclusive.
void WideBody(Image565& image, int x0, int y0, int x1, int y1, int width, uint16_t colour) {
  // The band is laid out from the upper end point down, whichever way the
  // line was drawn.
  if (y1 < y0 || (y1 == y0 && x1 < x0)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double dx = x1 - x0, dy = y1 - y0;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return;
  const double nx = -dy / length * width / 2.0, ny = dx / length * width / 2.0;
  // Each corner offset is whole: on the side of +n the half-width component
  // rounded, and the other side takes the rest of the band's whole width
  // (floor(2 |c|) + 1 for a slanted line, exactly 2 |c| for a level or
  // upright one), as GDI lays it out.
  const bool upright = dx == 0 || dy == 0;
  auto split = [upright](double c, double& plus, double& minus) {
    plus = std::floor(c + 0.5);
    if (c == 0) {
      minus = 0;
      return;
    }
    const double size = 2.0 * std::fabs(c);
    const double total = upright ? std::ceil(size - 1e-9) : std::floor(size) + 1;
    minus = (c > 0 ? 1 : -1) * (total - std::fabs(plus));
  };
  double ax, bx, ay, by;
  split(nx, ax, bx);
  split(ny, ay, by);
  const double px[4] = {x0 + ax, x1 + ax, x1 - bx, x0 - bx};
  const double py[4] = {y0 + ay, y1 + ay, y1 - by, y0 - by};
  double top = py[0], bottom = py[0];
  for (int i = 1; i < 4; ++i) {
    top = std::min(top, py[i]);
    bottom = std::max(bottom, py[i]);
  }
  int yFirst = std::max(0, static_cast<int>(std::ceil(top)));
  int yEnd = std::min(image.height, static_cast<int>(std::ceil(bottom)));
  for (int y = yFirst; y < yEnd; ++y) {
    double left = 1e300, right = -1e300;
    for (int i = 0; i < 4; ++i) {
      int j = (i + 1) & 3;
      double ya = py[i], yb = py[j];
      if (ya == yb) continue;
      double lo = std::min(ya, yb), hi = std::max(ya, yb);
      if (y < lo || y >= hi) continue;
      double x = px[i] + (y - ya) * (px[j] - px[i]) / (yb - ya);
      left = std::min(left, x);
      right = std::max(right, x);
    }
    if (left > right) continue;
    Span(image, y, static_cast<int>(std::ceil(left)), static_cast<int>(std::ceil(right)), colour);
  }
}

// A pen's round end: the ellipse of its width, a full square at width 2.
void RoundEnd(Image565& image, int l, int t, int width, uint16_t colour) {
  if (width == 2) Box(image, l, t, l + 2, t + 2, colour);
  else EllipseShape(image, l, t, width, width, colour);
}

// A line in a pen wider than one pixel: round ends (the ellipse of the pen's
// width centred on each end point) joined by the band between them.
void WideLine(Image565& image, int x0, int y0, int x1, int y1, int width, uint16_t colour) {
  const int half = width / 2;
  RoundEnd(image, x0 - half, y0 - half, width, colour);
  if (x1 != x0 || y1 != y0) {
    RoundEnd(image, x1 - half, y1 - half, width, colour);
    WideBody(image, x0, y0, x1, y1, width, colour);
  }
}

void PenLine(Image565& image, const GdiObject& pen, int x0, int y0, int x1, int y1) {
  const uint16_t colour = ToRgb565(pen.colour);
  if (pen.width > 1) WideLine(image, x0, y0, x1, y1, pen.width, colour);
  else ThinLine(image, x0, y0, x1, y1, colour);
}

// A run to fill: the part [from, to) of row y known to be open, whether its
// ends are known to be the run's ends, and the run of the row it was found
// from (that row needs no second look there).
struct Seed {
  int from, to, y;
  bool leftKnown, rightKnown;
  int parentFrom, parentTo;
  int direction;  // +1: found below its parent row, -1: above
  bool filled;    // [from, to) is filled and marked already
};
// FloodFill's work space, grown once to the largest image filled.
std::vector<Seed> seeds;
std::vector<uint64_t> visited;  // one bit a pixel, a whole number of words a row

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
  if (kind == ObjectKind::Free || freeList == nullptr) return nullptr;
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

}  // namespace layer

using layer::DeviceContext;
using layer::GdiObject;
using layer::Image565;
using layer::ObjectKind;
using layer::ToRgb565;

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

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr || !dc->target->Contains(x, y)) return CLR_INVALID;
  return layer::FromRgb565(dc->target->Row(y)[x]);
}

DWORD WINAPI GetSysColor(int index) {
  switch (index) {
    case 0: return RGB(200, 200, 200);   // COLOR_SCROLLBAR
    case 1: return RGB(0, 0, 0);         // COLOR_BACKGROUND
    case 2: return RGB(153, 180, 209);   // COLOR_ACTIVECAPTION
    case 4: return RGB(240, 240, 240);   // COLOR_MENU
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case 6: return RGB(100, 100, 100);   // COLOR_WINDOWFRAME
    case 7: return RGB(0, 0, 0);         // COLOR_MENUTEXT
    case 8: return RGB(0, 0, 0);         // COLOR_WINDOWTEXT
    case 9: return RGB(0, 0, 0);         // COLOR_CAPTIONTEXT
    case 13: return RGB(0, 120, 215);    // COLOR_HIGHLIGHT
    case 14: return RGB(255, 255, 255);  // COLOR_HIGHLIGHTTEXT
    case 15: return RGB(240, 240, 240);  // COLOR_BTNFACE
    case 16: return RGB(160, 160, 160);  // COLOR_BTNSHADOW
    case 17: return RGB(109, 109, 109);  // COLOR_GRAYTEXT
    case 18: return RGB(0, 0, 0);        // COLOR_BTNTEXT
    case 20: return RGB(255, 255, 255);  // COLOR_BTNHIGHLIGHT
    case 21: return RGB(105, 105, 105);  // COLOR_3DDKSHADOW
    case 22: return RGB(227, 227, 227);  // COLOR_3DLIGHT
    default: return RGB(0, 0, 0);
  }
}

// ------------------------------------------------------------------ shapes
namespace {

// The context and its image, or nullptr when there is nothing to draw on.
DeviceContext* Drawable(HDC hdc) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr) return nullptr;
  if (dc->target->width <= 0 || dc->target->height <= 0) return nullptr;
  return dc;
}

void Normalise(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

}  // namespace

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || rect == nullptr) return 0;
  GdiObject* object = nullptr;
  COLORREF colour;
  // A brush handle may be a system colour index plus one.
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value > 0 && value <= 31) {
    colour = GetSysColor(static_cast<int>(value - 1));
  } else {
    object = layer::ObjectFromHandle(brush);
    if (object == nullptr || object->kind != ObjectKind::Brush) return 0;
    if (object->style == BS_NULL) return 1;
    colour = object->colour;
  }
  if (dc->target == nullptr) return 1;
  // A reversed rectangle covers (right, left] rather than [left, right).
  int l = rect->left, r = rect->right, t = rect->top, b = rect->bottom;
  if (l > r) {
    std::swap(l, r);
    ++l;
    ++r;
  }
  if (t > b) {
    std::swap(t, b);
    ++t;
    ++b;
  }
  Image565& image = *dc->target;
  layer::Box(image, l, t, r, b, ToRgb565(colour));
  return 1;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  if (Drawable(hdc) == nullptr) return TRUE;
  Image565& image = *dc->target;
  Normalise(left, right);
  Normalise(top, bottom);
  if (left == right || top == bottom) return TRUE;
  const GdiObject* pen = dc->state.pen;
  const GdiObject* brush = dc->state.brush;
  const bool stroke = layer::Strokes(pen);
  if (!stroke) {
    // No outline: the brush covers the rectangle less its right column and
    // bottom row.
    if (layer::Paints(brush))
      layer::Box(image, left, top, right - 1, bottom - 1, ToRgb565(brush->colour));
    return TRUE;
  }
  if (pen->width <= 1) {
    if (right - left < 2 || bottom - top < 2) {
      // A rectangle one pixel thin is only its outline, traced as a closed
      // path of lines (so a one-pixel square leaves no mark).
      const uint16_t c = ToRgb565(pen->colour);
      layer::ThinLine(image, left, top, left, bottom - 1, c);
      layer::ThinLine(image, left, bottom - 1, left, top, c);
      layer::ThinLine(image, left, top, right - 1, top, c);
      layer::ThinLine(image, right - 1, top, left, top, c);
      return TRUE;
    }
    // The outline's rows and columns, and the brush inside them.
    const uint16_t c = ToRgb565(pen->colour);
    layer::Span(image, top, left, right, c);
    layer::Span(image, bottom - 1, left, right, c);
    for (int y = std::max(top + 1, 0); y < std::min(bottom - 1, image.height); ++y) {
      if (layer::Paints(brush)) layer::Span(image, y, left + 1, right - 1, ToRgb565(brush->colour));
      layer::Plot(image, left, y, c);
      layer::Plot(image, right - 1, y, c);
    }
    return TRUE;
  }
  // A wide pen is centred on the outline through the outer pixels, with
  // round corners.
  if (layer::Paints(brush))
    layer::Box(image, left + 1, top + 1, right - 1, bottom - 1, ToRgb565(brush->colour));
  const int x[4] = {left, right - 1, right - 1, left};
  const int y[4] = {top, top, bottom - 1, bottom - 1};
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) & 3;
    layer::PenLine(image, *pen, x[i], y[i], x[j], y[j]);
  }
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  if (Drawable(hdc) == nullptr) return TRUE;
  Image565& image = *dc->target;
  Normalise(left, right);
  Normalise(top, bottom);
  const int w = right - left, h = bottom - top;
  if (w == 0 || h == 0) return TRUE;
  const GdiObject* pen = dc->state.pen;
  const GdiObject* brush = dc->state.brush;
  const bool stroke = layer::Strokes(pen);
  if (!stroke) {
    if (layer::Paints(brush)) layer::EllipseShape(image, left, top, w, h, ToRgb565(brush->colour));
    return TRUE;
  }
  if (w <= 2 || h <= 2) {  // too thin for an interior: all outline
    if (w == 2 && h == 2) layer::Box(image, left, top, right, bottom, ToRgb565(pen->colour));
    else layer::EllipseShape(image, left, top, w, h, ToRgb565(pen->colour));
    return TRUE;
  }
  // Outlined: the same shape, its border pixels (those with a 4-neighbour
  // outside the shape) in the pen and the rest in the brush.
  const uint16_t penColour = ToRgb565(pen->colour);
  const bool fill = layer::Paints(brush);
  const uint16_t brushColour = fill ? ToRgb565(brush->colour) : 0;
  auto row = [&](int r, int& from, int& to) {
    if (r < 0 || r >= h) return false;
    return layer::EllipseRow(w, h, r, from, to);
  };
  for (int r = 0; r < h; ++r) {
    int y = top + r;
    if (y < 0 || y >= image.height) continue;
    int from, to;
    if (!row(r, from, to)) continue;
    int af = 0, at = 0, bf = 0, bt = 0;
    bool above = row(r - 1, af, at), below = row(r + 1, bf, bt);
    // Interior: inside this row's ends and within both neighbours' runs.
    int inFrom = from + 1, inTo = to - 1;
    if (!above || !below) inTo = inFrom;  // the top and bottom rows are all outline
    else {
      inFrom = std::max(inFrom, std::max(af, bf));
      inTo = std::min(inTo, std::min(at, bt));
    }
    if (inTo <= inFrom) {
      layer::Span(image, y, left + from, left + to, penColour);
      continue;
    }
    layer::Span(image, y, left + from, left + inFrom, penColour);
    if (fill) layer::Span(image, y, left + inFrom, left + inTo, brushColour);
    layer::Span(image, y, left + inTo, left + to, penColour);
  }
  return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->state.position;
  dc->state.position = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  POINT from = dc->state.position;
  dc->state.position = {x, y};
  if (Drawable(hdc) == nullptr || !layer::Strokes(dc->state.pen)) return TRUE;
  layer::PenLine(*dc->target, *dc->state.pen, from.x, from.y, x, y);
  return TRUE;
}

BOOL WINAPI PolyDraw(HDC hdc, const POINT* points, const BYTE* types, int count) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || count < 0 || (count > 0 && (points == nullptr || types == nullptr)))
    return FALSE;
  for (int i = 0; i < count; ++i) {
    BYTE kind = types[i] & ~PT_CLOSEFIGURE;
    if (kind != PT_MOVETO && kind != PT_LINETO) return FALSE;
  }
  const bool draw = Drawable(hdc) != nullptr && layer::Strokes(dc->state.pen);
  POINT current = dc->state.position;
  POINT start = current;
  for (int i = 0; i < count; ++i) {
    const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
    const POINT p = points[i];
    if (kind == PT_MOVETO) {
      start = p;
    } else {
      if (draw) layer::PenLine(*dc->target, *dc->state.pen, current.x, current.y, p.x, p.y);
      if (types[i] & PT_CLOSEFIGURE) {
        if (draw) layer::PenLine(*dc->target, *dc->state.pen, p.x, p.y, start.x, start.y);
        current = p;
        continue;
      }
    }
    current = p;
  }
  dc->state.position = current;
  return TRUE;
}

BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF border) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr) return FALSE;
  Image565& image = *dc->target;
  if (!image.Contains(x, y)) return FALSE;
  const uint16_t edge = ToRgb565(border);
  if (image.Row(y)[x] == edge) return FALSE;
  const GdiObject* brush = dc->state.brush;
  if (!layer::Paints(brush)) return TRUE;
  const uint16_t colour = ToRgb565(brush->colour);
  const int w = image.width, h = image.height;

  // One bit per pixel marks what is filled, so a fill colour that is not the
  // border colour (the region's own colour, say) never makes the fill go
  // round again. The marks are all clear between fills: each fill clears
  // the rows it reached when it is done.
  const size_t wordsPerRow = (static_cast<size_t>(w) + 63) / 64;
  if (layer::visited.size() != wordsPerRow * h) layer::visited.assign(wordsPerRow * h, 0);
  uint64_t* marks = layer::visited.data();
  int lowest = y, highest = y;
  auto marked = [&](int px, int py) { return (marks[py * wordsPerRow + (px >> 6)] >> (px & 63)) & 1; };
  auto mark = [&](int py, int from, int to) {  // [from, to), not empty
    lowest = std::min(lowest, py);
    highest = std::max(highest, py);
    uint64_t* row = marks + py * wordsPerRow;
    const int first = from >> 6, last = (to - 1) >> 6;
    const uint64_t head = ~0ULL << (from & 63), tail = ~0ULL >> (63 - ((to - 1) & 63));
    if (first == last) {
      row[first] |= head & tail;
      return;
    }
    row[first] |= head;
    for (int k = first + 1; k < last; ++k) row[k] = ~0ULL;
    row[last] |= tail;
  };

  // The seeds pending, stack[0, top): the vector only grows, and is written
  // by index, so pushing is a store.
  auto& stack = layer::seeds;
  size_t top = 0;
  auto push = [&](const layer::Seed& seed) {
    if (top == stack.size()) stack.resize(std::max<size_t>(2 * top, 256));
    stack[top++] = seed;
  };
  // With the fill colour not the border colour, open pixels stay open, so
  // what a seed knows of its run stays true until it is filled, and a run
  // can be filled as soon as it is found, while its pixels are in the cache.
  const bool fillOnSight = colour != edge;
  auto fill = [&](int py, int from, int to) {
    layer::FillPixels(image.Row(py) + from, to - from, colour);
    mark(py, from, to);
  };
  // Every run of open pixels of row ny within [a, b) that is not filled yet.
  auto look = [&](int ny, int a, int b, int parentFrom, int parentTo, int direction) {
    if (ny < 0 || ny >= h || a >= b) return;
    const uint16_t* row = image.Row(ny);
    int px = a;
    while (px < b) {
      px = layer::FindForward<false>(row, px, b, edge);
      if (px >= b) break;
      if (marked(px, ny)) {
        px = layer::FindForward<true>(row, px, b, edge);
        continue;
      }
      int end;
      if (fillOnSight) {
        end = layer::FillUntil(image.Row(ny), px, b, edge, colour);
        mark(ny, px, end);
      } else {
        end = layer::FindForward<true>(row, px, b, edge);
      }
      push({px, end, ny, px > a, end < b, parentFrom, parentTo, direction, fillOnSight});
      px = end;
    }
  };
  push({x, x + 1, y, false, false, x, x, 1, false});
  while (top > 0) {
    const layer::Seed s = stack[--top];
    const uint16_t* row = image.Row(s.y);
    if (!s.filled && (marked(s.from, s.y) || row[s.from] == edge))
      continue;  // filled already, or filled over in the border colour
    const int from = s.leftKnown ? s.from : layer::FindBackward(row, 0, s.from, edge) + 1;
    int to = s.to;
    if (!s.filled) {
      if (!s.rightKnown) to = layer::FindForward<true>(row, s.to, w, edge);
      fill(s.y, from, to);
    } else {  // only what lies beyond the part filled on sight
      if (from < s.from) fill(s.y, from, s.from);
      if (!s.rightKnown) to = layer::FillUntil(image.Row(s.y), s.to, w, edge, colour);
      if (to > s.to) mark(s.y, s.to, to);
    }
    // Onwards in full; back towards the parent only beyond the parent's run.
    const int fy = s.y + s.direction, by = s.y - s.direction;
    look(fy, from, to, from, to, s.direction);
    look(by, from, std::min(to, s.parentFrom), from, to, -s.direction);
    look(by, std::max(from, s.parentTo), to, from, to, -s.direction);
  }
  std::fill(marks + lowest * wordsPerRow, marks + (highest + 1) * wordsPerRow, uint64_t{0});
  return TRUE;
}

namespace layer {
namespace {

// Row iy of an icon drawn with its left edge at x, over `row`, a row of
// `width` pixels: the masked icon row, the third pixel primitive.
void DrawIconRow(const IconImage& icon, int x, int iy, uint16_t* row, int width) {
  const int x0 = std::max(0, -x), x1 = std::min(kIconSize, width - x);
  const uint16_t* keep = icon.drawKeep.data() + iy * kIconSize;
  const uint16_t* colour = icon.drawColour.data() + iy * kIconSize;
  for (int ix = x0; ix < x1; ++ix)
    row[x + ix] = static_cast<uint16_t>((row[x + ix] & keep[ix]) ^ colour[ix]);
}

}  // namespace
}  // namespace layer

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  const layer::IconImage* image = layer::IconFromHandle(icon);
  if (dc == nullptr || image == nullptr) return FALSE;
  if (dc->target == nullptr || image->width <= 0 || image->height <= 0) return TRUE;
  Image565& target = *dc->target;
  constexpr int kSize = layer::kIconSize;
  if (image->drawKeep.size() < kSize * kSize || image->drawColour.size() < kSize * kSize) return TRUE;
  if (x >= target.width || x + kSize <= 0) return TRUE;
  for (int py = std::max(0, y); py < std::min(target.height, y + kSize); ++py)
    layer::DrawIconRow(*image, x, py - y, target.Row(py), target.width);
  return TRUE;
}
