// Reading a TrueType face's tables as untrusted input (font_tables.cpp):
// the checks a face passes before stb_truetype, which trusts what it reads,
// is given it, and the few tables the layer reads itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace layer {
namespace font_tables {

// A table of a face: where it starts in the file and how long it is. A
// table found lies wholly inside the file; an absent one has length 0.
struct Table {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The first table with this tag in the face that starts the file, or an
// empty Table if there is none, the directory does not fit in the file or
// the table does not.
Table FindTable(const uint8_t* data, size_t size, const char* tag);

// Whether the face in data (a single TrueType face, not a collection) may
// be handed to stb_truetype: its table directory, and every part of the
// head, hhea, hmtx, maxp, loca, glyf and cmap tables that stb_truetype
// reads to map characters and draw glyphs, lie inside the file and agree
// with each other; composite glyphs name existing glyphs, nest at most a
// few deep and in no circle. Otherwise why says what is wrong.
bool CheckFace(const uint8_t* data, size_t size, std::string& why);

// What the layer reads itself, each value only from a table long enough
// to hold it; a missing or short table leaves the defaults.
struct FaceFacts {
  std::string family;     // name 1 in Windows' Unicode encoding, as ASCII
  bool hasOs2 = false;    // OS/2 long enough for every value below
  int weight = 400;       // OS/2 usWeightClass
  int widthClass = 5;     // OS/2 usWidthClass
  bool italic = false;    // OS/2 fsSelection bit 0
  int averageWidth = 0, strikeoutSize = 0, strikeoutPosition = 0;
  int winAscent = 0, winDescent = 0;
  bool hasPost = false;
  int underlinePosition = 0, underlineThickness = 0;
  int unitsPerEm = 0;     // head; a checked face has 16 to 16,384
};
FaceFacts ReadFacts(const uint8_t* data, size_t size);

// The device widths of the hdmx record for ppem pixels per em, one a
// glyph for numGlyphs glyphs, or nullptr where the face has none (or its
// hdmx table does not hold what it claims).
const uint8_t* DeviceWidths(const uint8_t* data, size_t size, int ppem, int numGlyphs);

}  // namespace font_tables
}  // namespace layer
