// FloodFill: a span flood fill over the pixels 4-connected to the seed that
// are not the border colour, with the row searches and fills it runs on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "layer/gdi/gdi_objects.h"

namespace layer {

namespace {

// Row primitives. The screen is filled and searched many times a frame, so
// these work on 16 or 8 pixels at a time (AVX2 or SSE2, as the tier in
// force allows; see SimdTier), one at a time only in the plain form.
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
  if (to - i >= 16 && UseAvx2()) {
    bool found = false;
    i = FindForwardAvx2<kEqual>(row, i, to, v, found);
    if (found) return i;
  }
#endif
#if defined(__SSE2__)
  if (UseSse2()) {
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
    const __m256i edges = _mm256_or_si256(_mm256_or_si256(e0, e1), _mm256_or_si256(e2, e3));
    if (!_mm256_testz_si256(edges, edges)) break;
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
  if (to - i >= 16 && UseAvx2()) i = FillUntilAvx2(row, i, to, edge, colour);
#endif
  const int end = FindForward<true>(row, i, to, edge);
  if (end > i) FillPixels(row + i, end - i, colour);
  return end;
}

// The last index in [lo, end) whose pixel is v, or lo - 1.
inline int FindBackward(const uint16_t* row, int lo, int end, uint16_t v) {
  int i = end;
#if defined(__SSE2__)
  if (UseSse2()) {
    const __m128i pattern = _mm_set1_epi16(static_cast<short>(v));
    for (; i - 8 >= lo; i -= 8) {
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 8)), pattern)));
      if (mask != 0) return i - 8 + ((31 - __builtin_clz(mask)) >> 1);
    }
  }
#endif
  while (i > lo) {
    --i;
    if (row[i] == v) return i;
  }
  return lo - 1;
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

}  // namespace

}  // namespace layer

using layer::DeviceContext;
using layer::GdiObject;
using layer::Image565;
using layer::ToRgb565;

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
