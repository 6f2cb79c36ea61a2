// The font and glyph cache: a font object's creation arguments realized as a
// face at a pixel size, with the glyphs of the code page rendered on first
// use and kept while the realization is, within a bound on the whole cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layer/gdi/font_face.h"
#include "layer/gdi/gdi_objects.h"

namespace layer {

// One rendered character of a realization.
struct Glyph {
  bool ready = false;
  int16_t left = 0;     // bitmap's left edge, from the pen position
  int16_t top = 0;      // bitmap's top row, above the baseline
  int16_t width = 0;    // bitmap size
  int16_t rows = 0;
  int16_t advance = 0;  // whole pixels
  uint32_t offset = 0;  // first coverage byte in FontRealization::coverage
  uint32_t spans = 0;   // first entry in FontRealization::spans
};

struct FontRealization {
  FontRealization() = default;
  FontRealization(const FontRealization&) = delete;
  FontRealization& operator=(const FontRealization&) = delete;
  ~FontRealization();  // closes the face

  FontRequest request;
  FontFace* face = nullptr;
  std::string file;  // the face chosen, for diagnostics
  int cellHeight = 0;
  int ascent = 0;
  int averageWidth = 0;
  // Horizontal stretch for a requested average width: numerator / denominator
  // (1 / 1: the face's own proportions).
  int stretchNumerator = 1;
  int stretchDenominator = 1;
  bool obliqueSynthesis = false;
  bool boldSynthesis = false;
  int underlineTop = 0;  // rows from the top of the cell
  int underlineThickness = 1;
  Glyph glyphs[256];
  std::vector<uint8_t> coverage;  // 8-bit coverage, glyph rows packed
  // Where the coverage is not zero: for each glyph row, the number of runs,
  // then each run's first and past-the-end column. Drawing visits only these.
  std::vector<uint16_t> spans;

  // The glyphs as drawn in one opaque ink, kept for the last few inks: a
  // glyph row of up to kInkedWidth pixels is then drawn in one step.
  static constexpr int kInkedWidth = 16;
  static constexpr uint32_t kNotInked = 0xFFFFFFFFu;
  struct InkedGlyphs {
    COLORREF text = 0, background = 0;
    uint32_t firstRow[256];  // per code, its first row here, or kNotInked
    // kInkedWidth per glyph row: the pixels over the background, and
    // 0xFFFF where the glyph covers the pixel.
    std::vector<uint16_t> pixels, covered;
  };
  std::vector<InkedGlyphs> inked;
  size_t nextInked = 0;
  uint64_t lastUse = 0;  // when RealizeFont last gave it, for the bound below
};

// What the cache may hold, realizations, their glyphs and inked rows
// together: when it holds more, the realizations used longest ago are
// dropped (the one in use is kept whatever its size). The game's own fonts
// take a few hundred kilobytes; one face of a thousand points, 30 MB.
constexpr size_t kFontCacheBytes = 8u << 20;

// The realization of a font object, made on its first use. It stays valid
// until the next call of RealizeFont or GlyphOf for another font, which may
// drop it.
FontRealization* RealizeFont(GdiObject& font);
// The character's glyph, rendered on first use; later calls only look it up.
const Glyph& GlyphOf(FontRealization& font, unsigned char code);

}  // namespace layer
