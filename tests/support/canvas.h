// A small image of our layer with a device context drawing on it and the
// objects it draws with, the image as text and back, and a little random number generator for the tests that
// scatter pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "layer/core/test_hooks.h"
#include "layer/gdi/gdi_objects.h"

constexpr uint16_t kWhite = 0xFFFF;

struct Canvas {
  // A w x h image of the background colour, white unless told.
  Canvas(int w, int h, uint16_t background = kWhite) {
    image.Resize(w, h);
    std::fill(image.Pixels().begin(), image.Pixels().end(), background);
    hdc = layer::AcquireContext(&image);
  }
  // The context goes back to its default state, so that no object made for
  // the canvas is still selected, then those objects are deleted.
  ~Canvas() {
    if (layer::DeviceContext* dc = layer::ContextFromHandle(hdc)) layer::ResetContext(*dc);
    for (HGDIOBJ object : owned) DeleteObject(object);
    layer::ReleaseContext(hdc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Makes a pen, brush or font the canvas's own: deleted with it.
  template <class Object>
  Object Own(Object object) {
    owned.push_back(object);
    return object;
  }

  // The image as text: '.' white, '#' black, other colours as the legend says.
  std::vector<std::string> Picture(const std::map<uint16_t, char>& legend = {}) const {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
      std::string row;
      for (int x = 0; x < image.width; ++x) {
        uint16_t p = image.Row(y)[x];
        auto it = legend.find(p);
        row += it != legend.end() ? it->second : p == kWhite ? '.' : p == 0 ? '#' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // Loads a picture: '#' black, '.' white, others from the legend.
  void Paint(const std::vector<std::string>& rows, const std::map<char, COLORREF>& legend = {}) {
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        char c = rows[y][x];
        auto it = legend.find(c);
        image.Row(y)[x] = it != legend.end() ? layer::ToRgb565(it->second) : c == '#' ? 0 : kWhite;
      }
  }

  layer::Image565 image;
  HDC hdc;
  std::vector<HGDIOBJ> owned;
};

// The next number of a linear congruential sequence, 24 bits.
inline uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}
