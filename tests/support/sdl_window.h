// Reading back the SDL backend's window: the one window it opened, and the
// colour of one of its pixels.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "layer/core/win32.h"

// The backend's one window, or nullptr if it has none.
inline SDL_Window* TheWindow() {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  return window;
}

// The colour of the window's pixel (x, y) as 8-bit channels, whatever the
// depth of the window's pixels.
inline COLORREF WindowPixel(SDL_Window* window, int x, int y) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
  Uint32 value = 0;  // the pixel's bytes in the machine's order, as SDL keeps them
  std::memcpy(&value, row + static_cast<size_t>(x) * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(value, surface->format, &r, &g, &b);
  return RGB(r, g, b);
}
