// Faces drawn with stb_truetype, for the browser build: what font_face.h
// asks of a rasteriser. The faces are the ones the site ships, fetched by
// the page before the program starts (web_backend.cpp hands their bytes
// over); their family, weight, slant and coverage are read from their own
// tables, so the choice among them is made by the same rules as anywhere.
//
// Advances are the face's advance widths rounded at the size, or the
// device widths of its hdmx table where it has one for the size (the
// hinted widths Windows uses). Outlines are drawn unhinted.
//
// A face file is untrusted input, and stb_truetype checks nothing it reads:
// every face passes font_tables.cpp's checks before stb_truetype sees it,
// and one that fails is left out, said once on standard error.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "layer/core/backend.h"
#include "layer/gdi/font_face.h"
#include "layer/web/font_tables.h"
#include "web_backend.h"

namespace layer {

struct FontFace {
  stbtt_fontinfo info;
  const unsigned char* data = nullptr;
  size_t size = 0;
  font_tables::FaceFacts facts;
  int ppem = 16;
  float scale = 1;
  const unsigned char* deviceWidths = nullptr;  // hdmx record for the size, or nullptr
  std::vector<uint8_t> coverage;  // the last glyph drawn
  std::vector<stbtt_vertex> shape;
};

namespace {

struct ShippedFace {
  std::string file;
  std::vector<unsigned char> bytes;
  FaceCandidate candidate;
  font_tables::FaceFacts facts;
};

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
      std::string why;
      stbtt_fontinfo info;
      if (!font_tables::CheckFace(face.bytes.data(), face.bytes.size(), why)) {
        Complain("%s: the face is not used: %s", face.file.c_str(), why.c_str());
        continue;
      }
      if (!stbtt_InitFont(&info, face.bytes.data(), 0)) {
        Complain("%s: the face is not used: stb_truetype cannot read it", face.file.c_str());
        continue;
      }
      face.facts = font_tables::ReadFacts(face.bytes.data(), face.bytes.size());
      face.candidate.file = face.file;
      // OS/2: the weight and width classes, the italic bit of fsSelection.
      if (face.facts.hasOs2) {
        face.candidate.weight = face.facts.weight;
        face.candidate.widthFromNormal = std::abs(face.facts.widthClass - 5);
        face.candidate.italic = face.facts.italic;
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
    if (SameName(face.facts.family, family)) faces.push_back(face.candidate);
  return faces;
}

// Every generic name stands for the first family the site ships.
std::string PreferredFamily(const char*, bool) {
  return Shipped().empty() ? std::string() : Shipped().front().facts.family;
}

const char* FaceFinder() { return "the page"; }

std::string RasteriserName() { return "stb_truetype"; }

// stb_truetype needs nothing to start.
const char* RasteriserProblem() { return nullptr; }

FontFace* OpenFace(const FaceCandidate& candidate) {
  const ShippedFace* file = ShippedFile(candidate.file);
  if (file == nullptr) return nullptr;
  // Only the one face of a checked file is opened.
  if (candidate.index != 0) return nullptr;
  auto face = std::make_unique<FontFace>();
  face->data = file->bytes.data();
  face->size = file->bytes.size();
  face->facts = file->facts;
  if (!stbtt_InitFont(&face->info, face->data, 0)) return nullptr;
  SetPixelsPerEm(*face, 16);
  return face.release();
}

void CloseFace(FontFace* face) { delete face; }

FaceMetrics MetricsOf(const FontFace& face) {
  const font_tables::FaceFacts& facts = face.facts;
  FaceMetrics m;
  m.unitsPerEm = facts.unitsPerEm;
  if (facts.hasOs2) {
    m.hasOs2 = true;
    m.averageWidth = facts.averageWidth;
    m.strikeoutSize = facts.strikeoutSize;
    m.strikeoutPosition = facts.strikeoutPosition;
    m.winAscent = facts.winAscent;
    m.winDescent = facts.winDescent;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &gap);
  m.ascender = ascent;
  m.descender = descent;
  if (facts.hasPost) {
    m.underlinePosition = facts.underlinePosition;
    m.underlineThickness = facts.underlineThickness;
  }
  return m;
}

void SetPixelsPerEm(FontFace& face, int ppem) {
  face.ppem = ppem;
  face.scale = stbtt_ScaleForMappingEmToPixels(&face.info, static_cast<float>(ppem));
  face.deviceWidths = font_tables::DeviceWidths(face.data, face.size, ppem, face.info.numGlyphs);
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
