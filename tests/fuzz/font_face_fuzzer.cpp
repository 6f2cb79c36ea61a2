// libFuzzer target: the browser build's face reader on any bytes, and
// stb_truetype on every face the reader lets through, called as the layer
// calls it (the face's metrics, the characters' glyphs, their advances and
// outlines, a few of them drawn). Nothing may read outside the input.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layer/web/font_tables.h"

namespace ft = layer::font_tables;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past it is caught.
  std::vector<unsigned char> face(data, data + size);
  const ft::FaceFacts facts = ft::ReadFacts(face.data(), face.size());
  (void)facts;
  std::string why;
  if (!ft::CheckFace(face.data(), face.size(), why)) return 0;

  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, face.data(), 0)) return 0;
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, 16);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ft::DeviceWidths(face.data(), face.size(), 16, info.numGlyphs);

  // The characters the game draws (Latin, digits, Cyrillic), the glyphs at
  // both ends of the face, and a glyph number past its end.
  std::vector<int> glyphs;
  for (int c = 0x20; c < 0x7F; c += 7) glyphs.push_back(stbtt_FindGlyphIndex(&info, c));
  for (int c = 0x410; c < 0x450; c += 5) glyphs.push_back(stbtt_FindGlyphIndex(&info, c));
  glyphs.push_back(stbtt_FindGlyphIndex(&info, 0x1F600));
  for (int g = 0; g < 4; ++g) glyphs.push_back(g), glyphs.push_back(info.numGlyphs - 1 - g);
  std::vector<unsigned char> bitmap(64 * 64);
  for (int glyph : glyphs) {
    if (glyph < 0 || glyph >= info.numGlyphs) continue;
    int advance, bearing;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&info, glyph, &vertices);
    stbtt_FreeShape(&info, vertices);
    if (count > 0) stbtt_MakeGlyphBitmap(&info, bitmap.data(), 64, 64, 64, scale, scale, glyph);
  }
  return 0;
}
