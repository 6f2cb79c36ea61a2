// Integers read from bytes in either order: little-endian for the formats
// Windows writes (WAV files, compiled resources), big-endian for the tables
// of TrueType faces. Every reader of a file's fields reads them here, after
// checking that the bytes are there.
#pragma once

#include <cstdint>

namespace layer {

inline uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Little32(const uint8_t* p) {
  return static_cast<uint32_t>(Little16(p)) | static_cast<uint32_t>(Little16(p + 2)) << 16;
}

inline uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Big32(const uint8_t* p) { return static_cast<uint32_t>(Big16(p)) << 16 | Big16(p + 2); }

}  // namespace layer
