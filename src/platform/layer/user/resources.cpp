// The program's resources, served by id: icons and the cursor decoded from
// the .ico and .cur files compiled into the program, the two strings and
// the accelerator table.
#include <cstring>

#include "layer/core/test_hooks.h"
#include "layer/user/resources.h"
#include "resource.h"

namespace layer {
namespace {

constexpr int kArrowId = 32512;  // IDC_ARROW

uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One image of an icon directory: a BITMAPINFOHEADER with a height twice the
// image's, its palette, the XOR image and the 1 bpp AND mask, rows bottom-up.
bool DecodeImage(const unsigned char* data, size_t size, int& outSize,
                 std::vector<uint8_t>& andMask, std::vector<COLORREF>& colours) {
  if (size < 40 || Read32(data) < 40) return false;
  const uint32_t headerSize = Read32(data);
  const int width = static_cast<int>(Read32(data + 4));
  const int height = static_cast<int>(Read32(data + 8)) / 2;
  const int bits = Read16(data + 14);
  uint32_t paletteCount = Read32(data + 32);
  if (width <= 0 || width > 256 || height != width) return false;
  if (bits != 1 && bits != 4 && bits != 8) return false;
  if (paletteCount == 0) paletteCount = 1u << bits;
  const size_t paletteOffset = headerSize;
  const size_t xorOffset = paletteOffset + 4 * static_cast<size_t>(paletteCount);
  const size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  const size_t andOffset = xorOffset + xorStride * height;
  if (andOffset + andStride * height > size) return false;

  outSize = width;
  andMask.assign(static_cast<size_t>(width) * height, 0);
  colours.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* xorRow = data + xorOffset + xorStride * (height - 1 - y);
    const unsigned char* andRow = data + andOffset + andStride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      unsigned index = 0;
      if (bits == 1) index = (xorRow[x >> 3] >> (7 - (x & 7))) & 1;
      if (bits == 4) index = (xorRow[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
      if (bits == 8) index = xorRow[x];
      COLORREF colour = 0;
      if (index < paletteCount) {
        const unsigned char* q = data + paletteOffset + 4 * index;  // blue, green, red
        colour = RGB(q[2], q[1], q[0]);
      }
      const size_t at = static_cast<size_t>(y) * width + x;
      andMask[at] = (andRow[x >> 3] >> (7 - (x & 7))) & 1;
      colours[at] = colour;
    }
  }
  return true;
}

// An .ico or .cur file: the largest image becomes the picture, a 16 x 16 one
// beside it the small image; a cursor keeps the hotspot of its entry.
bool DecodeFile(const EmbeddedFile& file, IconImage& image) {
  const unsigned char* d = file.data;
  if (file.size < 6 || Read16(d) != 0) return false;
  const int type = Read16(d + 2);
  const int count = Read16(d + 4);
  if (file.size < 6 + 16 * static_cast<size_t>(count)) return false;
  image.resourceId = file.id;
  image.isCursor = type == 2;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const unsigned char* entry = d + 6 + 16 * i;
    const uint32_t bytes = Read32(entry + 8);
    const uint32_t offset = Read32(entry + 12);
    if (offset > file.size || bytes > file.size - offset) continue;
    int size = 0;
    std::vector<uint8_t> mask;
    std::vector<COLORREF> colours;
    if (!DecodeImage(d + offset, bytes, size, mask, colours)) continue;
    if (size == 16 && !image.isCursor) {
      image.smallSize = 16;
      image.smallAndMask.swap(mask);
      image.smallXorColour.swap(colours);
    } else if (size > image.width) {
      image.width = image.height = size;
      image.andMask.swap(mask);
      image.xorColour.swap(colours);
      if (image.isCursor) {
        image.hotspotX = Read16(entry + 4);
        image.hotspotY = Read16(entry + 6);
      }
      found = true;
    }
  }
  if (!found && image.smallSize != 0) {  // an icon with only a small image
    image.width = image.height = image.smallSize;
    image.andMask = image.smallAndMask;
    image.xorColour = image.smallXorColour;
    found = true;
  }
  if (found) MakeDrawnImage(image);
  return found;
}

struct Catalogue {
  std::vector<IconImage> images;
  Catalogue() {
    images.reserve(kEmbeddedFileCount);
    for (size_t i = 0; i < kEmbeddedFileCount; ++i) {
      IconImage image;
      if (DecodeFile(kEmbeddedFiles[i], image)) images.push_back(std::move(image));
    }
  }
};

// Decoded once, on first use, and kept for the life of the program.
const Catalogue& TheCatalogue() {
  static const Catalogue catalogue;
  return catalogue;
}

const IconImage* Find(int id, bool cursor) {
  if (ResourceHidden(id)) return nullptr;
  for (const IconImage& image : TheCatalogue().images)
    if (image.resourceId == id && image.isCursor == cursor) return &image;
  return nullptr;
}

// The id a resource name stands for, or -1 for a name given as a string
// (the program names all its resources by number).
int ResourceId(LPCSTR name) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return -1;
  return static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
}

const char* FindString(UINT id) {
  switch (id) {
    case IDS_TITLE: return TEXT_TITLE;
    case IDS_CLASS: return TEXT_CLASS;
    default: return nullptr;
  }
}

const AcceleratorTable kAccelerators = {
    2, {{FALT, '?', IDM_ABOUT}, {FALT, '/', IDM_ABOUT}}};

}  // namespace

const IconImage* FindIconResource(int id) { return Find(id, false); }
const IconImage* FindCursorResource(int id) { return Find(id, true); }

const IconImage* ArrowCursor() {
  static const IconImage arrow = [] {
    IconImage image;
    image.resourceId = kArrowId;
    image.isCursor = true;
    return image;
  }();
  return &arrow;
}

}  // namespace layer

// A null instance names the system's own resources, of which the program
// uses only the arrow; the program's module holds the rest.
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  const int id = layer::ResourceId(name);
  if (instance == nullptr || id < 0) return nullptr;
  return layer::IconHandle(layer::FindIconResource(id));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  const int id = layer::ResourceId(name);
  if (id == layer::kArrowId) {
    if (layer::ResourceHidden(id)) return nullptr;
    return layer::IconHandle(layer::ArrowCursor());
  }
  if (instance == nullptr || id < 0) return nullptr;
  return layer::IconHandle(layer::FindCursorResource(id));
}

// Every icon of the program is 32 x 32, which is also the default size; the
// image is the same whatever size is asked for, as DrawIcon draws 32 x 32.
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int /*cx*/, int /*cy*/,
                         UINT /*flags*/) {
  if (type == IMAGE_ICON) return reinterpret_cast<HANDLE>(LoadIconA(instance, name));
  if (type == IMAGE_CURSOR) return reinterpret_cast<HANDLE>(LoadCursorA(instance, name));
  return nullptr;
}

// As Windows does: copies at most bufferSize - 1 bytes and a terminating NUL
// and returns the number of bytes copied; a missing string gives 0 and an
// empty buffer.
int WINAPI LoadStringA(HINSTANCE /*instance*/, UINT id, LPSTR buffer, int bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) return 0;
  const char* text = layer::ResourceHidden(static_cast<int>(id)) ? nullptr : layer::FindString(id);
  if (text == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  size_t length = std::strlen(text);
  if (length > static_cast<size_t>(bufferSize - 1)) length = static_cast<size_t>(bufferSize - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE /*instance*/, LPCSTR name) {
  const int id = layer::ResourceId(name);
  if (id != IDA_ACCELERATORS || layer::ResourceHidden(id)) return nullptr;
  return layer::AcceleratorHandle(&layer::kAccelerators);
}
