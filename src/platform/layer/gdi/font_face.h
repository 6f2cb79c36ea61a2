// What the font cache asks of a font rasteriser: the faces installed for a
// family, a face's own metrics in font units, and a glyph's hinted advance
// and coverage at a size. The rules that turn a GDI font request into a
// face and a size stay in font_mapping.cpp (which face) and font_cache.cpp
// (which size, GDI's meaning of height and width); a rasteriser only finds
// and draws.
//
// The native build answers with fontconfig and FreeType
// (freetype/freetype_face.cpp); the browser build with the faces its site
// ships and stb_truetype (web/stb_face.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace layer {

// One installed face of a family.
struct FaceCandidate {
  std::string file;
  int index = 0;           // the face's index in its file
  int weight = 400;        // 100 to 900
  bool italic = false;
  int widthFromNormal = 0; // how far its width class is from normal (0: normal)
  bool cyrillic = false;   // whether it covers Russian
};

// The faces of one family, matched against any of a face's family names
// ignoring case; outline faces only. Empty when there are none.
std::vector<FaceCandidate> FacesOfFamily(const char* family);
// The family the system puts in place of a generic name ("Arial", "Times
// New Roman", "Courier New"), preferring one with Cyrillic when asked;
// empty when there is none.
std::string PreferredFamily(const char* generic, bool cyrillic);

// What finds the faces, for messages ("fontconfig").
const char* FaceFinder();
// The rasteriser with its version, for what text pixels depend on
// ("FreeType 2.12.1").
std::string RasteriserName();
// Why no face can be opened at all (the rasteriser does not start), or
// nullptr.
const char* RasteriserProblem();

// A face's metrics in font units, as its tables give them.
struct FaceMetrics {
  long unitsPerEm = 0;
  bool hasOs2 = false;  // the OS/2 fields below are only known with it
  long winAscent = 0, winDescent = 0, averageWidth = 0;
  long strikeoutSize = 0, strikeoutPosition = 0;
  long ascender = 0, descender = 0;  // the horizontal header's; descender below 0
  long underlinePosition = 0, underlineThickness = 0;
};

struct FontFace;  // the rasteriser's own

// Opens a face; nullptr when the file cannot be read as one. The
// realization that opened it closes it when the font cache drops it.
FontFace* OpenFace(const FaceCandidate& face);
void CloseFace(FontFace* face);
FaceMetrics MetricsOf(const FontFace& face);
// Sizes the face at a whole number of pixels per em.
void SetPixelsPerEm(FontFace& face, int ppem);

// How a glyph's outline is changed before it is drawn.
struct GlyphStyle {
  int stretchNumerator = 1;  // x scaled by numerator / denominator
  int stretchDenominator = 1;
  bool oblique = false;      // x += 0.2 y, Windows' simulated italic
  bool embolden = false;     // outlines thickened, a simulated bold
};

// A glyph at the face's size: its hinted advance (whole pixels, before any
// stretch) and its 8-bit coverage, rows top-down, valid until the next call.
struct GlyphBitmap {
  int advance = 0;
  int left = 0;  // the bitmap's left edge from the pen position
  int top = 0;   // its top row above the baseline
  int width = 0;
  int rows = 0;
  int pitch = 0;
  const uint8_t* coverage = nullptr;
};

// False when the face has no glyph to load for the character; a glyph with
// an advance but nothing to draw (a space) has width or rows 0.
bool RenderGlyph(FontFace& face, uint16_t unicode, const GlyphStyle& style, GlyphBitmap& out);

}  // namespace layer
