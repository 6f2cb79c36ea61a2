// The font and glyph cache. A font object only records its creation
// arguments. The first time it is drawn with, RealizeFont resolves them to
// a face (font_mapping.h) and a pixel size with GDI's meaning of height and
// width. Realizations are kept, keyed by the creation arguments, so a font
// made and released on every frame finds its realization again without
// touching the heap. Each realization holds the coverage bitmaps of the
// 256 code-page-1251 characters, rendered by the rasteriser (font_face.h)
// on first use and kept. The whole cache is bounded (kFontCacheBytes): a
// dialog's font of any size, once out of use, gives its memory back to the
// next font that needs it, least recently used first.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/codepage.h"
#include "layer/core/test_hooks.h"
#include "layer/gdi/font_cache.h"
#include "layer/gdi/font_mapping.h"

namespace layer {

namespace {

// The realizations kept; font objects point at them until they are dropped.
std::vector<std::unique_ptr<FontRealization>>& Cache() {
  static std::vector<std::unique_ptr<FontRealization>> cache;
  return cache;
}
uint64_t useClock = 0;  // counts the uses, for lastUse
size_t made = 0;

size_t BytesOf(const FontRealization& font) {
  size_t bytes = sizeof font + font.coverage.capacity() + font.spans.capacity() * sizeof(uint16_t) +
                 font.inked.capacity() * sizeof(FontRealization::InkedGlyphs);
  for (const FontRealization::InkedGlyphs& inked : font.inked)
    bytes += (inked.pixels.capacity() + inked.covered.capacity()) * sizeof(uint16_t);
  return bytes;
}

// Drops the realizations used longest ago until the cache is within its
// bound, keeping `inUse`; the font objects that pointed at one realize
// their font afresh at their next use.
void KeepWithinBound(const FontRealization* inUse) {
  std::vector<std::unique_ptr<FontRealization>>& cache = Cache();
  size_t total = 0;
  for (const auto& font : cache) total += BytesOf(*font);
  while (total > kFontCacheBytes && cache.size() > 1) {
    auto oldest = cache.end();
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (it->get() != inUse && (oldest == cache.end() || (*it)->lastUse < (*oldest)->lastUse)) oldest = it;
    if (oldest == cache.end()) break;
    total -= BytesOf(**oldest);
    ForgetRealization(oldest->get());
    cache.erase(oldest);
  }
}

bool SameRequest(const FontRequest& a, const FontRequest& b) {
  return a.height == b.height && a.width == b.width && a.weight == b.weight &&
         a.italic == b.italic && a.underline == b.underline &&
         a.charSet == b.charSet && a.pitchAndFamily == b.pitchAndFamily &&
         std::strncmp(a.face, b.face, sizeof a.face) == 0;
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
  bool system = SameFaceName(r.face, "System");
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
  auto keepInside = [&](int& top, int& thickness) {
    thickness = std::min(thickness, font.cellHeight);
    top = std::max(0, std::min(top, font.cellHeight - thickness));
  };
  keepInside(font.underlineTop, font.underlineThickness);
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
    if (SameFaceName(request.face, "System")) wantWeight = std::max(wantWeight, FW_BOLD);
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
  }
  font->lastUse = ++useClock;
  ++made;
  FontRealization* realization = font.get();
  Cache().push_back(std::move(font));
  KeepWithinBound(realization);
  return realization;
}

}  // namespace

FontRealization::~FontRealization() { CloseFace(face); }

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
  if (!RenderGlyph(*font.face, Cp1251ToUnicode(code), style, bitmap)) {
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
  const size_t capacityBefore = font.coverage.capacity() + font.spans.capacity();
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
  if (font.coverage.capacity() + font.spans.capacity() != capacityBefore) KeepWithinBound(&font);
  return glyph;
}

FontRealization* RealizeFont(GdiObject& font) {
  if (font.realization != nullptr) {
    font.realization->lastUse = ++useClock;
    return font.realization;
  }
  for (auto& cached : Cache()) {
    if (SameRequest(cached->request, font.font)) {
      font.realization = cached.get();
      font.realization->lastUse = ++useClock;
      return font.realization;
    }
  }
  font.realization = MakeRealization(font.font);
  return font.realization;
}

// The cache as tests read it (test_hooks.h).
FontCacheStats FontCacheStatistics() {
  FontCacheStats stats{Cache().size(), 0, 0, made};
  for (auto& font : Cache()) {
    stats.coverageBytes += font->coverage.size();
    stats.bytes += BytesOf(*font);
  }
  return stats;
}

const char* FontFileOf(HFONT handle) {
  GdiObject* object = ObjectFromHandle(handle);
  if (object == nullptr || object->kind != ObjectKind::Font) return "";
  FontRealization* font = RealizeFont(*object);
  return font != nullptr ? font->file.c_str() : "";
}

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

}  // namespace layer

HFONT WINAPI CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/,
                         int weight, DWORD italic, DWORD underline, DWORD /*strikeOut*/,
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
  r.charSet = static_cast<int>(charSet & 0xFF);
  r.pitchAndFamily = static_cast<int>(pitchAndFamily & 0xFF);
  if (faceName != nullptr) {
    std::strncpy(r.face, faceName, sizeof r.face - 1);
    r.face[sizeof r.face - 1] = '\0';
  }
  object->realization = nullptr;
  return reinterpret_cast<HFONT>(object);
}

