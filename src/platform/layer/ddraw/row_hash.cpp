// The hash of a row of pixels by which the present tells the rows of a
// frame that changed from those it showed.
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "layer/core/image.h"
#include "layer/ddraw/row_hash.h"

namespace layer {

namespace {

// A hash of n pixels, in which every pixel and its place in the row weigh.
// Eight lanes of 64 bits (32 pixels a step), each keeping a sum of its
// words and a sum of those sums (so a word's place weighs in), mixed
// together at the end, with the pixels after the last whole step.
constexpr int kHashLanes = 8;
uint64_t MixRowHash(const uint64_t (&sum)[kHashLanes], const uint64_t (&weighted)[kHashLanes],
                    const uint16_t* p, int i, int n) {
  uint64_t tail = 0, tailWeighted = 0;
  for (; i < n; ++i) {
    tail += p[i];
    tailWeighted += tail;
  }
  uint64_t h = static_cast<uint64_t>(n) ^ (tail << 32) ^ tailWeighted;
  for (int j = 0; j < kHashLanes; ++j) {
    h = (h ^ sum[j]) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 32) ^ weighted[j]) * 0xD6E8FEB86659FD93ull;
  }
  return h ^ (h >> 32);
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) uint64_t RowHashAvx2(const uint16_t* p, int n) {
  __m256i sum0 = _mm256_setzero_si256(), weighted0 = sum0, sum1 = sum0, weighted1 = sum0;
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i* q = reinterpret_cast<const __m256i*>(p + i);
    sum0 = _mm256_add_epi64(sum0, _mm256_loadu_si256(q));
    sum1 = _mm256_add_epi64(sum1, _mm256_loadu_si256(q + 1));
    weighted0 = _mm256_add_epi64(weighted0, sum0);
    weighted1 = _mm256_add_epi64(weighted1, sum1);
  }
  uint64_t sums[kHashLanes], weights[kHashLanes];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), sum0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 4), sum1);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights), weighted0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights + 4), weighted1);
  return MixRowHash(sums, weights, p, i, n);
}
#endif

#if defined(__SSE2__)
// The same eight lanes, two to a 128-bit register: the four registers are
// the AVX2 form's two halved, so both give the plain form's hash.
uint64_t RowHashSse2(const uint16_t* p, int n) {
  __m128i sum0 = _mm_setzero_si128(), sum1 = sum0, sum2 = sum0, sum3 = sum0;
  __m128i weighted0 = sum0, weighted1 = sum0, weighted2 = sum0, weighted3 = sum0;
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m128i* q = reinterpret_cast<const __m128i*>(p + i);
    sum0 = _mm_add_epi64(sum0, _mm_loadu_si128(q));
    sum1 = _mm_add_epi64(sum1, _mm_loadu_si128(q + 1));
    sum2 = _mm_add_epi64(sum2, _mm_loadu_si128(q + 2));
    sum3 = _mm_add_epi64(sum3, _mm_loadu_si128(q + 3));
    weighted0 = _mm_add_epi64(weighted0, sum0);
    weighted1 = _mm_add_epi64(weighted1, sum1);
    weighted2 = _mm_add_epi64(weighted2, sum2);
    weighted3 = _mm_add_epi64(weighted3, sum3);
  }
  uint64_t sums[kHashLanes], weights[kHashLanes];
  __m128i* s = reinterpret_cast<__m128i*>(sums);
  __m128i* w = reinterpret_cast<__m128i*>(weights);
  _mm_storeu_si128(s, sum0);
  _mm_storeu_si128(s + 1, sum1);
  _mm_storeu_si128(s + 2, sum2);
  _mm_storeu_si128(s + 3, sum3);
  _mm_storeu_si128(w, weighted0);
  _mm_storeu_si128(w + 1, weighted1);
  _mm_storeu_si128(w + 2, weighted2);
  _mm_storeu_si128(w + 3, weighted3);
  return MixRowHash(sums, weights, p, i, n);
}
#endif

uint64_t RowHashPlain(const uint16_t* p, int n) {
  uint64_t sum[kHashLanes] = {}, weighted[kHashLanes] = {};
  int i = 0;
  for (; i + 4 * kHashLanes <= n; i += 4 * kHashLanes)
    for (int j = 0; j < kHashLanes; ++j) {
      uint64_t word;
      std::memcpy(&word, p + i + 4 * j, sizeof word);
      sum[j] += word;
      weighted[j] += sum[j];
    }
  return MixRowHash(sum, weighted, p, i, n);
}

}  // namespace

uint64_t RowHash(const uint16_t* p, int n) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (UseAvx2()) return RowHashAvx2(p, n);
#endif
#if defined(__SSE2__)
  if (UseSse2()) return RowHashSse2(p, n);
#endif
  return RowHashPlain(p, n);
}

}  // namespace layer
