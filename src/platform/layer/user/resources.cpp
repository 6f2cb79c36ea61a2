// The resource calls over compiled resource files. A .res is a sequence of
// records, each on a 4-byte boundary: a header (the data's size, the
// header's size, the type and the name, each an ordinal 0xFFFF + id or a
// UTF-16 string, then the data version, memory flags, language, version
// and characteristics) and the data. A module's records are indexed once,
// on first use; icons, cursors and accelerator tables are decoded on their
// first load and kept, so every load of one gives the same handle.
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/codepage.h"
#include "layer/core/test_hooks.h"
#include "layer/user/language.h"
#include "layer/user/resources.h"

namespace layer {
namespace {

constexpr int kArrowId = 32512;  // IDC_ARROW
size_t imagesDecoded = 0;  // for IconImagesDecoded

struct Record {
  int type;  // -1: named by a string, which the layer does not look up
  int id;
  WORD language;
  const unsigned char* data;
  size_t size;
};

struct Module {
  std::vector<Record> records;
  // Decoded on first use: (type, id) to the decoded group or table.
  std::map<std::pair<int, int>, std::unique_ptr<IconImage>> images;
  std::map<int, std::unique_ptr<AcceleratorTable>> accelerators;
};



std::vector<Record> Index(const unsigned char* data, size_t size) {
  std::vector<Record> records;
  size_t at = 0;
  while (at + 8 <= size) {
    const size_t dataSize = Little32(data + at);
    const size_t headerSize = Little32(data + at + 4);
    if (headerSize < 16 || headerSize > size - at || dataSize > size - at - headerSize) {
      Complain("a compiled resource file is damaged at byte %zu; its later resources are missing",
               at);
      break;
    }
    const size_t headerEnd = at + headerSize;
    size_t field = at + 8;
    Record record = {};
    if (ReadOrdinalOrString(data, field, headerEnd, record.type, nullptr) &&
        ReadOrdinalOrString(data, field, headerEnd, record.id, nullptr)) {
      field = AlignToDword(field);
      // DataVersion (4), MemoryFlags (2), then the language.
      if (field + 8 <= headerEnd) record.language = Little16(data + field + 6);
      record.data = data + headerEnd;
      record.size = dataSize;
      // The file's first record is an empty one of type 0 marking it as a
      // 32-bit .res; it is no resource.
      if (record.type > 0) records.push_back(record);
    }
    at = AlignToDword(headerEnd + dataSize);
  }
  return records;
}

struct Modules {
  Module program;
  std::deque<Module> others;  // addresses are the modules' handles
  bool programIndexed = false;
};

Modules& TheModules() {
  static Modules modules;
  return modules;
}

Module& ModuleOf(HINSTANCE instance) {
  Modules& modules = TheModules();
  for (Module& other : modules.others)
    if (reinterpret_cast<HINSTANCE>(&other) == instance) return other;
  if (!modules.programIndexed) {
    modules.programIndexed = true;
    modules.program.records = Index(kProgramResources, kProgramResourcesSize);
  }
  return modules.program;
}

constexpr WORD kEnglishUs = 0x0409;

// The record for type and id as the loader picks among languages: the one
// asked for, then one of the same primary language, then the neutral one,
// then, for a language the module lacks, English (as Windows falls back to
// it), then the first of any. With no language asked for (0) the first
// comes before English: the program's own language.
const Record* Find(const Module& module, int type, int id, WORD language) {
  const Record* samePrimary = nullptr;
  const Record* neutral = nullptr;
  const Record* english = nullptr;
  const Record* first = nullptr;
  for (const Record& r : module.records) {
    if (r.type != type || r.id != id) continue;
    if (r.language == language) return &r;
    if (samePrimary == nullptr && (r.language & 0x3FF) == (language & 0x3FF)) samePrimary = &r;
    if (neutral == nullptr && r.language == 0) neutral = &r;
    if (english == nullptr && r.language == kEnglishUs) english = &r;
    if (first == nullptr) first = &r;
  }
  if (samePrimary != nullptr) return samePrimary;
  if (neutral != nullptr) return neutral;
  if (english != nullptr && language != 0) return english;
  return first;
}

// One image of an icon or cursor: a BITMAPINFOHEADER with a height twice the
// image's, its palette, the XOR image and the 1 bpp AND mask, rows bottom-up.
bool DecodeImage(const unsigned char* data, size_t size, int& outSize,
                 std::vector<uint8_t>& andMask, std::vector<COLORREF>& colours) {
  if (size < 40 || Little32(data) < 40) return false;
  const uint32_t headerSize = Little32(data);
  const int width = static_cast<int>(Little32(data + 4));
  const int height = static_cast<int>(Little32(data + 8)) / 2;
  const int bits = Little16(data + 14);
  uint32_t paletteCount = Little32(data + 32);
  if (width <= 0 || width > 256 || height != width) return false;
  if (bits != 1 && bits != 4 && bits != 8) return false;
  if (paletteCount == 0) paletteCount = 1u << bits;
  if (paletteCount > 256) return false;
  const size_t paletteOffset = headerSize;
  const size_t xorOffset = paletteOffset + 4 * static_cast<size_t>(paletteCount);
  const size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  const size_t andOffset = xorOffset + xorStride * height;
  if (andOffset + andStride * height > size) return false;

  ++imagesDecoded;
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

// An icon or cursor group: a header (reserved, type, count), then an entry
// of 14 bytes per image whose last WORD is the RT_ICON or RT_CURSOR id of
// its image. The largest image becomes the picture, a 16 x 16 icon image
// beside it the small image; a cursor's image data begins with its hotspot.
// Each image is decoded once, at the first entry that names it: a group
// may name one image thousands of times.
std::unique_ptr<IconImage> DecodeGroup(const Module& module, int id, bool cursor) {
  const Record* group = Find(module, cursor ? kCursorGroupType : kIconGroupType, id, 0);
  if (group == nullptr || group->size < 6) return nullptr;
  const int count = Little16(group->data + 4);
  if (group->size < 6 + 14 * static_cast<size_t>(count)) return nullptr;
  auto image = std::make_unique<IconImage>();
  image->resourceId = id;
  image->isCursor = cursor;
  bool found = false;
  std::vector<bool> named(0x10000, false);
  for (int i = 0; i < count; ++i) {
    const unsigned char* entry = group->data + 6 + 14 * i;
    const WORD partId = Little16(entry + 12);
    if (named[partId]) continue;
    named[partId] = true;
    const Record* part = Find(module, cursor ? kCursorType : kIconType, partId, 0);
    if (part == nullptr) continue;
    const unsigned char* bytes = part->data;
    size_t size = part->size;
    int hotspotX = 0, hotspotY = 0;
    if (cursor) {
      if (size < 4) continue;
      hotspotX = Little16(bytes);
      hotspotY = Little16(bytes + 2);
      bytes += 4;
      size -= 4;
    }
    int side = 0;
    std::vector<uint8_t> mask;
    std::vector<COLORREF> colours;
    if (!DecodeImage(bytes, size, side, mask, colours)) continue;
    if (side == 16 && !cursor) {
      image->smallSize = 16;
      image->smallAndMask.swap(mask);
      image->smallXorColour.swap(colours);
    } else if (side > image->width) {
      image->width = image->height = side;
      image->andMask.swap(mask);
      image->xorColour.swap(colours);
      image->hotspotX = hotspotX;
      image->hotspotY = hotspotY;
      found = true;
    }
  }
  if (!found && image->smallSize != 0) {  // an icon with only a small image
    image->width = image->height = image->smallSize;
    image->andMask = image->smallAndMask;
    image->xorColour = image->smallXorColour;
    found = true;
  }
  if (!found) return nullptr;
  MakeDrawnImage(*image);
  return image;
}

const IconImage* FindImage(HINSTANCE instance, int id, bool cursor) {
  if (ResourceHidden(id)) return nullptr;
  Module& module = ModuleOf(instance);
  auto key = std::make_pair(cursor ? kCursorGroupType : kIconGroupType, id);
  auto it = module.images.find(key);
  if (it == module.images.end())
    it = module.images.emplace(key, DecodeGroup(module, id, cursor)).first;
  return it->second.get();
}

// The id a resource name stands for, or -1 for a name given as a string
// (the layer looks resources up by number only).
int ResourceId(LPCSTR name) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return -1;
  return static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
}

}  // namespace

bool ReadOrdinalOrString(const unsigned char* base, size_t& at, size_t end, int& ordinal,
                         std::string* text) {
  if (at + 2 > end) return false;
  if (Little16(base + at) == 0xFFFF) {
    if (at + 4 > end) return false;
    ordinal = Little16(base + at + 2);
    at += 4;
    return true;
  }
  ordinal = -1;
  if (text != nullptr) text->clear();
  while (at + 2 <= end) {
    const uint16_t c = Little16(base + at);
    at += 2;
    if (c == 0) return true;
    if (text != nullptr) *text += Cp1251FromUnicode(c);
  }
  return false;
}

size_t IconImagesDecoded() { return imagesDecoded; }

HINSTANCE OpenResourceModule(const unsigned char* data, size_t size) {
  Module& module = TheModules().others.emplace_back();
  module.records = Index(data, size);
  return reinterpret_cast<HINSTANCE>(&module);
}

void CloseResourceModule(HINSTANCE instance) {
  std::deque<Module>& others = TheModules().others;
  for (Module& other : others) {
    if (reinterpret_cast<HINSTANCE>(&other) != instance) continue;
    if (&other == &others.back()) {
      others.pop_back();  // the others keep their addresses
    } else {
      other = Module{};
    }
    return;
  }
}

ResourceBytes FindResourceBytes(HINSTANCE module, int type, int id, WORD language) {
  const Record* r = Find(ModuleOf(module), type, id, language);
  if (r == nullptr) return {};
  return {r->data, r->size};
}

const IconImage* FindIconResource(HINSTANCE module, int id) { return FindImage(module, id, false); }
const IconImage* FindCursorResource(HINSTANCE module, int id) {
  return FindImage(module, id, true);
}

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

// A null instance names the system's own resources, of which the layer has
// only the arrow; any other names a module's.
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  const int id = layer::ResourceId(name);
  if (instance == nullptr || id < 0) return nullptr;
  return layer::IconHandle(layer::FindIconResource(instance, id));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  const int id = layer::ResourceId(name);
  if (id == layer::kArrowId) {
    if (layer::ResourceHidden(id)) return nullptr;
    return layer::IconHandle(layer::ArrowCursor());
  }
  if (instance == nullptr || id < 0) return nullptr;
  return layer::IconHandle(layer::FindCursorResource(instance, id));
}

// The image is the same whatever size is asked for: DrawIcon draws every
// icon 32 x 32, the default size.
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int /*cx*/, int /*cy*/,
                         UINT /*flags*/) {
  if (type == IMAGE_ICON) return reinterpret_cast<HANDLE>(LoadIconA(instance, name));
  if (type == IMAGE_CURSOR) return reinterpret_cast<HANDLE>(LoadCursorA(instance, name));
  return nullptr;
}

// Strings come in blocks of 16: string id lies in block id / 16 + 1, as its
// id % 16-th string, each a WORD count of UTF-16 characters and the
// characters. As Windows does: converts to code page 1251, copies at most
// bufferSize - 1 bytes and a terminating NUL and returns the number of
// bytes copied; a missing string gives 0 and an empty buffer.
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) return 0;
  buffer[0] = '\0';
  if (id > 0xFFFF || layer::ResourceHidden(static_cast<int>(id))) return 0;
  const layer::ResourceBytes block = layer::FindResourceBytes(
      instance, layer::kStringType, static_cast<int>(id / 16 + 1), layer::ResourceLanguage());
  size_t at = 0;
  for (UINT i = 0; i < id % 16 && at + 2 <= block.size; ++i)
    at += 2 + 2 * static_cast<size_t>(layer::Little16(block.data + at));
  if (at + 2 > block.size) return 0;
  size_t length = layer::Little16(block.data + at);
  if (at + 2 + 2 * length > block.size) return 0;
  if (length > static_cast<size_t>(bufferSize - 1)) length = static_cast<size_t>(bufferSize - 1);
  for (size_t i = 0; i < length; ++i)
    buffer[i] = layer::Cp1251FromUnicode(layer::Little16(block.data + at + 2 + 2 * i));
  buffer[length] = '\0';
  return static_cast<int>(length);
}

// An accelerator table's entries are 8 bytes each: flags, the key, the
// command and padding; the last entry's flags carry 0x80.
HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  const int id = layer::ResourceId(name);
  if (id < 0 || layer::ResourceHidden(id)) return nullptr;
  layer::Module& module = layer::ModuleOf(instance);
  auto it = module.accelerators.find(id);
  if (it == module.accelerators.end()) {
    std::unique_ptr<layer::AcceleratorTable> table;
    if (const layer::Record* r =
            layer::Find(module, layer::kAcceleratorType, id, layer::ResourceLanguage())) {
      table = std::make_unique<layer::AcceleratorTable>();
      for (size_t at = 0; at + 8 <= r->size; at += 8) {
        const WORD flags = layer::Little16(r->data + at);
        table->entries.push_back({static_cast<BYTE>(flags & 0x7F), layer::Little16(r->data + at + 2),
                                  layer::Little16(r->data + at + 4)});
        if (flags & 0x80) break;
      }
    }
    it = module.accelerators.emplace(id, std::move(table)).first;
  }
  return layer::AcceleratorHandle(it->second.get());
}
