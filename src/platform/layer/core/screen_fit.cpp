// A screen of one size shown in a window of another (screen_fit.h).
//
// The smooth filter is separable: each shown row sums its source rows
// (two, or those under its area) channel by channel over the columns it
// needs, and each shown pixel then sums its source columns of that row.
// Weights are 256ths, summing to 256 across and down, so a plain area
// stays exactly its colour. Only the rectangles that
// changed are filtered: a whole frame of 1920 x 1080 every tick would cost
// a core's fair share many times over, a moving sprite a few thousand
// pixels.
#include "layer/core/screen_fit.h"

#include <algorithm>
#include <cmath>

namespace layer {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

FitAxis Axis(int size, int shown, int window) { return FitAxis{(window - shown) / 2, size, shown}; }

}  // namespace

int FitAxis::ToWindow(int x) const {
  const int64_t scaled = static_cast<int64_t>(x) * shown;
  // Growing: the first pixel of x's block, which reads back as x.
  // Shrinking: the pixel where x's area starts, which shows it.
  return offset + static_cast<int>(shown >= size ? -FloorDiv(-scaled, size) : FloorDiv(scaled, size));
}

int FitAxis::ToScreen(int w) const {
  return static_cast<int>(FloorDiv(static_cast<int64_t>(w - offset) * size, shown));
}

int FitAxis::ToScreenClamped(int w) const { return std::clamp(ToScreen(w), 0, size - 1); }

ScreenFit FitScreen(int width, int height, int windowWidth, int windowHeight) {
  const int64_t w = std::max(width, 1), h = std::max(height, 1);
  const int64_t ww = std::max(windowWidth, 1), wh = std::max(windowHeight, 1);
  const int64_t s = std::min(ww / w, wh / h);
  ScreenFit fit;
  int64_t shownW, shownH;
  if (s >= 1 && (5 * s * w >= 4 * ww || 5 * s * h >= 4 * wh)) {
    fit.scale = static_cast<int>(s);
    shownW = s * w;
    shownH = s * h;
  } else {
    fit.scale = 0;
    if (ww * h <= wh * w) {  // as wide as the window
      shownW = ww;
      shownH = std::clamp<int64_t>((2 * h * ww + w) / (2 * w), 1, wh);
    } else {
      shownH = wh;
      shownW = std::clamp<int64_t>((2 * w * wh + h) / (2 * h), 1, ww);
    }
  }
  fit.x = Axis(static_cast<int>(w), static_cast<int>(shownW), static_cast<int>(ww));
  fit.y = Axis(static_cast<int>(h), static_cast<int>(shownH), static_cast<int>(wh));
  return fit;
}

ScreenFit WholeFit(int width, int height, int scale) {
  ScreenFit fit;
  fit.scale = scale;
  fit.x = FitAxis{0, std::max(width, 1), std::max(width, 1) * scale};
  fit.y = FitAxis{0, std::max(height, 1), std::max(height, 1) * scale};
  return fit;
}

void ScaledPicture::Taps::Make(int sourceSize, int shownSize) {
  size = sourceSize;
  shown = shownSize;
  const double ratio = static_cast<double>(size) / shown;
  most = shown >= size ? 2 : static_cast<int>(std::ceil(ratio)) + 1;
  first.assign(static_cast<size_t>(shown), 0);
  count.assign(static_cast<size_t>(shown), 0);
  weight.assign(static_cast<size_t>(shown) * most, 0);
  for (int d = 0; d < shown; ++d) {
    uint16_t* w = weight.data() + static_cast<size_t>(d) * most;
    if (shown >= size) {
      // Bilinear between the two source pixels whose centres are nearest.
      const double centre = (d + 0.5) * ratio - 0.5;
      int i = static_cast<int>(std::floor(centre));
      double f = centre - i;
      if (i < 0) i = 0, f = 0;
      if (i >= size - 1) i = size - 1, f = 0;
      const int second = static_cast<int>(std::lround(f * 256));
      if (second == 256) {
        first[d] = i + 1, count[d] = 1, w[0] = 256;
      } else if (second == 0) {
        first[d] = i, count[d] = 1, w[0] = 256;
      } else {
        first[d] = i, count[d] = 2, w[0] = static_cast<uint16_t>(256 - second), w[1] = static_cast<uint16_t>(second);
      }
      continue;
    }
    // The source pixels under the shown pixel's area, each by its share.
    const double from = d * ratio, to = (d + 1) * ratio;
    const int a = static_cast<int>(std::floor(from));
    const int b = std::min(size, static_cast<int>(std::ceil(to)));
    int n = 0, sum = 0, largest = 0;
    for (int i = a; i < b && n < most; ++i) {
      const double share = (std::min<double>(i + 1, to) - std::max<double>(i, from)) / ratio;
      const int part = static_cast<int>(std::lround(share * 256));
      if (part <= 0 && n == 0) continue;  // a sliver at the start
      if (n == 0) first[d] = i;
      w[n] = static_cast<uint16_t>(std::max(part, 0));
      if (w[n] > w[largest]) largest = n;
      sum += w[n];
      ++n;
    }
    while (n > 1 && w[n - 1] == 0) --n;  // a sliver at the end
    w[largest] = static_cast<uint16_t>(w[largest] + 256 - sum);
    count[d] = static_cast<uint8_t>(n);
  }
}

void ScaledPicture::Prepare(const ScreenFit& fit) {
  if (across_.size != fit.x.size || across_.shown != fit.x.shown) across_.Make(fit.x.size, fit.x.shown);
  if (down_.size != fit.y.size || down_.shown != fit.y.shown) down_.Make(fit.y.size, fit.y.shown);
}

ChangedBand ScaledPicture::WindowRect(const ScreenFit& fit, const ChangedBand& band) {
  if (band.right <= band.left || band.bottom <= band.top) return ChangedBand{};
  if (fit.scale >= 1) {
    const int s = fit.scale;
    return ChangedBand{fit.x.offset + band.left * s, fit.y.offset + band.top * s, fit.x.offset + band.right * s,
                       fit.y.offset + band.bottom * s};
  }
  Prepare(fit);
  // The shown pixels of an axis whose taps reach into [from, to): the
  // taps' first and last source pixels grow with the shown pixel.
  auto reach = [](const Taps& taps, int from, int to, int& lo, int& hi) {
    int l = 0, h = taps.shown;
    while (l < h) {  // the first whose taps end past `from`
      const int m = (l + h) / 2;
      if (taps.first[m] + taps.count[m] > from) h = m;
      else l = m + 1;
    }
    lo = l;
    h = taps.shown;
    while (l < h) {  // the first whose taps start at `to` or later
      const int m = (l + h) / 2;
      if (taps.first[m] >= to) h = m;
      else l = m + 1;
    }
    hi = l;
  };
  int left, right, top, bottom;
  reach(across_, band.left, band.right, left, right);
  reach(down_, band.top, band.bottom, top, bottom);
  if (left >= right || top >= bottom) return ChangedBand{};
  return ChangedBand{fit.x.offset + left, fit.y.offset + top, fit.x.offset + right, fit.y.offset + bottom};
}

void ScaledPicture::Write(const Image565& frame, const ScreenFit& fit, const ChangedBand& rect, uint8_t* pixels,
                          int pitch, const PixelPlacement& place) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  auto pack = [&place](unsigned r, unsigned g, unsigned b) {
    return (r << place.redShift) | (g << place.greenShift) | (b << place.blueShift) | place.alpha;
  };
  auto rowAt = [pixels, pitch](int y) {
    return reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
  };
  if (fit.scale >= 1) {
    // Each screen pixel a block of s x s.
    const int s = fit.scale;
    const int left = (rect.left - fit.x.offset) / s, right = (rect.right - fit.x.offset) / s;
    const int top = (rect.top - fit.y.offset) / s, bottom = (rect.bottom - fit.y.offset) / s;
    wide_.resize(static_cast<size_t>(frame.width) * s);  // the first frame only
    for (int y = top; y < bottom; ++y) {
      const uint16_t* in = frame.Row(y);
      uint32_t* out = wide_.data();
      for (int x = left; x < right; ++x) {
        const unsigned p = in[x];
        const uint32_t c =
            pack(WidenChannel(p >> 11, 5), WidenChannel((p >> 5) & 0x3F, 6), WidenChannel(p & 0x1F, 5));
        for (int k = 0; k < s; ++k) *out++ = c;
      }
      const size_t count = static_cast<size_t>(right - left) * s;
      for (int k = 0; k < s; ++k) std::copy_n(wide_.data(), count, rowAt(fit.y.offset + y * s + k) + fit.x.offset + left * s);
    }
    return;
  }
  Prepare(fit);
  const int dl = rect.left - fit.x.offset, dr = rect.right - fit.x.offset;
  const int sl = across_.first[dl];
  const int sr = across_.first[dr - 1] + across_.count[dr - 1];
  sums_.resize(static_cast<size_t>(frame.width) * 3);  // the first frame only
  for (int dy = rect.top - fit.y.offset; dy < rect.bottom - fit.y.offset; ++dy) {
    std::fill(sums_.begin(), sums_.begin() + 3 * (sr - sl), 0u);
    const uint16_t* wv = down_.weight.data() + static_cast<size_t>(dy) * down_.most;
    for (int j = 0; j < down_.count[dy]; ++j) {
      const uint16_t* in = frame.Row(down_.first[dy] + j);
      const uint32_t weight = wv[j];
      uint32_t* sum = sums_.data();
      for (int x = sl; x < sr; ++x, sum += 3) {
        const unsigned p = in[x];
        sum[0] += weight * WidenChannel(p >> 11, 5);
        sum[1] += weight * WidenChannel((p >> 5) & 0x3F, 6);
        sum[2] += weight * WidenChannel(p & 0x1F, 5);
      }
    }
    uint32_t* out = rowAt(fit.y.offset + dy) + rect.left;
    for (int dx = dl; dx < dr; ++dx) {
      const uint16_t* wh = across_.weight.data() + static_cast<size_t>(dx) * across_.most;
      const uint32_t* sum = sums_.data() + 3 * (across_.first[dx] - sl);
      uint32_t r = 0, g = 0, b = 0;
      for (int k = 0; k < across_.count[dx]; ++k, sum += 3) {
        r += wh[k] * sum[0];
        g += wh[k] * sum[1];
        b += wh[k] * sum[2];
      }
      *out++ = pack((r + 32768) >> 16, (g + 32768) >> 16, (b + 32768) >> 16);
    }
  }
}

}  // namespace layer
