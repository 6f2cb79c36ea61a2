// The resources compiled into the program: icons and cursors decoded from
// their files, strings and accelerator tables, found by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "layer/core/icon_image.h"
#include "layer/core/win32.h"

namespace layer {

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
