// Faces drawn with stb_truetype, for the browser build: what font_face.h
// asks of a rasteriser. The faces are the ones the site ships, fetched by
// the page before the program starts (web_backend.cpp hands their bytes
// over); their family, weight, slant and coverage are read from their own
// tables, so the choice among them is made by the same rules as anywhere.
//
// Advances are the face's advance widths rounded at the size, or the
// device widths of its hdmx table where it has one for the size (the
// hinted widths Windows uses). Outlines are drawn unhinted.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "layer/gdi/font_face.h"
#include "web_backend.h"

namespace layer {

struct FontFace {
  stbtt_fontinfo info;
  const unsigned char* data = nullptr;
  int ppem = 16;
  float scale = 1;
  const unsigned char* deviceWidths = nullptr;  // hdmx record for the size, or nullptr
  std::vector<uint8_t> coverage;  // the last glyph drawn
  std::vector<stbtt_vertex> shape;
};

namespace {

// Big-endian numbers in a face's tables.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
int16_t Signed16(const unsigned char* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const unsigned char* p) { return static_cast<uint32_t>(U16(p)) << 16 | U16(p + 2); }

// Where the table with this tag starts in the face at `start`, or 0.
uint32_t FindTable(const unsigned char* data, int start, const char* tag) {
  const unsigned char* directory = data + start;
  const int count = U16(directory + 4);
  for (int i = 0; i < count; ++i) {
    const unsigned char* entry = directory + 12 + 16 * i;
    if (std::memcmp(entry, tag, 4) == 0) return U32(entry + 8);
  }
  return 0;
}

struct ShippedFace {
  std::string file;
  std::vector<unsigned char> bytes;
  FaceCandidate candidate;
  std::string family;
};

// The family name (name 1) in Windows' Unicode encoding, as ASCII.
std::string FamilyName(const stbtt_fontinfo& info) {
  int length = 0;
  const char* name = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT,
                                             STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, 1);
  std::string family;
  for (int i = 0; name != nullptr && i + 1 < length; i += 2) {
    if (name[i] == 0) family += name[i + 1];
  }
  return family;
}

bool SameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<ShippedFace>& Shipped() {
  static std::vector<ShippedFace> faces = [] {
    std::vector<ShippedFace> list;
    for (int i = 0; i < web::ShippedFaceCount(); ++i) {
      ShippedFace face;
      face.file = web::ShippedFaceName(i);
      face.bytes = web::ShippedFaceBytes(i);
      stbtt_fontinfo info;
      const int offset = stbtt_GetFontOffsetForIndex(face.bytes.data(), 0);
      if (offset < 0 || !stbtt_InitFont(&info, face.bytes.data(), offset)) continue;
      face.family = FamilyName(info);
      face.candidate.file = face.file;
      // OS/2: the weight and width classes, the italic bit of fsSelection.
      if (const uint32_t os2 = FindTable(face.bytes.data(), offset, "OS/2")) {
        const unsigned char* t = face.bytes.data() + os2;
        face.candidate.weight = U16(t + 4);
        face.candidate.widthFromNormal = std::abs(static_cast<int>(U16(t + 6)) - 5);
        face.candidate.italic = (U16(t + 62) & 1) != 0;
      }
      face.candidate.cyrillic = stbtt_FindGlyphIndex(&info, 0x0416) != 0;  // Ж
      list.push_back(std::move(face));
    }
    return list;
  }();
  return faces;
}

const ShippedFace* ShippedFile(const std::string& file) {
  for (const ShippedFace& face : Shipped())
    if (face.file == file) return &face;
  return nullptr;
}

}  // namespace

std::vector<FaceCandidate> FacesOfFamily(const char* family) {
  std::vector<FaceCandidate> faces;
  for (const ShippedFace& face : Shipped())
    if (SameName(face.family, family)) faces.push_back(face.candidate);
  return faces;
}

// Every generic name stands for the first family the site ships.
std::string PreferredFamily(const char*, bool) {
  return Shipped().empty() ? std::string() : Shipped().front().family;
}

const char* FaceFinder() { return "the page"; }

std::string RasteriserName() { return "stb_truetype"; }

// stb_truetype needs nothing to start.
const char* RasteriserProblem() { return nullptr; }

FontFace* OpenFace(const FaceCandidate& candidate) {
  const ShippedFace* file = ShippedFile(candidate.file);
  if (file == nullptr) return nullptr;
  auto face = std::make_unique<FontFace>();
  face->data = file->bytes.data();
  const int offset = stbtt_GetFontOffsetForIndex(face->data, candidate.index);
  if (offset < 0 || !stbtt_InitFont(&face->info, face->data, offset)) return nullptr;
  SetPixelsPerEm(*face, 16);
  // Kept here for the program's life, see font_face.h.
  static std::vector<std::unique_ptr<FontFace>> opened;
  opened.push_back(std::move(face));
  return opened.back().get();
}

FaceMetrics MetricsOf(const FontFace& face) {
  const stbtt_fontinfo& info = face.info;
  const unsigned char* data = info.data;
  FaceMetrics m;
  m.unitsPerEm = U16(data + info.head + 18);
  if (const uint32_t os2 = FindTable(data, info.fontstart, "OS/2")) {
    const unsigned char* t = data + os2;
    m.hasOs2 = true;
    m.averageWidth = Signed16(t + 2);
    m.strikeoutSize = Signed16(t + 26);
    m.strikeoutPosition = Signed16(t + 28);
    m.winAscent = U16(t + 74);
    m.winDescent = U16(t + 76);
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  m.ascender = ascent;
  m.descender = descent;
  if (const uint32_t post = FindTable(data, info.fontstart, "post")) {
    m.underlinePosition = Signed16(data + post + 8);
    m.underlineThickness = Signed16(data + post + 10);
  }
  return m;
}

void SetPixelsPerEm(FontFace& face, int ppem) {
  face.ppem = ppem;
  face.scale = stbtt_ScaleForMappingEmToPixels(&face.info, static_cast<float>(ppem));
  face.deviceWidths = nullptr;
  const unsigned char* data = face.info.data;
  // hdmx: a version, the number of records and each record's size; a
  // record is its size in pixels per em, the largest width, and one width
  // for every glyph.
  if (const uint32_t hdmx = FindTable(data, face.info.fontstart, "hdmx")) {
    const int records = Signed16(data + hdmx + 2);
    const uint32_t size = U32(data + hdmx + 4);
    for (int i = 0; i < records; ++i) {
      const unsigned char* record = data + hdmx + 8 + static_cast<size_t>(i) * size;
      if (record[0] == ppem) face.deviceWidths = record + 2;
    }
  }
}

bool RenderGlyph(FontFace& face, uint16_t unicode, const GlyphStyle& style, GlyphBitmap& out) {
  out = GlyphBitmap{};
  const int index = stbtt_FindGlyphIndex(&face.info, unicode);
  if (index < 0 || index >= face.info.numGlyphs) return false;
  int advanceUnits = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&face.info, index, &advanceUnits, &bearing);
  out.advance = face.deviceWidths != nullptr ? face.deviceWidths[index]
                                             : static_cast<int>(std::floor(advanceUnits * face.scale + 0.5f));

  // The outline in font units, changed as asked: x' = stretch x + 0.2 y.
  stbtt_vertex* vertices = nullptr;
  const int count = stbtt_GetGlyphShape(&face.info, index, &vertices);
  if (count <= 0) return true;
  face.shape.assign(vertices, vertices + count);
  stbtt_FreeShape(&face.info, vertices);
  const double stretch = static_cast<double>(style.stretchNumerator) / style.stretchDenominator;
  const double shear = style.oblique ? 0.2 : 0.0;
  auto change = [&](stbtt_vertex_type& x, stbtt_vertex_type y) {
    x = static_cast<stbtt_vertex_type>(std::lround(x * stretch + y * shear));
  };
  int minX = 0x7FFF, minY = 0x7FFF, maxX = -0x8000, maxY = -0x8000;
  for (stbtt_vertex& v : face.shape) {
    change(v.x, v.y);
    change(v.cx, v.cy);
    change(v.cx1, v.cy1);
    minX = std::min<int>(minX, v.x), maxX = std::max<int>(maxX, v.x);
    minY = std::min<int>(minY, v.y), maxY = std::max<int>(maxY, v.y);
    if (v.type == STBTT_vcurve || v.type == STBTT_vcubic) {
      minX = std::min<int>(minX, v.cx), maxX = std::max<int>(maxX, v.cx);
      minY = std::min<int>(minY, v.cy), maxY = std::max<int>(maxY, v.cy);
    }
  }
  // The bitmap's box in pixels, y downwards.
  const int x0 = static_cast<int>(std::floor(minX * face.scale));
  const int y0 = static_cast<int>(std::floor(-maxY * face.scale));
  const int x1 = static_cast<int>(std::ceil(maxX * face.scale));
  const int y1 = static_cast<int>(std::ceil(-minY * face.scale));
  const int grow = style.embolden ? 1 : 0;
  const int width = x1 - x0 + grow, rows = y1 - y0;
  if (width <= 0 || rows <= 0 || width > 4096 || rows > 4096) return true;
  face.coverage.assign(static_cast<size_t>(width) * rows, 0);
  stbtt__bitmap bitmap;
  bitmap.w = width - grow;
  bitmap.h = rows;
  bitmap.stride = width;
  bitmap.pixels = face.coverage.data();
  stbtt_Rasterize(&bitmap, 0.35f, face.shape.data(), count, face.scale, face.scale, 0, 0, x0, y0, 1,
                  nullptr);
  if (style.embolden) {
    // A simulated bold: each pixel covered as much as it or its left neighbour.
    for (int y = 0; y < rows; ++y) {
      uint8_t* row = face.coverage.data() + static_cast<size_t>(y) * width;
      for (int x = width - 1; x > 0; --x) row[x] = std::max(row[x], row[x - 1]);
    }
  }
  out.left = x0;
  out.top = -y0;
  out.width = width;
  out.rows = rows;
  out.pitch = width;
  out.coverage = face.coverage.data();
  return true;
}

}  // namespace layer
