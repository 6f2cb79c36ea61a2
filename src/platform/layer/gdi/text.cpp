// Text drawing: TextOutA, DrawTextA and SetTextJustification. A run of
// cp1251 text is an opaque box of the background colour as large as the
// text, with each glyph of the font's cache (font_cache.h) blended over it
// row by row, and the underline as a solid bar.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "layer/core/test_hooks.h"
#include "layer/gdi/font_cache.h"
#include "layer/gdi/gdi_objects.h"

namespace layer {

namespace {

struct Area {
  int left, top, right, bottom;  // right and bottom exclusive
};

Area Intersect(const Area& a, const Area& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

FontRealization* CurrentFont(DeviceContext& dc) {
  GdiObject* object = dc.state.font != nullptr ? dc.state.font : StockSystemFont();
  if (object == nullptr || object->kind != ObjectKind::Font) return nullptr;
  return RealizeFont(*object);
}

// SetTextJustification's extra pixels, spread over the break characters of
// a run: each gets extra / count, the first extra % count one more.
struct Justification {
  int perBreak = 0;
  int remainder = 0;  // how many breaks get one more (or one less)
  int step = 0;
  Justification() = default;
  explicit Justification(const DcState& state) {
    if (state.breakCount > 0 && state.breakExtra != 0) {
      perBreak = state.breakExtra / state.breakCount;
      int rest = state.breakExtra % state.breakCount;
      remainder = rest < 0 ? -rest : rest;
      step = rest < 0 ? -1 : 1;
    }
  }
  int Extra(int breakIndex) const { return perBreak + (breakIndex < remainder ? step : 0); }
};

const unsigned char kBreakChar = ' ';

// Half of n, rounded toward minus infinity.
long long HalfDown(long long n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

// Positions and widths are reckoned in 64 bits: a rectangle may hold any
// four ints and a text any count, and their sums and differences must not
// wrap before they are clipped to the image.
long long RunWidth(FontRealization& font, const unsigned char* text, int count,
                   const Justification& justify) {
  long long width = 0;
  int breaks = 0;
  for (int i = 0; i < count; ++i) {
    width += GlyphOf(font, text[i]).advance;
    if (text[i] == kBreakChar) width += justify.Extra(breaks++);
  }
  return width;
}

// The colours of one run: solid text, the 256 blends over the background
// box, and the text colour's channels for blending over anything else.
struct Ink {
  COLORREF text, background;
  uint16_t solid;
  uint32_t backgroundKey;  // a pixel equal to this takes table[a]; > 0xFFFF: none
  int r, g, b;
  uint16_t table[256];

  Ink() = default;
  Ink(COLORREF textColour, COLORREF backgroundColour, bool opaque)
      : text(textColour), background(backgroundColour) {
    solid = ToRgb565(text);
    r = GetRValue(text);
    g = GetGValue(text);
    b = GetBValue(text);
    backgroundKey = opaque ? ToRgb565(background) : 0x10000u;
    if (opaque) {
      int br = GetRValue(background), bg = GetGValue(background), bb = GetBValue(background);
      for (int a = 0; a < 256; ++a) table[a] = Mix(br, bg, bb, a);
    }
  }
  uint16_t Mix(int dr, int dg, int db, int a) const {
    int ia = 255 - a;
    int mr = (r * a + dr * ia + 127) / 255;
    int mg = (g * a + dg * ia + 127) / 255;
    int mb = (b * a + db * ia + 127) / 255;
    return static_cast<uint16_t>(((mr >> 3) << 11) | ((mg >> 2) << 5) | (mb >> 3));
  }
  uint16_t Over(uint16_t pixel, int a) const {
    if (a == 255) return solid;
    const COLORREF shown = FromRgb565(pixel);
    return Mix(GetRValue(shown), GetGValue(shown), GetBValue(shown), a);
  }
};

// Of a few kept things, the one that matches, or else a fresh place for one
// (while there are fewer than kKept, a new one; then the oldest in turn).
constexpr size_t kKept = 4;
template <typename T, typename Matches>
T& SlotFor(std::vector<T>& slots, size_t& next, Matches matches, bool& fresh) {
  for (T& slot : slots)
    if (matches(slot)) {
      fresh = false;
      return slot;
    }
  fresh = true;
  if (slots.size() < kKept) {
    slots.reserve(kKept);  // no slot moves once made
    return slots.emplace_back();
  }
  return slots[next++ % kKept];
}

// The inks of the last few runs drawn: a frame draws its texts in the same
// few colours every time, and an ink's table costs 256 blends to make.
const Ink& InkFor(COLORREF text, COLORREF background, bool opaque) {
  struct Slot {
    COLORREF text, background;
    bool opaque;
    Ink ink;
  };
  static std::vector<Slot> slots;
  static size_t next = 0;
  bool fresh = false;
  Slot& slot = SlotFor(
      slots, next,
      [&](const Slot& s) {
        return s.text == text && s.opaque == opaque && (!opaque || s.background == background);
      },
      fresh);
  if (fresh) slot = {text, background, opaque, Ink(text, background, opaque)};
  return slot.ink;
}

// The rows of a glyph (at most kInkedWidth wide) drawn in an opaque ink.
[[maybe_unused]] const FontRealization::InkedGlyphs& InkedRows(FontRealization& font,
                                                               unsigned char code,
                                                               const Glyph& glyph, const Ink& ink) {
  using Inked = FontRealization::InkedGlyphs;
  bool fresh = false;
  Inked* slot = &SlotFor(
      font.inked, font.nextInked,
      [&](const Inked& k) { return k.text == ink.text && k.background == ink.background; }, fresh);
  if (fresh) {
    slot->text = ink.text;
    slot->background = ink.background;
    std::fill(std::begin(slot->firstRow), std::end(slot->firstRow), FontRealization::kNotInked);
    slot->pixels.clear();
    slot->covered.clear();
  }
  if (slot->firstRow[code] == FontRealization::kNotInked) {
    constexpr int kW = FontRealization::kInkedWidth;
    slot->firstRow[code] = static_cast<uint32_t>(slot->pixels.size() / kW);
    const uint8_t* coverage = font.coverage.data() + glyph.offset;
    for (int r = 0; r < glyph.rows; ++r)
      for (int i = 0; i < kW; ++i) {
        const uint8_t a = i < glyph.width ? coverage[r * glyph.width + i] : 0;
        slot->pixels.push_back(ink.table[a]);
        slot->covered.push_back(a != 0 ? 0xFFFF : 0);
      }
  }
  return *slot;
}

#if defined(__GNUC__) && defined(__x86_64__)
// One glyph row of up to 16 pixels: where every pixel the glyph covers lies
// on the background, the inked pixels go in with one blend. False, with
// nothing drawn, when some covered pixel is not the background.
__attribute__((target("avx2"))) bool InkRow16(uint16_t* dst, const uint16_t* pixels,
                                              const uint16_t* covered, uint16_t background) {
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(covered));
  const __m256i onBackground = _mm256_cmpeq_epi16(d, _mm256_set1_epi16(static_cast<short>(background)));
  if (!_mm256_testc_si256(onBackground, c)) return false;
  const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_blendv_epi8(d, p, c));
  return true;
}
#endif

#if defined(__SSE2__)
// The same in two steps of 8 pixels: both halves are checked before either
// is stored, so a row is drawn whole or not at all.
bool InkRow16Sse2(uint16_t* dst, const uint16_t* pixels, const uint16_t* covered, uint16_t background) {
  __m128i* d = reinterpret_cast<__m128i*>(dst);
  const __m128i* c = reinterpret_cast<const __m128i*>(covered);
  const __m128i* p = reinterpret_cast<const __m128i*>(pixels);
  const __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1);
  const __m128i c0 = _mm_loadu_si128(c), c1 = _mm_loadu_si128(c + 1);
  const __m128i b = _mm_set1_epi16(static_cast<short>(background));
  // The covered pixels that are not the background: none, or no blend.
  const __m128i offBackground = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi16(d0, b), c0),
                                             _mm_andnot_si128(_mm_cmpeq_epi16(d1, b), c1));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(offBackground, _mm_setzero_si128())) != 0xFFFF) return false;
  _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(c0, _mm_loadu_si128(p)), _mm_andnot_si128(c0, d0)));
  _mm_storeu_si128(d + 1, _mm_or_si128(_mm_and_si128(c1, _mm_loadu_si128(p + 1)), _mm_andnot_si128(c1, d1)));
  return true;
}
#endif

// One glyph row in one step, in the best form the tier in force allows.
#if defined(__SSE2__)
bool InkRow(uint16_t* dst, const uint16_t* pixels, const uint16_t* covered, uint16_t background) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (UseAvx2()) return InkRow16(dst, pixels, covered, background);
#endif
  return InkRow16Sse2(dst, pixels, covered, background);
}
#endif

// A glyph whose bitmap's top-left corner is at (gx, top), inside clip: the
// glyph rows, each blended over the pixels.
void BlitGlyph(Image565& image, FontRealization& font, unsigned char code, const Glyph& glyph,
               int gx, int top, const Area& clip, const Ink& ink) {
  const int firstColumn = std::max(gx, clip.left) - gx;
  const int endColumn = std::min(gx + glyph.width, clip.right) - gx;
  const int firstRow = std::max(top, clip.top) - top;
  const int endRow = std::min(top + glyph.rows, clip.bottom) - top;
  if (firstColumn >= endColumn || firstRow >= endRow) return;
#if defined(__SSE2__)
  // A glyph shown whole across, narrow enough, in an opaque ink, with room
  // in the row for a step of 16 pixels (the pixels beyond the glyph are
  // loaded and stored back as they were): each row in one step.
  constexpr int kW = FontRealization::kInkedWidth;
  const FontRealization::InkedGlyphs* inked = nullptr;
  if (ink.backgroundKey <= 0xFFFF && glyph.width <= kW && firstColumn == 0 &&
      endColumn == glyph.width && gx + kW <= image.width && UseSse2())
    inked = &InkedRows(font, code, glyph, ink);
#else
  (void)code;  // only the 16-pixel step needs it
#endif
  const uint16_t* span = font.spans.data() + glyph.spans;  // row 0's runs
  for (int r = 0; r < endRow; ++r, span += 1 + 2 * span[0]) {
    if (r < firstRow) continue;
    uint16_t* dst = image.Row(top + r) + gx;
#if defined(__SSE2__)
    if (inked != nullptr) {
      const size_t at = (static_cast<size_t>(inked->firstRow[code]) + r) * kW;
      if (InkRow(dst, inked->pixels.data() + at, inked->covered.data() + at,
                   static_cast<uint16_t>(ink.backgroundKey)))
        continue;
    }
#endif
    const uint8_t* src = font.coverage.data() + glyph.offset + r * glyph.width;
    for (int k = 0; k < span[0]; ++k) {
      const int from = std::max<int>(span[1 + 2 * k], firstColumn);
      const int to = std::min<int>(span[2 + 2 * k], endColumn);
      for (int i = from; i < to; ++i) {
        const uint16_t pixel = dst[i];
        // Almost every pixel lies on the background box: one table look-up.
        dst[i] = pixel == ink.backgroundKey ? ink.table[src[i]] : ink.Over(pixel, src[i]);
      }
    }
  }
}

// v brought into [low, high].
int Within(long long v, int low, int high) {
  return static_cast<int>(std::clamp<long long>(v, low, high));
}

// One run of text with its top-left cell corner at (x, y), GDI's default
// alignment.
void DrawRun(DeviceContext& dc, FontRealization& font, long long x, long long y,
             const unsigned char* text, int count, const Area& clipArea) {
  Image565& image = *dc.target;
  Justification justify(dc.state);
  const long long width = RunWidth(font, text, count, justify);
  const Area clip = Intersect(clipArea, {0, 0, image.width, image.height});
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  // Every area of the run, inside the clip (an area wholly outside it
  // becomes an empty one on its edge).
  auto clipped = [&](long long left, long long top, long long right, long long bottom) {
    return Area{Within(left, clip.left, clip.right), Within(top, clip.top, clip.bottom),
                Within(right, clip.left, clip.right), Within(bottom, clip.top, clip.bottom)};
  };
  const bool opaque = dc.state.backgroundMode == OPAQUE;
  const long long cellBottom = y + font.cellHeight;
  const Area drawn = clipped(x, y, x + width + font.cellHeight, cellBottom);
  TextDrawn(image, {drawn.left, drawn.top, drawn.right, drawn.bottom});
  if (opaque) {
    const Area fill = clipped(x, y, x + width, cellBottom);
    if (fill.left < fill.right && fill.top < fill.bottom)
      Box(image, fill.left, fill.top, fill.right, fill.bottom, ToRgb565(dc.state.backgroundColour));
  }
  // Glyphs stay within the cell's rows, as Windows clips at the face's
  // ascent and descent; italic overhang may pass the box on the right.
  const Area glyphClip = clipped(clip.left, y, clip.right, cellBottom);
  const Ink& ink = InkFor(dc.state.textColour, dc.state.backgroundColour, opaque);
  if (glyphClip.top < glyphClip.bottom) {
    // The cell meets the image, so its baseline is an int.
    const int baseline = static_cast<int>(y + font.ascent);
    long long pen = x;
    int breaks = 0;
    for (int i = 0; i < count; ++i) {
      const Glyph& glyph = GlyphOf(font, text[i]);
      const long long gx = pen + glyph.left;
      if (glyph.width > 0 && gx < glyphClip.right && gx + glyph.width > glyphClip.left)
        BlitGlyph(image, font, text[i], glyph, static_cast<int>(gx), baseline - glyph.top, glyphClip, ink);
      pen += glyph.advance;
      if (text[i] == kBreakChar) pen += justify.Extra(breaks++);
    }
  }
  if (font.request.underline) {
    const Area bar = clipped(x, y + font.underlineTop, x + width,
                             y + font.underlineTop + font.underlineThickness);
    Box(image, bar.left, bar.top, bar.right, bar.bottom, ink.solid);
  }
}

}  // namespace

}  // namespace layer

using layer::DeviceContext;
using layer::FontRealization;

BOOL WINAPI SetTextJustification(HDC hdc, int extra, int count) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  dc->state.breakExtra = count > 0 ? extra : 0;
  dc->state.breakCount = count > 0 ? count : 0;
  return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr || count < 0 || (text == nullptr && count > 0))
    return FALSE;
  FontRealization* font = layer::CurrentFont(*dc);
  if (font == nullptr) return FALSE;
  if (count == 0) return TRUE;
  const layer::Image565& image = *dc->target;
  layer::DrawRun(*dc, *font, x, y, reinterpret_cast<const unsigned char*>(text), count,
                 {0, 0, image.width, image.height});
  return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr || text == nullptr || rect == nullptr) return 0;
  FontRealization* font = layer::CurrentFont(*dc);
  if (font == nullptr) return 0;
  if (count < 0) count = static_cast<int>(std::strlen(text));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  const layer::Image565& image = *dc->target;
  layer::Area clip = (format & DT_NOCLIP)
                        ? layer::Area{0, 0, image.width, image.height}
                        : layer::Area{rect->left, rect->top, rect->right, rect->bottom};
  const int cell = font->cellHeight;
  const long long left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
  const long long rectWidth = right - left;  // negative for a rectangle turned inside out
  layer::Justification justify(dc->state);

  // Centring rounds toward the left, also when the text is wider than the
  // rectangle (as the Windows build does under Wine).
  auto lineLeft = [&](long long width) {
    if (format & DT_CENTER) return left + layer::HalfDown(rectWidth - width);
    if (format & DT_RIGHT) return right - width;
    return left;
  };
  // The height of the lines drawn, as DrawTextA returns it.
  auto height = [](long long h) { return static_cast<int>(std::clamp<long long>(h, INT_MIN, INT_MAX)); };

  if (format & DT_SINGLELINE) {
    const long long width = layer::RunWidth(*font, bytes, count, justify);
    long long y = top;
    // Half the rectangle less half the cell, each halved on its own (an
    // odd cell in an even rectangle stands one row lower than half the
    // difference), as the Windows build places it.
    if (format & DT_VCENTER) y = top + (bottom - top) / 2 - cell / 2;
    layer::DrawRun(*dc, *font, lineLeft(width), y, bytes, count, clip);
    return height((format & DT_VCENTER) ? y - top + cell : cell);
  }

  // With DT_WORDBREAK, where the line from `from` to `end` is wider than
  // the rectangle: the end of the most whole words from `from` that fit,
  // at least one word (a word wider than the rectangle stands alone on its
  // line and is not cut, so in a rectangle of no width or less every word
  // has a line of its own). An empty line is the line.
  auto wordsThatFit = [&](int from, int end) {
    if (from >= end || !(format & DT_WORDBREAK) ||
        layer::RunWidth(*font, bytes + from, end - from, justify) <= rectWidth)
      return end;
    int fit = from;
    for (int i = from; i < end;) {
      int wordEnd = i;
      // Spaces that open the line belong to its first word.
      if (fit == from)
        while (wordEnd < end && bytes[wordEnd] == layer::kBreakChar) ++wordEnd;
      while (wordEnd < end && bytes[wordEnd] != layer::kBreakChar) ++wordEnd;
      if (fit > from && layer::RunWidth(*font, bytes + from, wordEnd - from, justify) > rectWidth)
        break;
      fit = wordEnd;
      i = wordEnd;
      while (i < end && bytes[i] == layer::kBreakChar) ++i;
    }
    return fit;
  };

  // Lines end at a line feed, a carriage return or the pair CR LF; a break
  // at the very end starts no new line, and an empty text is one empty line.
  // With DT_WORDBREAK a line too wide breaks after its last word that fits,
  // the spaces at the break dropped. The result is the height of the lines,
  // stacked from the top.
  long long y = top;
  int start = 0;
  while (start <= count) {
    int end = start;
    while (end < count && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    int from = start;
    do {
      const int to = wordsThatFit(from, end);
      const int length = to - from;
      if (length > 0 && y < clip.bottom && y + cell > clip.top) {
        const long long width = layer::RunWidth(*font, bytes + from, length, justify);
        layer::DrawRun(*dc, *font, lineLeft(width), y, bytes + from, length, clip);
      }
      y += cell;
      from = to;
      while (from < end && bytes[from] == layer::kBreakChar) ++from;
    } while (from < end);
    if (end >= count) break;
    start = end + ((bytes[end] == '\r' && end + 1 < count && bytes[end + 1] == '\n') ? 2 : 1);
    if (start >= count) break;  // a final line break starts no new line
  }
  return height(y - top);
}
