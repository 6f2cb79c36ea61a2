// A decoded icon or cursor image, as DrawIcon, the cursor and the window's
// icon use it, and its handle.
#pragma once

#include <cstdint>
#include <vector>

#include "layer/core/win32.h"

namespace layer {

// One decoded icon or cursor image. Drawing computes, per pixel,
// destination = (destination AND mask) XOR colour, as Windows does.
constexpr int kIconSize = 32;  // icons are always drawn 32 x 32, the system's icon size

struct IconImage {
  int resourceId = 0;
  bool isCursor = false;
  int width = 0;
  int height = 0;
  int hotspotX = 0;
  int hotspotY = 0;
  std::vector<uint8_t> andMask;     // width * height, 1 = keep the destination
  std::vector<COLORREF> xorColour;  // width * height, top-down
  // A small companion image (icon 130 carries a 16 x 16 one); may be empty.
  int smallSize = 0;
  std::vector<uint8_t> smallAndMask;
  std::vector<COLORREF> smallXorColour;
  // What DrawIcon draws, made by MakeDrawnImage when the image is decoded,
  // so drawing never allocates: 32 x 32 (the system's icon size, the image
  // stretched to it pixel by pixel) in 16-bit colour, each pixel drawn as
  // (destination AND keep) XOR colour. An icon without it draws nothing.
  std::vector<uint16_t> drawKeep, drawColour;
};

inline HICON IconHandle(const IconImage* icon) {
  return reinterpret_cast<HICON>(const_cast<IconImage*>(icon));
}
inline const IconImage* IconFromHandle(HICON icon) {
  return reinterpret_cast<const IconImage*>(icon);
}

// Makes the image's drawKeep and drawColour from its mask and colours (all
// kept, nothing drawn, when those are missing or short).
void MakeDrawnImage(IconImage& image);

// The image as 32-bit 0xAARRGGBB pixels, top-down, for a window's icon or a
// cursor a desktop shows itself; empty when the image has no pixels. Where
// the AND mask keeps the destination the pixel is transparent, unless the
// colour would invert the screen there (a cursor's outline), which such a
// picture cannot do: those show black.
std::vector<uint32_t> IconArgbPixels(const IconImage* image);

}  // namespace layer
