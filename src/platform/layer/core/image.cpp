// The row fill every solid span, line and box of the rasteriser ends in,
// and the search for where two rows of pixels differ.
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "layer/core/image.h"

namespace layer {

#if defined(__GNUC__) && defined(__x86_64__)
namespace {

// Fills n >= 32 pixels: the ends with unaligned stores, the blocks between
// them on 64-byte boundaries; overlapping stores of one colour do no harm.
__attribute__((target("avx2"))) void FillAvx2(uint16_t* p, int n, uint16_t colour) {
  const __m256i v = _mm256_set1_epi16(static_cast<short>(colour));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), v);
  // These two cover the last 32 pixels, so whatever the block loop leaves short of the end is
  // already filled. With n = 40 they start at pixels 8 and 24.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 16), v);
  // Rounds p up to a 64-byte boundary, at most 31 pixels on, which the first two stores have
  // covered. The aligned stores below fault on an address that is not a multiple of 32 bytes.
  uint16_t* q = reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63});
  // The last place a whole block of 32 pixels can start without writing past the run.
  uint16_t* const end = p + n - 32;
  for (; q <= end; q += 32) {
    __m256i* b = reinterpret_cast<__m256i*>(q);
    _mm256_store_si256(b, v);
    _mm256_store_si256(b + 1, v);
  }
}

}  // namespace
#endif

// Picks a store width by length, and each branch relies on the lengths handled before it. A run of
// zero or fewer pixels writes nothing.
void FillPixels(uint16_t* p, int n, uint16_t colour) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (n >= 32 && UseAvx2()) {
    FillAvx2(p, n, colour);
    return;
  }
#endif
  // Short runs (most of a frame's are a pixel or a few wide) with a few
  // stores that may overlap, never a loop over the pixels.
  const uint64_t four = colour * 0x0001000100010001ull;
  if (n < 4) {
    if (n >= 2) {
      const uint32_t two = static_cast<uint32_t>(four);
      // For n = 3 the two stores cover pixels 0-1 and 1-2.
      std::memcpy(p, &two, 4);
      std::memcpy(p + n - 2, &two, 4);
    } else if (n == 1) {
      p[0] = colour;
    }
    return;
  }
  if (n < 8) {
    // For n = 5 the two stores cover pixels 0-3 and 1-4.
    std::memcpy(p, &four, 8);
    std::memcpy(p + n - 4, &four, 8);
    return;
  }
  int i = 0;
#if defined(__SSE2__)
  if (UseSse2()) {
    const __m128i pattern = _mm_set1_epi16(static_cast<short>(colour));
    for (; i + 8 <= n; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), pattern);
    // At least 8 pixels are certain here, so stepping back from the end stays inside the run. With
    // n = 19 the loop stops at 16 and this store covers 11 to 18.
    if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 8), pattern);
    return;
  }
#endif
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &four, 8);
  if (i < n) std::memcpy(p + n - 4, &four, 8);
}

void WidenPixels(const uint16_t* in, uint32_t* out, int n, const PixelPlacement& place) {
  int x = 0;
#if defined(__SSE2__)
  if (UseSse2()) {
    // The shifts are known only at run time, so they go in registers, as _mm_sll_epi32 takes them.
    const __m128i rs = _mm_cvtsi32_si128(place.redShift), gs = _mm_cvtsi32_si128(place.greenShift),
                  bs = _mm_cvtsi32_si128(place.blueShift);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(place.alpha));
    const __m128i low5 = _mm_set1_epi16(0x1F), low6 = _mm_set1_epi16(0x3F), zero = _mm_setzero_si128();
    auto put = [&](__m128i r32, __m128i g32, __m128i b32) {
      return _mm_or_si128(_mm_or_si128(_mm_sll_epi32(r32, rs), _mm_sll_epi32(g32, gs)),
                          _mm_or_si128(_mm_sll_epi32(b32, bs), alpha));
    };
    for (; x + 8 <= n; x += 8) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      // The logical shift clears the upper bits, so red needs no mask as green and blue do.
      const __m128i r5 = _mm_srli_epi16(p, 11);
      const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), low6);
      const __m128i b5 = _mm_and_si128(p, low5);
      // The same rule as WidenChannel, so both paths give equal pixels: 16 becomes 128 | 4 = 132,
      // and 31 becomes 255.
      const __m128i r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
      const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
      const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
      // Interleaving with zero makes 32-bit lanes: the low half holds pixels 0 to 3, the high half
      // 4 to 7.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                       put(_mm_unpacklo_epi16(r, zero), _mm_unpacklo_epi16(g, zero), _mm_unpacklo_epi16(b, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4),
                       put(_mm_unpackhi_epi16(r, zero), _mm_unpackhi_epi16(g, zero), _mm_unpackhi_epi16(b, zero)));
    }
  }
#endif
  // Takes the pixels left after the blocks of 8, or the whole row without SSE2.
  for (; x < n; ++x) {
    const unsigned p = in[x];
    out[x] = (WidenChannel(p >> 11, 5) << place.redShift) | (WidenChannel((p >> 5) & 0x3F, 6) << place.greenShift) |
             (WidenChannel(p & 0x1F, 5) << place.blueShift) | place.alpha;
  }
}

int FirstDifference(const uint16_t* a, const uint16_t* b, int from, int to) {
  int i = from;
#if defined(__SSE2__)
  if (UseSse2()) {
    for (; i + 8 <= to; i += 8) {
      const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)))));
      // The mask has two bits a pixel, so the bit index is halved: a first difference at pixel 3
      // clears bits 6 and 7, and 6 >> 1 = 3.
      if (same != 0xFFFF) return i + (__builtin_ctz(~same) >> 1);
    }
  }
#endif
  for (; i < to; ++i)
    if (a[i] != b[i]) return i;
  return to;
}

// Searches backwards from `to`; i is the exclusive end of what is still unchecked.
int DifferenceEnd(const uint16_t* a, const uint16_t* b, int from, int to) {
  int i = to;
#if defined(__SSE2__)
  if (UseSse2()) {
    for (; i - 8 >= from; i -= 8) {
      const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i - 8)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 8)))));
      // Inverting also sets the upper 16 bits, which must be masked off or the highest set bit
      // would always be 31. If pixel 3 is the last to differ, the highest bit is 7, giving 3, plus
      // 1 for the exclusive end.
      if (same != 0xFFFF) return i - 8 + ((31 - __builtin_clz(~same & 0xFFFF)) >> 1) + 1;
    }
  }
#endif
  for (; i > from; --i)
    if (a[i - 1] != b[i - 1]) return i;
  return from;
}

}  // namespace layer
