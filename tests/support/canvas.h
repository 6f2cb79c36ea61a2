// A small image of our layer with a device context drawing on it, and a
// little random number generator for the tests that scatter pixels.
#pragma once

#include <cstdint>

#include "layer/core/test_hooks.h"
#include "layer/gdi/gdi_objects.h"

struct Canvas {
  Canvas(int w, int h) {
    image.Resize(w, h);
    hdc = layer::AcquireContext(&image);
  }
  ~Canvas() { layer::ReleaseContext(hdc); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  layer::Image565 image;
  HDC hdc;
};

// The next number of a linear congruential sequence, 24 bits.
inline uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}
