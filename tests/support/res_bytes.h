// Compiled resource files (.res) built byte by byte, right or wrong as a
// test needs them, and the icon images and groups they carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace res_bytes {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Record {
  int type;
  int id;
  Bytes data;
  unsigned language = 0;
};

// The empty record that marks a 32-bit file, then each record, named by
// ordinals, its data on a 4-byte boundary.
inline Bytes File(const std::vector<Record>& records) {
  Bytes out(32, 0);
  out[4] = 32;  // the marker's header size
  out[8] = out[9] = out[12] = out[13] = 0xFF;
  for (const Record& r : records) {
    Put32(out, static_cast<uint32_t>(r.data.size()));
    Put32(out, 32);
    Put16(out, 0xFFFF);
    Put16(out, static_cast<unsigned>(r.type));
    Put16(out, 0xFFFF);
    Put16(out, static_cast<unsigned>(r.id));
    Put32(out, 0);       // data version
    Put16(out, 0x1030);  // memory flags
    Put16(out, r.language);
    Put32(out, 0);  // version
    Put32(out, 0);  // characteristics
    out.insert(out.end(), r.data.begin(), r.data.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

// An icon image of side x side at `bits` per pixel (1, 4 or 8): a
// BITMAPINFOHEADER (its height twice the side), `palette` colours, the XOR
// image (every pixel colour 1) and the AND mask (all opaque). The fields
// the reader checks can be given as a test needs them.
struct Image {
  int side = 32;
  int bits = 4;
  uint32_t palette = 16;
  uint32_t headerSize = 40;
  int32_t width = 0, height = 0;  // 0: side and twice the side
};
inline Bytes IconImage(const Image& image) {
  Bytes out;
  Put32(out, image.headerSize);
  Put32(out, static_cast<uint32_t>(image.width != 0 ? image.width : image.side));
  Put32(out, static_cast<uint32_t>(image.height != 0 ? image.height : 2 * image.side));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(image.bits));
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // compression, size, resolutions
  Put32(out, image.palette);
  Put32(out, 0);
  while (out.size() < image.headerSize) out.push_back(0);
  const uint32_t colours = image.palette != 0 ? image.palette : 1u << image.bits;
  for (uint32_t i = 0; i < colours; ++i) Put32(out, i == 1 ? 0x00FF0000u : 0);  // colour 1 red
  const size_t side = static_cast<size_t>(image.side);
  const size_t xorStride = (side * image.bits + 31) / 32 * 4;
  const size_t andStride = (side + 31) / 32 * 4;
  const unsigned char one = image.bits == 1 ? 0xFF : image.bits == 4 ? 0x11 : 0x01;
  for (size_t y = 0; y < side; ++y)
    for (size_t i = 0; i < xorStride; ++i) out.push_back(one);
  out.insert(out.end(), andStride * side, 0);
  return out;
}

// An icon (or cursor) group: its header, then an entry per image id.
inline Bytes Group(const std::vector<int>& imageIds, bool cursor = false) {
  Bytes out;
  Put16(out, 0);
  Put16(out, cursor ? 2 : 1);
  Put16(out, static_cast<unsigned>(imageIds.size()));
  for (int id : imageIds) {
    for (int i = 0; i < 12; ++i) out.push_back(0);
    Put16(out, static_cast<unsigned>(id));
  }
  return out;
}

}  // namespace res_bytes
