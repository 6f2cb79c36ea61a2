// Faces found through fontconfig and drawn with FreeType, for the native
// builds: what font_face.h asks of a rasteriser.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layer/gdi/font_face.h"

namespace layer {

// An open face together with the buffer holding its latest glyph. There is no destructor to
// release the FT_Face, so an instance made by OpenFace has to end in CloseFace rather than a plain
// delete.
struct FontFace {
  FT_Face face = nullptr;
  // RenderGlyph hands out a pointer into this buffer, so the pixels last only until the next glyph
  // is drawn with the same font or the font is closed.
  std::vector<uint8_t> coverage;  // the last glyph drawn, 0 to 255
};

namespace {

// Each library is started on first need and at most once: the tried flags make a failed start
// stick instead of being repeated on every call.
FT_Library g_freetype = nullptr;
bool g_freetypeTried = false;
bool g_fontconfigReady = false;
bool g_fontconfigTried = false;

bool FontconfigReady() {
  if (!g_fontconfigTried) {
    g_fontconfigTried = true;
    g_fontconfigReady = FcInit() == FcTrue;
  }
  return g_fontconfigReady;
}

// A match in language but not in territory still counts; a font that lists no languages does not.
// The set belongs to the pattern, so it is not destroyed here.
bool CoversRussian(FcPattern* font) {
  FcLangSet* langs = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
         FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ru")) != FcLangDifferentLang;
}

}  // namespace

// Gives the family fontconfig would substitute for a generic name, or an empty string if it cannot
// start or finds nothing. The match is the nearest font, so asking for Cyrillic is a preference
// and not a guarantee.
std::string PreferredFamily(const char* generic, bool cyrillic) {
  std::string family;
  if (!FontconfigReady()) return family;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  if (cyrillic) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ru"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  // Both substitutions have to come before FcFontMatch, which expects a pattern already completed
  // by the configuration and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match != nullptr) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
      // The name points into the match, so it is copied before the match is destroyed.
      family = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

std::vector<FaceCandidate> FacesOfFamily(const char* family) {
  std::vector<FaceCandidate> faces;
  if (!FontconfigReady()) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // The listed fonts carry only the properties named here; one read in the loop below must also be
  // added to this set.
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_LANG, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (set == nullptr) return faces;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    // These defaults survive when a property cannot be read, since the results of the getters are
    // ignored.
    int index = 0, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
    double fcWeight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    FcPatternGetDouble(font, FC_WEIGHT, 0, &fcWeight);
    FaceCandidate face;
    face.file = reinterpret_cast<const char*>(file);
    face.index = index;
    // Fontconfig has its own weight scale: its regular, 80, becomes 400 and its bold, 200, becomes
    // 700.
    face.weight = FcWeightToOpenType(static_cast<int>(fcWeight));
    if (face.weight <= 0) face.weight = 400;
    face.italic = slant != FC_SLANT_ROMAN;
    // Distance in either direction: widths 75 and 125 both give 25 from the normal 100.
    face.widthFromNormal = std::abs(width - FC_WIDTH_NORMAL);
    face.cyrillic = CoversRussian(font);
    faces.push_back(std::move(face));
  }
  FcFontSetDestroy(set);
  return faces;
}

bool FreetypeReady() {
  if (!g_freetypeTried) {
    g_freetypeTried = true;
    if (FT_Init_FreeType(&g_freetype) != 0) g_freetype = nullptr;
  }
  return g_freetype != nullptr;
}

const char* FaceFinder() { return "fontconfig"; }

std::string RasteriserName() {
  std::string name = "FreeType";
  if (FreetypeReady()) {
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(g_freetype, &major, &minor, &patch);
    name += " " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  }
  return name;
}

const char* RasteriserProblem() { return FreetypeReady() ? nullptr : "FreeType cannot start"; }

FontFace* OpenFace(const FaceCandidate& candidate) {
  if (!FreetypeReady()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(g_freetype, candidate.file.c_str(), candidate.index, &face) != 0) return nullptr;
  auto* font = new FontFace;
  font->face = face;
  return font;
}

void CloseFace(FontFace* font) {
  if (font == nullptr) return;
  FT_Done_Face(font->face);
  delete font;
}

// The values are in unscaled font units, so they do not depend on SetPixelsPerEm.
FaceMetrics MetricsOf(const FontFace& font) {
  FT_Face face = font.face;
  FaceMetrics m;
  m.unitsPerEm = face->units_per_EM;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  if (os2 != nullptr && os2->version != 0xFFFF) {
    m.hasOs2 = true;
    m.winAscent = os2->usWinAscent;
    m.winDescent = os2->usWinDescent;
    m.averageWidth = os2->xAvgCharWidth;
    m.strikeoutSize = os2->yStrikeoutSize;
    m.strikeoutPosition = os2->yStrikeoutPosition;
  }
  m.ascender = face->ascender;
  m.descender = face->descender;
  m.underlinePosition = face->underline_position;
  m.underlineThickness = face->underline_thickness;
  return m;
}

void SetPixelsPerEm(FontFace& font, int ppem) {
  // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel: ppem 16 passes 1024.
  FT_Set_Char_Size(font.face, ppem * 64, ppem * 64, 72, 72);
}

// Loads the glyph twice, first for its advance and then for its shape. False means the first load
// failed; later failures and blank glyphs return true with the advance and no bitmap.
bool RenderGlyph(FontFace& font, uint16_t unicode, const GlyphStyle& style, GlyphBitmap& out) {
  FT_Face face = font.face;
  out = GlyphBitmap{};
  // An unmapped character gives index 0, the font's missing-glyph shape, which is drawn like any
  // other.
  FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  // Rounds 64ths to the nearest pixel: 610 gives 10, 600 gives 9. It is read now because the
  // second load overwrites the slot, and so excludes emboldening and stretch.
  out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  // The shape: the outline grid-fitted in both directions, as for a
  // one-bit rendering (so stems stand on whole pixels, near where the
  // Windows build draws them), then rendered with anti-aliased edges.
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return true;
  slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (style.embolden) {
      // A 24th of the em, but at least one pixel: 48 pixels per em gives 128 (two pixels), while
      // 16 gives 42, raised to 64.
      FT_Pos strength = std::max<FT_Pos>(64, FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24);
      FT_Outline_Embolden(&slot->outline, strength);
    }
    // x' = stretch * x + shear * y: the requested width, and the slant.
    FT_Fixed stretch = FT_DivFix(style.stretchNumerator, style.stretchDenominator);
    // 0x3333 is about 0.2 in 16.16 fixed point: a point 10 pixels above the baseline moves 2 to
    // the right.
    FT_Fixed shear = style.oblique ? 0x3333 : 0;
    if (stretch != 0x10000 || shear != 0) {
      FT_Matrix matrix;
      matrix.xx = stretch;
      matrix.xy = shear;
      matrix.yx = 0;
      matrix.yy = 0x10000;
      FT_Outline_Transform(&slot->outline, &matrix);
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return true;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return true;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(bitmap.width);
  out.rows = static_cast<int>(bitmap.rows);
  out.pitch = out.width;
  font.coverage.resize(static_cast<size_t>(out.width) * out.rows);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    // The pitch is signed and may include padding, so rows are copied singly, and the cast keeps
    // the product signed.
    const unsigned char* in = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* row = font.coverage.data() + static_cast<size_t>(y) * bitmap.width;
    if (bitmap.num_grays == 256) {
      std::memcpy(row, in, bitmap.width);
    } else {
      // Scales the top level to 255: with 17 greys, 16 becomes 255 and 8 becomes 127. The fallback
      // of 1 avoids dividing by zero.
      unsigned grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 1;
      for (unsigned x = 0; x < bitmap.width; ++x) row[x] = static_cast<uint8_t>(in[x] * 255u / grays);
    }
  }
  out.coverage = font.coverage.data();
  return true;
}

}  // namespace layer
