// A module's resources, read from the compiled resource file (.res) the
// resource compiler makes of its script: found by type, id and language as
// FindResource finds them, and served as icons, cursors, strings,
// accelerator tables and dialog templates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layer/core/bytes.h"
#include "layer/core/icon_image.h"
#include "layer/core/win32.h"

namespace layer {

// The program's own compiled resources, linked into the program.
extern const unsigned char kProgramResources[];
extern const size_t kProgramResourcesSize;

// Resource types (the RT_ ordinals).
enum ResourceType : int {
  kCursorType = 1,
  kIconType = 3,
  kDialogType = 5,
  kStringType = 6,
  kAcceleratorType = 9,
  kCursorGroupType = 12,
  kIconGroupType = 14,
};

// Another module of resources, from the bytes of a .res that stay alive for
// the program's life; the handle names it to the resource calls as an
// instance. A null or any other instance names the program's own module.
HINSTANCE OpenResourceModule(const unsigned char* data, size_t size);
// Forgets such a module and everything decoded from it: no handle loaded
// from it may be used after. The program's own module stays.
void CloseResourceModule(HINSTANCE module);

// The bytes of the resource with this type and id in the module, in the
// language asked for or, failing it, the language Windows would pick
// (the same primary language, then the neutral one, then English, then the
// first there is; with 0 asked for, the first before English); no bytes
// when the module has none. The resource calls ask for the thread's
// language (language.h).
struct ResourceBytes {
  const unsigned char* data = nullptr;
  size_t size = 0;
};
ResourceBytes FindResourceBytes(HINSTANCE module, int type, int id, WORD language = 0);

// The decoded icon or cursor group with this id, or nullptr (missing, or
// hidden by the headless backend).
const IconImage* FindIconResource(HINSTANCE module, int id);
const IconImage* FindCursorResource(HINSTANCE module, int id);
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
  std::vector<Accelerator> entries;
};
inline HACCEL AcceleratorHandle(const AcceleratorTable* table) {
  return reinterpret_cast<HACCEL>(const_cast<AcceleratorTable*>(table));
}
inline const AcceleratorTable* AcceleratorsFromHandle(HACCEL table) {
  return reinterpret_cast<const AcceleratorTable*>(table);
}

// Compiled resources align their records, and a dialog template its
// controls, to 4 bytes.
inline size_t AlignToDword(size_t n) { return (n + 3) & ~size_t{3}; }

// A field of resource data that is either 0xFFFF and an ordinal, or a
// NUL-ended UTF-16 string: reads it from base[at, end) and moves `at` past
// it. `ordinal` is the ordinal, or -1 for a string, which goes into `text`
// (as code page 1251) where one is given. False when the field runs past
// `end`.
bool ReadOrdinalOrString(const unsigned char* base, size_t& at, size_t end, int& ordinal,
                         std::string* text);

}  // namespace layer
