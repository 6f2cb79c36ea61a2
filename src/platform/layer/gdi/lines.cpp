// Lines and pens: MoveToEx, LineTo and PolyDraw. A one-pixel line steps
// along its major axis; a wider pen draws round ends joined by a band, both
// reduced to solid spans.
#include <algorithm>
#include <cmath>

#include "layer/gdi/ellipse.h"
#include "layer/gdi/lines.h"

namespace layer {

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

namespace {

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

}  // namespace

void PenLine(Image565& image, const GdiObject& pen, int x0, int y0, int x1, int y1) {
  const uint16_t colour = ToRgb565(pen.colour);
  if (pen.width > 1) WideLine(image, x0, y0, x1, y1, pen.width, colour);
  else ThinLine(image, x0, y0, x1, y1, colour);
}

}  // namespace layer

using namespace layer;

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
  if (layer::Drawable(hdc) == nullptr || !layer::Strokes(dc->state.pen)) return TRUE;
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
  const bool draw = layer::Drawable(hdc) != nullptr && layer::Strokes(dc->state.pen);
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

