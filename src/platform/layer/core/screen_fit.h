// A screen of one size shown in a window of another: where its picture
// stands, how the pointer's positions map between the two, and the
// picture's pixels scaled into the window.
//
// The picture is as large as fits with the screen's proportions kept,
// centred, black around. Where a whole number of window pixels a screen
// pixel fits and fills most of that (at least 4/5 of the largest fit
// across or down), every screen pixel is a sharp s x s block; otherwise
// the picture is scaled smoothly: bilinear where it grows, averaged over
// each window pixel's area where it shrinks.
#pragma once

#include <cstdint>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/image.h"

namespace layer {

// One axis: the screen's `size` pixels are shown as `shown` window pixels
// from window pixel `offset` on.
struct FitAxis {
  int offset = 0;
  int size = 1;
  int shown = 1;

  // The window pixel that shows screen pixel x (x = size: one past the
  // picture's last): where the picture grows, the first of x's block;
  // where it shrinks, and neighbouring screen pixels share a window pixel,
  // the one where x's area starts.
  int ToWindow(int x) const;
  // The screen pixel window pixel w shows, rounded down, not clamped: a
  // window pixel off the picture gives a position off the screen.
  int ToScreen(int w) const;
  // Clamped to the screen.
  int ToScreenClamped(int w) const;
};

struct ScreenFit {
  FitAxis x, y;
  int scale = 1;  // the whole scale of the picture, 0 where it is smooth
};

// How a width x height screen is shown in a window of windowWidth x
// windowHeight pixels (every size at least 1).
ScreenFit FitScreen(int width, int height, int windowWidth, int windowHeight);
// A screen shown at the whole scale s from the window's top-left corner
// (the desktop's own scale, see desktop_scale.h).
ScreenFit WholeFit(int width, int height, int scale);

// Writes a frame's changed rectangles into window pixels through a fit.
// The smooth filter's tables are made once a fit, and its scratch rows
// kept, so a steady run of frames of one size allocates nothing.
class ScaledPicture {
 public:
  // The window rectangle (window pixels) that shows the frame's band,
  // with the pixels whose filter reaches into it. Empty where the band is.
  ChangedBand WindowRect(const ScreenFit& fit, const ChangedBand& band);
  // Writes that rectangle of the window: `pixels` is the window's top-left
  // pixel, `pitch` its row's length in bytes. The frame is the fit's size.
  void Write(const Image565& frame, const ScreenFit& fit, const ChangedBand& windowRect, uint8_t* pixels,
             int pitch, const PixelPlacement& placement);

 private:
  // The source pixels and weights (summing to 256) of each shown pixel of
  // one axis.
  struct Taps {
    int size = 0, shown = 0;
    int most = 0;  // taps a shown pixel at most
    std::vector<int> first;       // each shown pixel's first source pixel
    std::vector<uint8_t> count;   // and how many it takes
    std::vector<uint16_t> weight; // `most` a shown pixel
    void Make(int size, int shown);
  };
  void Prepare(const ScreenFit& fit);

  Taps across_, down_;
  std::vector<uint32_t> sums_;  // one row's channels summed down, 3 a pixel
  std::vector<uint32_t> wide_;  // one row at a whole scale, before it is repeated
};

}  // namespace layer
