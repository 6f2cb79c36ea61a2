// RGB565 images: the row fill every drawing call ends in, and rows held as
// runs of solid colour until their pixels are needed.
#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal.h"

namespace layer {

#if defined(__GNUC__) && defined(__x86_64__)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

namespace {

// Fills n >= 32 pixels: the ends with unaligned stores, the blocks between
// them on 64-byte boundaries; overlapping stores of one colour do no harm.
__attribute__((target("avx2"))) void FillAvx2(uint16_t* p, int n, uint16_t colour, bool skipSame) {
  const __m256i v = _mm256_set1_epi16(static_cast<short>(colour));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 16), v);
  uint16_t* q = reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63});
  uint16_t* const end = p + n - 32;
  if (skipSame) {
    for (; q <= end; q += 32) {
      __m256i* b = reinterpret_cast<__m256i*>(q);
      const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_load_si256(b), v),
                                            _mm256_cmpeq_epi16(_mm256_load_si256(b + 1), v));
      if (_mm256_movemask_epi8(same) != -1) {
        _mm256_store_si256(b, v);
        _mm256_store_si256(b + 1, v);
      }
    }
    return;
  }
  for (; q <= end; q += 32) {
    __m256i* b = reinterpret_cast<__m256i*>(q);
    _mm256_store_si256(b, v);
    _mm256_store_si256(b + 1, v);
  }
}

__attribute__((target("avx2"))) void CopyAvx2(uint16_t* d, const uint16_t* s, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i* to = reinterpret_cast<__m256i*>(d + i);
    const __m256i* from = reinterpret_cast<const __m256i*>(s + i);
    const __m256i a = _mm256_loadu_si256(from), b = _mm256_loadu_si256(from + 1);
    const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_loadu_si256(to), a),
                                          _mm256_cmpeq_epi16(_mm256_loadu_si256(to + 1), b));
    if (_mm256_movemask_epi8(same) != -1) {
      _mm256_storeu_si256(to, a);
      _mm256_storeu_si256(to + 1, b);
    }
  }
  if (i < n) std::memcpy(d + i, s + i, (n - i) * sizeof(uint16_t));
}

}  // namespace
#else
bool HasAvx2() { return false; }
#endif

void CopyPixels(uint16_t* to, const uint16_t* from, size_t n) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (HasAvx2()) {
    CopyAvx2(to, from, n);
    return;
  }
#endif
  std::memcpy(to, from, n * sizeof(uint16_t));
}

void FillPixels(uint16_t* p, int n, uint16_t colour, bool skipSame) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (n >= 32 && HasAvx2()) {
    FillAvx2(p, n, colour, skipSame);
    return;
  }
#endif
  (void)skipSame;  // the plain fill writes every block
  // Short runs (most of a frame's are a pixel or a few wide) with a few
  // stores that may overlap, never a loop over the pixels.
  const uint64_t four = colour * 0x0001000100010001ull;
  if (n < 4) {
    if (n >= 2) {
      const uint32_t two = static_cast<uint32_t>(four);
      std::memcpy(p, &two, 4);
      std::memcpy(p + n - 2, &two, 4);
    } else if (n == 1) {
      p[0] = colour;
    }
    return;
  }
  if (n < 8) {
    std::memcpy(p, &four, 8);
    std::memcpy(p + n - 4, &four, 8);
    return;
  }
  int i = 0;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi16(static_cast<short>(colour));
  for (; i + 8 <= n; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), pattern);
  if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 8), pattern);
#else
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &four, 8);
  if (i < n) std::memcpy(p + n - 4, &four, 8);
#endif
}

namespace {

// Paints [x0, x1) of a row of `width` pixels held as `count` runs, keeping
// neighbouring runs of different colours. Fails, leaving the runs as they
// were, when the result would need more runs than a row holds.
bool PaintRuns(Image565::Run* runs, int& count, int width, int x0, int x1, uint16_t colour) {
  // The runs holding the first and the last pixel painted.
  int first = 0;
  while (first + 1 < count && runs[first + 1].x <= x0) ++first;
  int last = first;
  while (last + 1 < count && runs[last + 1].x < x1) ++last;
  if (first == last && runs[first].colour == colour) return true;  // nothing changes
  const int lastEnd = last + 1 < count ? runs[last + 1].x : width;

  Image565::Run out[Image565::kMaxRuns + 3];
  int n = 0;
  for (int k = 0; k < first; ++k) out[n++] = runs[k];
  if (runs[first].x < x0) out[n++] = runs[first];  // its part left of the span
  if (n == 0 || out[n - 1].colour != colour) out[n++] = {static_cast<uint16_t>(x0), colour};
  if (x1 < lastEnd && runs[last].colour != colour)  // its part right of the span
    out[n++] = {static_cast<uint16_t>(x1), runs[last].colour};
  for (int k = last + 1; k < count; ++k)
    if (out[n - 1].colour != runs[k].colour) out[n++] = runs[k];
  if (n > Image565::kMaxRuns) return false;
  std::memcpy(runs, out, sizeof(Image565::Run) * Image565::kMaxRuns);  // a fixed size: no loop
  count = n;
  return true;
}

}  // namespace

void Image565::Resize(int w, int h) {
  Touch();
  width = w;
  height = h;
  pixels_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  runCount_.assign(static_cast<size_t>(h), 0);
  runs_.assign(static_cast<size_t>(h) * kMaxRuns, Run{0, 0});
  deferredCount_.assign(static_cast<size_t>(h), 0);
  deferredIndex_.assign(static_cast<size_t>(h) * kMaxDeferred, 0);
  writtenRecipe_.assign(static_cast<size_t>(h), 0);
  recipe_.assign(static_cast<size_t>(h), 0);
  changed_.assign(static_cast<size_t>(h), 1);
  heldRows_ = 0;
  deferringRows_ = 0;
  deferred_.clear();
  deferredBytes_.clear();
}

uint16_t Image565::At(int x, int y) const {
  int count = 0;
  const Run* runs = HeldRuns(y, count);
  if (runs == nullptr) return Row(y)[x];
  int i = count - 1;
  while (runs[i].x > x) --i;
  return runs[i].colour;
}

void Image565::FillSpan(int y, int x0, int x1, uint16_t colour, bool skipSame) {
  if (x0 >= x1) return;
  Touch();
  recipe_[y] = 0;
  uint8_t& count = runCount_[y];
  Run* runs = runs_.data() + static_cast<size_t>(y) * kMaxRuns;
  // A whole row becomes one run, whatever it held (rows of up to 65535
  // pixels, what a run's start can say).
  if (x0 == 0 && x1 == width && holdRuns_ && width <= 0xFFFF) {
    if (count == 0) ++heldRows_;
    DropDeferred(y);
    count = 1;
    runs[0] = {0, colour};
    return;
  }
  if (count != 0 && deferredCount_[y] != 0 && Defers(y)) {
    // Over drawings kept for later: kept too, to be painted after them.
    Deferred span{};
    span.draw = [](const Deferred& d, const unsigned char*, int, uint16_t* row, int) {
      uint32_t p[3];
      std::memcpy(p, d.payload, sizeof p);
      FillPixels(row + p[0], static_cast<int>(p[1] - p[0]), static_cast<uint16_t>(p[2]));
    };
    const uint32_t p[3] = {static_cast<uint32_t>(x0), static_cast<uint32_t>(x1), colour};
    std::memcpy(span.payload, p, sizeof p);
    span.signature = MixHash(MixHash(MixHash(0x5350414E, p[0]), p[1]), p[2]);
    Defer(y, AddDeferred(span, nullptr, 0));
    return;
  }
  if (count != 0 && deferredCount_[y] == 0) {
    int n = count;
    if (PaintRuns(runs, n, width, x0, x1, colour)) {
      count = static_cast<uint8_t>(n);
      return;
    }
  }
  if (count != 0) WriteOut(y);
  writtenRecipe_[y] = 0;
  changed_[y] = 1;
  FillPixels(pixels_.data() + static_cast<size_t>(y) * width + x0, x1 - x0, colour, skipSame);
}

void Image565::FillBox(int l, int t, int r, int b, uint16_t colour) {
  const SpanFill span{l, r, colour};
  FillRows(t, b, &span, 1);
}

void Image565::FillRows(int t, int b, const SpanFill* spans, int count) {
  Touch();
  // Neighbouring rows often hold the same runs (the sky's rows, the
  // panel's): such a row takes the runs the row before it was given. When
  // the first span covers whole rows, every row is given the same.
  const bool wholeRows = holdRuns_ && width <= 0xFFFF && count > 0 && spans[0].x0 <= 0 &&
                         spans[0].x1 >= width;
  Run before[kMaxRuns], after[kMaxRuns];
  int beforeCount = 0, afterCount = 0;
  for (int y = t; y < b; ++y) {
    const int held = deferredCount_[y] == 0 ? runCount_[y] : 0;
    Run* runs = runs_.data() + static_cast<size_t>(y) * kMaxRuns;
    if (afterCount != 0 &&
        (wholeRows || (held != 0 && held == beforeCount &&
                       std::memcmp(runs, before, sizeof(Run) * static_cast<size_t>(held)) == 0))) {
      if (runCount_[y] == 0) ++heldRows_;
      DropDeferred(y);
      std::memcpy(runs, after, sizeof after);
      runCount_[y] = static_cast<uint8_t>(afterCount);
      recipe_[y] = 0;
      continue;
    }
    std::memcpy(before, runs, sizeof before);
    for (int i = 0; i < count; ++i) FillSpan(y, spans[i].x0, spans[i].x1, spans[i].colour);
    beforeCount = held;
    afterCount = deferredCount_[y] == 0 ? runCount_[y] : 0;
    if (afterCount == 0) beforeCount = 0;  // not runs alone: nothing to repeat
    std::memcpy(after, runs, sizeof after);
  }
}

int Image565::AddDeferred(const Deferred& drawing, const void* bytes, size_t count) {
  if (deferringRows_ == 0) {  // no row keeps any: start afresh
    deferred_.clear();
    deferredBytes_.clear();
  }
  Deferred kept = drawing;
  kept.bytesAt = static_cast<uint32_t>(deferredBytes_.size());
  kept.byteCount = static_cast<uint32_t>(count);
  const auto* b = static_cast<const unsigned char*>(bytes);
  if (count != 0) deferredBytes_.insert(deferredBytes_.end(), b, b + count);
  deferred_.push_back(kept);
  return static_cast<int>(deferred_.size() - 1);
}

void Image565::Defer(int y, int number) {
  Touch();
  uint8_t& count = deferredCount_[y];
  recipe_[y] = 0;
  if (count == 0) ++deferringRows_;
  deferredIndex_[static_cast<size_t>(y) * kMaxDeferred + count++] = static_cast<uint16_t>(number);
}

void Image565::DropDeferred(int y) const {
  if (deferredCount_[y] == 0) return;
  deferredCount_[y] = 0;
  recipe_[y] = 0;
  --deferringRows_;
}

uint64_t Image565::RecipeOf(int y) const {
  if (recipe_[y] != 0) return recipe_[y];
  const int count = runCount_[y];
  const Run* runs = runs_.data() + static_cast<size_t>(y) * kMaxRuns;
  uint64_t h = MixHash(0x52554E53, static_cast<uint64_t>(count));
  for (int i = 0; i < count; ++i) h = MixHash(h, (uint64_t{runs[i].x} << 16) | runs[i].colour);
  const uint16_t* kept = deferredIndex_.data() + static_cast<size_t>(y) * kMaxDeferred;
  for (int i = 0; i < deferredCount_[y]; ++i)  // a drawing's pixels depend on the row
    h = MixHash(MixHash(h, deferred_[kept[i]].signature), static_cast<uint64_t>(y));
  recipe_[y] = h != 0 ? h : 1;
  return recipe_[y];
}

void Image565::CopyRow(int y, const Image565& from, int fromY) {
  Touch();
  int count = 0;
  const Run* runs = from.HeldRuns(fromY, count);
  uint8_t& held = runCount_[y];
  DropDeferred(y);
  recipe_[y] = 0;
  if (runs != nullptr && holdRuns_) {
    if (held == 0) ++heldRows_;
    held = static_cast<uint8_t>(count);
    std::copy(runs, runs + count, runs_.data() + static_cast<size_t>(y) * kMaxRuns);
    recipe_[y] = from.recipe_[fromY];  // runs alone: the recipe holds on any row
    return;
  }
  if (held != 0) {  // its runs are overwritten whole
    held = 0;
    --heldRows_;
  }
  // Pixels: none to copy when this row holds that recipe already; a row
  // held with drawings is drawn straight here, and stays held there.
  const uint64_t recipe = from.runCount_[fromY] != 0 ? from.RecipeOf(fromY) : from.writtenRecipe_[fromY];
  if (recipe != 0 && writtenRecipe_[y] == recipe) return;
  uint16_t* row = pixels_.data() + static_cast<size_t>(y) * width;
  if (from.runCount_[fromY] != 0)
    from.Render(fromY, row);
  else
    CopyPixels(row, from.Row(fromY), width);
  writtenRecipe_[y] = recipe;
  changed_[y] = 1;
}

void Image565::Render(int y, uint16_t* row) const {
  const int count = runCount_[y];
  const Run* runs = runs_.data() + static_cast<size_t>(y) * kMaxRuns;
  for (int i = 0; i < count; ++i) {
    const int end = i + 1 < count ? runs[i + 1].x : width;
    FillPixels(row + runs[i].x, end - runs[i].x, runs[i].colour);
  }
  const uint16_t* kept = deferredIndex_.data() + static_cast<size_t>(y) * kMaxDeferred;
  for (int i = 0; i < deferredCount_[y]; ++i) {
    const Deferred& d = deferred_[kept[i]];
    d.draw(d, deferredBytes_.data() + d.bytesAt, y, row, width);
  }
}

void Image565::WriteOut(int y) const {
  const uint64_t recipe = RecipeOf(y);
  if (writtenRecipe_[y] != recipe) {
    Render(y, pixels_.data() + static_cast<size_t>(y) * width);
    writtenRecipe_[y] = recipe;
    changed_[y] = 1;
  }
  DropDeferred(y);
  runCount_[y] = 0;
  recipe_[y] = 0;
  --heldRows_;
}

void Image565::SetRuns(int y, const Run* runs, int count) {
  Touch();
  DropDeferred(y);
  if (runCount_[y] == 0) ++heldRows_;
  runCount_[y] = static_cast<uint8_t>(count);
  std::copy(runs, runs + count, runs_.data() + static_cast<size_t>(y) * kMaxRuns);
  recipe_[y] = 0;
}

uint64_t Image565::Summary() const {
  if (heldRows_ != height || deferringRows_ != 0 || !holdRuns_) return 0;
  uint64_t h = MixHash(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  for (int y = 0; y < height; ++y) h = MixHash(h, RecipeOf(y));
  return h != 0 ? h : 1;
}

void Image565::WriteOutAll() const {
  for (int y = 0; heldRows_ > 0 && y < height; ++y)
    if (runCount_[y] != 0) WriteOut(y);
}

}  // namespace layer
