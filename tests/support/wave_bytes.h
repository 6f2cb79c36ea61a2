// WAV files built byte by byte, right or wrong as a test needs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wave_bytes {

inline std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A chunk; `declared` is the length its header gives, by default the true one.
inline std::string Chunk(const char* id, const std::string& body, int64_t declared = -1) {
  const uint32_t length = declared < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(declared);
  std::string chunk = std::string(id, 4) + U32(length) + body;
  if (declared < 0 && body.size() % 2 != 0) chunk += '\0';
  return chunk;
}

// A fmt chunk's body; blockAlign 0 means the right one.
inline std::string Format(unsigned tag, unsigned channels, uint32_t rate, unsigned bits,
                          unsigned blockAlign = 0) {
  if (blockAlign == 0) blockAlign = channels * bits / 8;
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * blockAlign) + U16(blockAlign) + U16(bits);
}

// WAVE_FORMAT_EXTENSIBLE around an encoding tag.
inline std::string Extensible(unsigned tag, unsigned channels, uint32_t rate, unsigned bits) {
  std::string guid = U16(tag) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return Format(0xFFFE, channels, rate, bits) + U16(22) + U16(bits) + U32(3) + guid;
}

inline std::string Riff(const std::string& chunks) { return "RIFF" + U32(4 + chunks.size()) + "WAVE" + chunks; }

// The usual file: a fmt and a data chunk.
inline std::string Wave(const std::string& format, const std::string& data) {
  return Riff(Chunk("fmt ", format) + Chunk("data", data));
}

// 16-bit samples as data bytes.
inline std::string Samples16(const std::vector<int>& values) {
  std::string data;
  for (int v : values) data += U16(static_cast<unsigned>(v) & 0xFFFF);
  return data;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace wave_bytes
