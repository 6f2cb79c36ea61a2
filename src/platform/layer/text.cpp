// Fonts and text: CreateFontA, TextOutA, DrawTextA, SetTextJustification.
//
// A font object only records its creation arguments. The first time it is
// drawn with, RealizeFont resolves those arguments to a face on disk
// (among the installed faces, choosing the way the Windows font mapper
// does) and a pixel size with GDI's meaning of height and width. Realizations are kept
// forever, keyed by the creation arguments, so a font made and released on
// every frame finds its realization again without touching the heap. Each
// realization holds the coverage bitmaps of the 256 code-page-1251
// characters, rendered by the rasteriser (font_face.h) on first use and kept.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "font_face.h"
#include "internal.h"

namespace layer {

// ------------------------------------------------------------ code page 1251
namespace {

// Unicode for each byte of code page 1251. The bytes below 0x80 are ASCII;
// 0xC0 to 0xFF are А to я in order; 0x98 is unassigned and maps to U+0098
// as Windows converts it.
const uint16_t kCp1251[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,  // 0x00
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,  // 0x10
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

}  // namespace

uint16_t Cp1251ToUnicode(unsigned char byte) { return kCp1251[byte]; }

void Cp1251ToUtf8(const char* text, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return;
  size_t n = 0;
  if (text != nullptr) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      unsigned u = kCp1251[*p];
      char bytes[3];
      size_t len;
      if (u < 0x80) {
        bytes[0] = static_cast<char>(u);
        len = 1;
      } else if (u < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (u >> 6));
        bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
        len = 2;
      } else {
        bytes[0] = static_cast<char>(0xE0 | (u >> 12));
        bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
        len = 3;
      }
      if (n + len >= outSize) break;  // never split a character
      std::memcpy(out + n, bytes, len);
      n += len;
    }
  }
  out[n] = '\0';
}

// ------------------------------------------------------------ realizations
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
  int strikeTop = 0;
  int strikeThickness = 1;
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
};

namespace {

// Every realization ever made, never freed: font objects point at them.
std::vector<std::unique_ptr<FontRealization>>& Cache() {
  static std::vector<std::unique_ptr<FontRealization>> cache;
  return cache;
}

bool SameRequest(const FontRequest& a, const FontRequest& b) {
  return a.height == b.height && a.width == b.width && a.weight == b.weight &&
         a.italic == b.italic && a.underline == b.underline && a.strikeOut == b.strikeOut &&
         a.charSet == b.charSet && a.pitchAndFamily == b.pitchAndFamily &&
         std::strncmp(a.face, b.face, sizeof a.face) == 0;
}

bool EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The face the Windows mapper falls back to when the requested face is not
// installed: Arial for swiss, script, decorative and don't-care requests,
// Times New Roman for roman and Courier New for modern or fixed-pitch ones.
// The system maps these names to their metric-compatible faces (Liberation
// Sans, Serif and Mono) where installed, else to its own default of the kind.
const char* GenericFamily(int pitchAndFamily) {
  if ((pitchAndFamily & 0x3) == 1) return "Courier New";  // FIXED_PITCH
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "Times New Roman";
    case FF_MODERN: return "Courier New";
    default: return "Arial";  // swiss, script, decorative, don't care
  }
}

// Choose among a family's faces as the Windows mapper weighs the request:
// the normal width first, then the nearest weight (so FW_THIN gets the
// lightest face there is), then the slant; Cyrillic coverage is required
// when asked for and some face has it.
bool ChooseFromSet(const std::vector<FaceCandidate>& set, int wantWeight, bool wantItalic,
                   bool cyrillic, FaceCandidate& out) {
  bool anyCyrillic = false;
  if (cyrillic) {
    for (const FaceCandidate& face : set) anyCyrillic = anyCyrillic || face.cyrillic;
  }
  long best = -1;
  for (const FaceCandidate& face : set) {
    if (anyCyrillic && !face.cyrillic) continue;
    long score = static_cast<long>(face.widthFromNormal) * 100000L +
                 static_cast<long>(std::abs(face.weight - wantWeight)) * 10L +
                 (face.italic != wantItalic ? 1 : 0);
    // Ties go to the file name, so the choice does not depend on list order.
    if (best < 0 || score < best || (score == best && face.file < out.file)) {
      best = score;
      out = face;
    }
  }
  return best >= 0;
}

bool ChooseFace(const FontRequest& request, FaceCandidate& out) {
  bool system = EqualsIgnoringCase(request.face, "System");
  int wantWeight = request.weight <= 0 ? FW_NORMAL : std::min(request.weight, 1000);
  if (system) wantWeight = std::max(wantWeight, FW_BOLD);  // the System font is bold
  // Every text the layer draws is code page 1251, so faces with Cyrillic
  // are preferred whatever the character set (RUSSIAN_CHARSET asks no more).
  const bool cyrillic = true;

  // A face installed under the requested name wins; otherwise the family
  // and the other attributes decide.
  std::vector<FaceCandidate> set;
  if (request.face[0] != '\0' && !system) set = FacesOfFamily(request.face);
  if (set.empty()) {
    std::string family = PreferredFamily(GenericFamily(request.pitchAndFamily), cyrillic);
    if (!family.empty()) set = FacesOfFamily(family.c_str());
  }
  return ChooseFromSet(set, wantWeight, request.italic, cyrillic, out);
}

// Pixel metrics with GDI's meaning of the requested sizes, as the Windows
// build shows them (measured with GetTextMetrics and GetCharWidth32 under
// Wine on the same faces):
//  - the face is sized at a whole number of pixels per em: for a positive
//    height the cell (ascent + descent from the face's Windows metrics)
//    rounded to the nearest em, for a negative one the em itself;
//  - ascent and descent are each rounded at that size, and the cell height
//    is their sum (so a requested 8 gives 7 rows and 24 gives 23);
//  - advances are the hinted advances at that size; a requested average
//    width other than the face's own average (xAvgCharWidth rounded at the
//    em) stretches each advance by width / natural average, rounded up,
//    and the outlines by the same factor.
void ApplySize(FontRealization& font) {
  const FontRequest& r = font.request;
  bool system = EqualsIgnoringCase(r.face, "System");
  const FaceMetrics face = MetricsOf(*font.face);
  const long unitsPerEm = face.unitsPerEm > 0 ? face.unitsPerEm : 2048;
  long ascentUnits = 0, descentUnits = 0, averageUnits = 0;
  if (face.hasOs2) {
    ascentUnits = face.winAscent;
    descentUnits = face.winDescent;
    averageUnits = face.averageWidth;
  }
  if (ascentUnits + descentUnits <= 0) {
    ascentUnits = face.ascender;
    descentUnits = -face.descender;
  }
  if (ascentUnits + descentUnits <= 0) {
    ascentUnits = unitsPerEm * 4 / 5;
    descentUnits = unitsPerEm - ascentUnits;
  }
  if (averageUnits <= 0) averageUnits = unitsPerEm / 2;
  const long cellUnits = ascentUnits + descentUnits;

  // The default size (height 0) is a 16-pixel cell.
  long ppem;
  if (r.height < 0) {
    ppem = -static_cast<long>(r.height);
  } else {
    long cell = r.height > 0 ? r.height : 16;
    ppem = (cell * unitsPerEm + cellUnits / 2) / cellUnits;
  }
  ppem = std::max(1L, std::min(ppem, 2000L));
  SetPixelsPerEm(*font.face, static_cast<int>(ppem));
  // Font units to whole pixels at the em, rounded to the nearest (halves
  // upward), exactly: 1210 units at 11 pixels per 2048-unit em are 6.499
  // pixels, so 6 (a 26.6 fixed-point scale would make it 6.5 and 7).
  auto rows = [&](long units) {
    long twice = 2 * units * ppem + unitsPerEm;
    long whole = 2 * unitsPerEm;
    return static_cast<int>(twice >= 0 ? twice / whole : -((-twice + whole - 1) / whole));
  };

  font.ascent = rows(ascentUnits);
  font.cellHeight = std::max(1, font.ascent + rows(descentUnits));
  font.ascent = std::max(0, std::min(font.ascent, font.cellHeight));

  const int natural = std::max(1, rows(averageUnits));
  // The System font of Windows is 7 pixels wide on average.
  int width = r.width > 0 ? r.width : (system ? 7 : 0);
  if (width > 0 && width != natural) {
    font.stretchNumerator = width;
    font.stretchDenominator = natural;
  }
  font.averageWidth = width > 0 ? width : natural;

  // Underline: its centre and thickness from the face, each rounded at
  // the size, the thickness centred on the position (what the Windows
  // build reports as otmsUnderscorePosition and otmsUnderscoreSize).
  int baseline = font.ascent;
  long ulThickness = face.underlineThickness > 0 ? face.underlineThickness : unitsPerEm / 14;
  long ulCentre = face.underlinePosition + ulThickness / 2;
  font.underlineThickness = std::max(1, rows(ulThickness));
  font.underlineTop = baseline - rows(ulCentre) - font.underlineThickness / 2;
  if (face.hasOs2 && face.strikeoutSize > 0) {
    font.strikeThickness = std::max(1, rows(face.strikeoutSize));
    font.strikeTop = baseline - rows(face.strikeoutPosition);
  } else {
    font.strikeThickness = font.underlineThickness;
    font.strikeTop = baseline - rows(ascentUnits) / 3;
  }
  auto keepInside = [&](int& top, int& thickness) {
    thickness = std::min(thickness, font.cellHeight);
    top = std::max(0, std::min(top, font.cellHeight - thickness));
  };
  keepInside(font.underlineTop, font.underlineThickness);
  keepInside(font.strikeTop, font.strikeThickness);
}

// With no face every text is blank, so this is said, once.
void SayNoFace(const FontRequest& request, const FaceCandidate& choice) {
  static bool said = false;
  if (said) return;
  said = true;
  if (const char* problem = RasteriserProblem()) {
    Complain("no text: %s", problem);
  } else if (!choice.file.empty()) {
    Complain("no text: cannot load the font file %s", choice.file.c_str());
  } else {
    Complain("no text: %s finds no font for \"%s\" nor its stand-in \"%s\" "
             "(fonts-liberation provides it)",
             FaceFinder(), request.face, GenericFamily(request.pitchAndFamily));
  }
}

FontRealization* MakeRealization(const FontRequest& request) {
  auto font = std::make_unique<FontRealization>();
  font->request = request;
  font->coverage.reserve(4096);
  font->spans.reserve(1024);
  FaceCandidate choice;
  if (ChooseFace(request, choice) && (font->face = OpenFace(choice)) != nullptr) {
    font->file = choice.file;
    int wantWeight = request.weight <= 0 ? FW_NORMAL : request.weight;
    if (EqualsIgnoringCase(request.face, "System")) wantWeight = std::max(wantWeight, FW_BOLD);
    font->obliqueSynthesis = request.italic && !choice.italic;
    font->boldSynthesis = wantWeight >= 600 && choice.weight < 600;
    ApplySize(*font);
  } else {
    // No face at all: boxes of the right size and no glyphs.
    SayNoFace(request, choice);
    font->face = nullptr;
    font->cellHeight = request.height > 0 ? request.height : (request.height < 0 ? -request.height : 16);
    font->ascent = font->cellHeight * 4 / 5;
    font->averageWidth = request.width > 0 ? request.width : std::max(1, font->cellHeight / 2);
    font->underlineThickness = 1;
    font->underlineTop = std::min(font->ascent + 1, font->cellHeight - 1);
    font->strikeTop = font->ascent / 2;
  }
  Cache().push_back(std::move(font));
  return Cache().back().get();
}

// Render one character on first use; later calls only look it up.
const Glyph& GlyphOf(FontRealization& font, unsigned char code) {
  Glyph& glyph = font.glyphs[code];
  if (glyph.ready) return glyph;
  glyph.ready = true;
  if (font.face == nullptr) {
    glyph.advance = static_cast<int16_t>(font.averageWidth);
    return glyph;
  }
  GlyphStyle style;
  style.stretchNumerator = font.stretchNumerator;
  style.stretchDenominator = font.stretchDenominator;
  style.oblique = font.obliqueSynthesis;
  style.embolden = font.boldSynthesis;
  GlyphBitmap bitmap;
  if (!RenderGlyph(*font.face, kCp1251[code], style, bitmap)) {
    glyph.advance = static_cast<int16_t>(font.averageWidth);
    return glyph;
  }
  // The hinted advance in whole pixels, stretched and rounded up; a
  // simulated bold is a pixel wider.
  int advance = bitmap.advance;
  if (font.stretchNumerator != font.stretchDenominator && advance > 0) {
    advance = (advance * font.stretchNumerator + font.stretchDenominator - 1) / font.stretchDenominator;
  }
  if (font.boldSynthesis) advance += 1;
  glyph.advance = static_cast<int16_t>(advance);
  if (bitmap.width <= 0 || bitmap.rows <= 0) return glyph;
  glyph.left = static_cast<int16_t>(bitmap.left);
  glyph.top = static_cast<int16_t>(bitmap.top);
  glyph.width = static_cast<int16_t>(bitmap.width);
  glyph.rows = static_cast<int16_t>(bitmap.rows);
  glyph.offset = static_cast<uint32_t>(font.coverage.size());
  font.coverage.resize(font.coverage.size() + static_cast<size_t>(bitmap.width) * bitmap.rows);
  uint8_t* out = font.coverage.data() + glyph.offset;
  for (int y = 0; y < bitmap.rows; ++y)
    std::memcpy(out + static_cast<size_t>(y) * bitmap.width,
                bitmap.coverage + static_cast<size_t>(y) * bitmap.pitch, bitmap.width);
  glyph.spans = static_cast<uint32_t>(font.spans.size());
  for (int y = 0; y < bitmap.rows; ++y) {
    const uint8_t* row = font.coverage.data() + glyph.offset + static_cast<size_t>(y) * bitmap.width;
    size_t countAt = font.spans.size();
    font.spans.push_back(0);
    for (int x = 0; x < bitmap.width;) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      int end = x;
      while (end < bitmap.width && row[end] != 0) ++end;
      font.spans.push_back(static_cast<uint16_t>(x));
      font.spans.push_back(static_cast<uint16_t>(end));
      ++font.spans[countAt];
      x = end;
    }
  }
  return glyph;
}

}  // namespace

FontRealization* RealizeFont(GdiObject& font) {
  if (font.realization != nullptr) return font.realization;
  for (auto& cached : Cache()) {
    if (SameRequest(cached->request, font.font)) {
      font.realization = cached.get();
      return font.realization;
    }
  }
  font.realization = MakeRealization(font.font);
  return font.realization;
}

// What the text tests read: how many realizations and rendered coverage
// bytes the cache holds.
struct FontCacheStats {
  size_t realizations;
  size_t coverageBytes;
};
FontCacheStats FontCacheStatistics() {
  FontCacheStats stats{Cache().size(), 0};
  for (auto& font : Cache()) stats.coverageBytes += font->coverage.size();
  return stats;
}

// What the text tests read: the file of the face a font is realized with,
// so that tables of sizes measured with one face are checked only on it.
const char* FontFileOf(HFONT handle) {
  GdiObject* object = ObjectFromHandle(handle);
  if (object == nullptr || object->kind != ObjectKind::Font) return "";
  FontRealization* font = RealizeFont(*object);
  return font != nullptr ? font->file.c_str() : "";
}

// What the golden frame tests read: what text pixels depend on besides our
// code, the rasteriser and its version and the face files of every
// realization made.
std::string FontEnvironment() {
  std::string out = RasteriserName();
  std::vector<std::string> files;
  for (auto& font : Cache()) {
    const std::string& file = font->file;
    files.push_back(file.substr(file.find_last_of('/') + 1));
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  for (const std::string& file : files) out += " " + file;
  return out;
}

// ------------------------------------------------------------------ drawing
namespace {

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
};

Box Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

FontRealization* CurrentFont(DeviceContext& dc) {
  GdiObject* object = dc.state.font != nullptr ? dc.state.font : StockSystemFont();
  if (object == nullptr || object->kind != ObjectKind::Font) return nullptr;
  return RealizeFont(*object);
}

// SetTextJustification's extra pixels, spread over the break characters of
// a run: each gets extra / count, the first extra % count one more.
struct Justification {
  int perBreak = 0;
  int remainder = 0;  // how many breaks get one more (or one less)
  int step = 0;
  Justification() = default;
  explicit Justification(const DcState& state) {
    if (state.breakCount > 0 && state.breakExtra != 0) {
      perBreak = state.breakExtra / state.breakCount;
      int rest = state.breakExtra % state.breakCount;
      remainder = rest < 0 ? -rest : rest;
      step = rest < 0 ? -1 : 1;
    }
  }
  int Extra(int breakIndex) const { return perBreak + (breakIndex < remainder ? step : 0); }
};

const unsigned char kBreakChar = ' ';

// Half of n, rounded toward minus infinity.
int HalfDown(int n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

// DrawTextA measuring only: the rectangle grows to the text, nothing is drawn.
const UINT kCalculateRect = 0x400;

int RunWidth(FontRealization& font, const unsigned char* text, int count,
             const Justification& justify) {
  int width = 0, breaks = 0;
  for (int i = 0; i < count; ++i) {
    width += GlyphOf(font, text[i]).advance;
    if (text[i] == kBreakChar) width += justify.Extra(breaks++);
  }
  return width;
}

// Fills a box inside the image.
void FillSolid(Image565& image, const Box& box, uint16_t colour) {
  for (int y = box.top; y < box.bottom; ++y)
    FillPixels(image.Row(y) + box.left, box.right - box.left, colour);
}

// The colours of one run: solid text, the 256 blends over the background
// box, and the text colour's channels for blending over anything else.
struct Ink {
  COLORREF text, background;
  uint16_t solid;
  uint32_t backgroundKey;  // a pixel equal to this takes table[a]; > 0xFFFF: none
  int r, g, b;
  uint16_t table[256];

  Ink() = default;
  Ink(COLORREF textColour, COLORREF backgroundColour, bool opaque)
      : text(textColour), background(backgroundColour) {
    solid = ToRgb565(text);
    r = GetRValue(text);
    g = GetGValue(text);
    b = GetBValue(text);
    backgroundKey = opaque ? ToRgb565(background) : 0x10000u;
    if (opaque) {
      int br = GetRValue(background), bg = GetGValue(background), bb = GetBValue(background);
      for (int a = 0; a < 256; ++a) table[a] = Mix(br, bg, bb, a);
    }
  }
  uint16_t Mix(int dr, int dg, int db, int a) const {
    int ia = 255 - a;
    int mr = (r * a + dr * ia + 127) / 255;
    int mg = (g * a + dg * ia + 127) / 255;
    int mb = (b * a + db * ia + 127) / 255;
    return static_cast<uint16_t>(((mr >> 3) << 11) | ((mg >> 2) << 5) | (mb >> 3));
  }
  uint16_t Over(uint16_t pixel, int a) const {
    if (a == 255) return solid;
    unsigned pr = (pixel >> 11) & 0x1F, pg = (pixel >> 5) & 0x3F, pb = pixel & 0x1F;
    return Mix(static_cast<int>((pr << 3) | (pr >> 2)), static_cast<int>((pg << 2) | (pg >> 4)),
               static_cast<int>((pb << 3) | (pb >> 2)), a);
  }
};

// Of a few kept things, the one that matches, or else a fresh place for one
// (while there are fewer than kKept, a new one; then the oldest in turn).
constexpr size_t kKept = 4;
template <typename T, typename Matches>
T& SlotFor(std::vector<T>& slots, size_t& next, Matches matches, bool& fresh) {
  for (T& slot : slots)
    if (matches(slot)) {
      fresh = false;
      return slot;
    }
  fresh = true;
  if (slots.size() < kKept) {
    slots.reserve(kKept);  // no slot moves once made
    return slots.emplace_back();
  }
  return slots[next++ % kKept];
}

// The inks of the last few runs drawn: a frame draws its texts in the same
// few colours every time, and an ink's table costs 256 blends to make.
const Ink& InkFor(COLORREF text, COLORREF background, bool opaque) {
  struct Slot {
    COLORREF text, background;
    bool opaque;
    Ink ink;
  };
  static std::vector<Slot> slots;
  static size_t next = 0;
  bool fresh = false;
  Slot& slot = SlotFor(
      slots, next,
      [&](const Slot& s) {
        return s.text == text && s.opaque == opaque && (!opaque || s.background == background);
      },
      fresh);
  if (fresh) slot = {text, background, opaque, Ink(text, background, opaque)};
  return slot.ink;
}

// The rows of a glyph (at most kInkedWidth wide) drawn in an opaque ink.
[[maybe_unused]] const FontRealization::InkedGlyphs& InkedRows(FontRealization& font, unsigned char code,
                                              const Glyph& glyph, const Ink& ink) {
  using Inked = FontRealization::InkedGlyphs;
  bool fresh = false;
  Inked* slot = &SlotFor(
      font.inked, font.nextInked,
      [&](const Inked& k) { return k.text == ink.text && k.background == ink.background; }, fresh);
  if (fresh) {
    slot->text = ink.text;
    slot->background = ink.background;
    std::fill(std::begin(slot->firstRow), std::end(slot->firstRow), FontRealization::kNotInked);
    slot->pixels.clear();
    slot->covered.clear();
  }
  if (slot->firstRow[code] == FontRealization::kNotInked) {
    constexpr int kW = FontRealization::kInkedWidth;
    slot->firstRow[code] = static_cast<uint32_t>(slot->pixels.size() / kW);
    const uint8_t* coverage = font.coverage.data() + glyph.offset;
    for (int r = 0; r < glyph.rows; ++r)
      for (int i = 0; i < kW; ++i) {
        const uint8_t a = i < glyph.width ? coverage[r * glyph.width + i] : 0;
        slot->pixels.push_back(ink.table[a]);
        slot->covered.push_back(a != 0 ? 0xFFFF : 0);
      }
  }
  return *slot;
}

#if defined(__GNUC__) && defined(__x86_64__)
// One glyph row of up to 16 pixels: where every pixel the glyph covers lies
// on the background, the inked pixels go in with one blend. False, with
// nothing drawn, when some covered pixel is not the background.
__attribute__((target("avx2"))) bool InkRow16(uint16_t* dst, const uint16_t* pixels,
                                              const uint16_t* covered, uint16_t background) {
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(covered));
  const __m256i onBackground = _mm256_cmpeq_epi16(d, _mm256_set1_epi16(static_cast<short>(background)));
  if (!_mm256_testc_si256(onBackground, c)) return false;
  const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_blendv_epi8(d, p, c));
  return true;
}
#endif

// A glyph whose bitmap's top-left corner is at (gx, top), inside clip: the
// glyph rows, each blended over the pixels.
void BlitGlyph(Image565& image, FontRealization& font, unsigned char code, const Glyph& glyph,
               int gx, int top, const Box& clip, const Ink& ink) {
  const int firstColumn = std::max(gx, clip.left) - gx;
  const int endColumn = std::min(gx + glyph.width, clip.right) - gx;
  const int firstRow = std::max(top, clip.top) - top;
  const int endRow = std::min(top + glyph.rows, clip.bottom) - top;
  if (firstColumn >= endColumn || firstRow >= endRow) return;
#if defined(__GNUC__) && defined(__x86_64__)
  // A glyph shown whole across, narrow enough, in an opaque ink, with room
  // in the row for a step of 16 pixels (the pixels beyond the glyph are
  // loaded and stored back as they were): each row in one step.
  constexpr int kW = FontRealization::kInkedWidth;
  const FontRealization::InkedGlyphs* inked = nullptr;
  if (ink.backgroundKey <= 0xFFFF && glyph.width <= kW && firstColumn == 0 &&
      endColumn == glyph.width && gx + kW <= image.width && HasAvx2())
    inked = &InkedRows(font, code, glyph, ink);
#else
  (void)code;  // only the 16-pixel step needs it
#endif
  const uint16_t* span = font.spans.data() + glyph.spans;  // row 0's runs
  for (int r = 0; r < endRow; ++r, span += 1 + 2 * span[0]) {
    if (r < firstRow) continue;
    uint16_t* dst = image.Row(top + r) + gx;
#if defined(__GNUC__) && defined(__x86_64__)
    if (inked != nullptr) {
      const size_t at = (static_cast<size_t>(inked->firstRow[code]) + r) * kW;
      if (InkRow16(dst, inked->pixels.data() + at, inked->covered.data() + at,
                   static_cast<uint16_t>(ink.backgroundKey)))
        continue;
    }
#endif
    const uint8_t* src = font.coverage.data() + glyph.offset + r * glyph.width;
    for (int k = 0; k < span[0]; ++k) {
      const int from = std::max<int>(span[1 + 2 * k], firstColumn);
      const int to = std::min<int>(span[2 + 2 * k], endColumn);
      for (int i = from; i < to; ++i) {
        const uint16_t pixel = dst[i];
        // Almost every pixel lies on the background box: one table look-up.
        dst[i] = pixel == ink.backgroundKey ? ink.table[src[i]] : ink.Over(pixel, src[i]);
      }
    }
  }
}

// One run of text with its top-left cell corner at (x, y), GDI's default
// alignment; returns its width.
int DrawRun(DeviceContext& dc, FontRealization& font, int x, int y, const unsigned char* text,
            int count, const Box& clipArea) {
  Image565& image = *dc.target;
  Justification justify(dc.state);
  int width = RunWidth(font, text, count, justify);
  Box clip = Intersect(clipArea, {0, 0, image.width, image.height});
  if (clip.left >= clip.right || clip.top >= clip.bottom) return width;
  bool opaque = dc.state.backgroundMode == OPAQUE;
  Box cell{x, y, x + width, y + font.cellHeight};
  if (opaque) {
    Box fill = Intersect(cell, clip);
    if (fill.left < fill.right && fill.top < fill.bottom)
      FillSolid(image, fill, ToRgb565(dc.state.backgroundColour));
  }
  // Glyphs stay within the cell's rows, as Windows clips at the face's
  // ascent and descent; italic overhang may pass the box on the right.
  Box glyphClip = Intersect(clip, {clip.left, y, clip.right, y + font.cellHeight});
  const Ink& ink = InkFor(dc.state.textColour, dc.state.backgroundColour, opaque);
  const int baseline = y + font.ascent;
  int pen = x, breaks = 0;
  for (int i = 0; i < count; ++i) {
    const Glyph& glyph = GlyphOf(font, text[i]);
    if (glyph.width > 0)
      BlitGlyph(image, font, text[i], glyph, pen + glyph.left, baseline - glyph.top, glyphClip, ink);
    pen += glyph.advance;
    if (text[i] == kBreakChar) pen += justify.Extra(breaks++);
  }
  auto line = [&](int top, int thickness) {
    Box bar = Intersect({x, y + top, x + width, y + top + thickness}, clip);
    if (bar.left < bar.right && bar.top < bar.bottom) FillSolid(image, bar, ink.solid);
  };
  if (font.request.underline) line(font.underlineTop, font.underlineThickness);
  if (font.request.strikeOut) line(font.strikeTop, font.strikeThickness);
  return width;
}

}  // namespace

}  // namespace layer

using layer::DeviceContext;
using layer::FontRealization;

HFONT WINAPI CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/,
                         int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                         DWORD charSet, DWORD /*outPrecision*/, DWORD /*clipPrecision*/,
                         DWORD /*quality*/, DWORD pitchAndFamily, LPCSTR faceName) {
  layer::GdiObject* object = layer::NewObject(layer::ObjectKind::Font);
  if (object == nullptr) return nullptr;
  layer::FontRequest& r = object->font;
  r = layer::FontRequest();
  r.height = height;
  r.width = width < 0 ? -width : width;
  r.weight = weight;
  r.italic = (italic & 0xFF) != 0;
  r.underline = (underline & 0xFF) != 0;
  r.strikeOut = (strikeOut & 0xFF) != 0;
  r.charSet = static_cast<int>(charSet & 0xFF);
  r.pitchAndFamily = static_cast<int>(pitchAndFamily & 0xFF);
  if (faceName != nullptr) {
    std::strncpy(r.face, faceName, sizeof r.face - 1);
    r.face[sizeof r.face - 1] = '\0';
  }
  object->realization = nullptr;
  return reinterpret_cast<HFONT>(object);
}

BOOL WINAPI SetTextJustification(HDC hdc, int extra, int count) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  dc->state.breakExtra = count > 0 ? extra : 0;
  dc->state.breakCount = count > 0 ? count : 0;
  return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr || count < 0 || (text == nullptr && count > 0))
    return FALSE;
  FontRealization* font = layer::CurrentFont(*dc);
  if (font == nullptr) return FALSE;
  if (count == 0) return TRUE;
  const layer::Image565& image = *dc->target;
  layer::DrawRun(*dc, *font, x, y, reinterpret_cast<const unsigned char*>(text), count,
                 {0, 0, image.width, image.height});
  return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DeviceContext* dc = layer::ContextFromHandle(hdc);
  if (dc == nullptr || dc->target == nullptr || text == nullptr || rect == nullptr) return 0;
  FontRealization* font = layer::CurrentFont(*dc);
  if (font == nullptr) return 0;
  if (count < 0) count = static_cast<int>(std::strlen(text));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  const layer::Image565& image = *dc->target;
  layer::Box clip = (format & DT_NOCLIP)
                        ? layer::Box{0, 0, image.width, image.height}
                        : layer::Box{rect->left, rect->top, rect->right, rect->bottom};
  const int cell = font->cellHeight;
  const int rectWidth = rect->right - rect->left;
  const bool calculate = (format & layer::kCalculateRect) != 0;
  layer::Justification justify(dc->state);

  // Centring rounds toward the left, also when the text is wider than the
  // rectangle (as the Windows build does under Wine).
  auto lineLeft = [&](int width) {
    if (format & DT_CENTER) return static_cast<int>(rect->left) + layer::HalfDown(rectWidth - width);
    if (format & DT_RIGHT) return rect->right - width;
    return static_cast<int>(rect->left);
  };

  if (format & DT_SINGLELINE) {
    int width = layer::RunWidth(*font, bytes, count, justify);
    int y = rect->top;
    // Half the rectangle less half the cell, each halved on its own (an
    // odd cell in an even rectangle stands one row lower than half the
    // difference), as the Windows build places it.
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top) / 2 - cell / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - cell;
    if (calculate) {
      rect->right = rect->left + width;
      rect->bottom = rect->top + cell;
      return cell;
    }
    layer::DrawRun(*dc, *font, lineLeft(width), y, bytes, count, clip);
    return (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top + cell : cell;
  }

  // Lines end at a line feed, a carriage return or the pair CR LF; a break
  // at the very end starts no new line, and an empty text is one empty line.
  // The result is the height of the lines, stacked from the top.
  int y = rect->top;
  int widest = 0;
  int start = 0;
  while (start <= count) {
    int end = start;
    while (end < count && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    int length = end - start;
    if (calculate) {
      widest = std::max(widest, layer::RunWidth(*font, bytes + start, length, justify));
    } else if (length > 0 && y < clip.bottom && y + cell > clip.top) {
      int width = layer::RunWidth(*font, bytes + start, length, justify);
      layer::DrawRun(*dc, *font, lineLeft(width), y, bytes + start, length, clip);
    }
    y += cell;
    if (end >= count) break;
    start = end + ((bytes[end] == '\r' && end + 1 < count && bytes[end + 1] == '\n') ? 2 : 1);
    if (start >= count) break;  // a final line break starts no new line
  }
  if (calculate) {
    rect->right = rect->left + widest;
    rect->bottom = y;
  }
  return y - rect->top;
}
