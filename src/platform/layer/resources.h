// The resources compiled into the program: icons and cursors decoded from
// their files, and accelerator tables, found by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32.h"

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

// The decoded icon or cursor resource with this id, or nullptr (missing, or
// hidden by the headless backend).
const IconImage* FindIconResource(int id);
const IconImage* FindCursorResource(int id);
// The system's standard arrow (IDC_ARROW): an image with no pixels, which
// SetCursor shows as the backend's own arrow pointer.
const IconImage* ArrowCursor();

// Accelerator tables.
struct Accelerator {
  BYTE flags;    // FALT, FVIRTKEY
  WORD key;      // the character (or virtual key with FVIRTKEY)
  WORD command;  // the WM_COMMAND identifier
};
struct AcceleratorTable {
  int count;
  Accelerator entries[8];
};
inline HACCEL AcceleratorHandle(const AcceleratorTable* table) {
  return reinterpret_cast<HACCEL>(const_cast<AcceleratorTable*>(table));
}
inline const AcceleratorTable* AcceleratorsFromHandle(HACCEL table) {
  return reinterpret_cast<const AcceleratorTable*>(table);
}

// The files compiled into the program: the .ico and .cur files written from
// the pixel-map sources at build time (type 1 icon, 2 cursor).
struct EmbeddedFile {
  int type;
  int id;
  const unsigned char* data;
  size_t size;
};
extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;

}  // namespace layer
