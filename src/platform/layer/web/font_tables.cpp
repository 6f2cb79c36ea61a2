// A TrueType face's tables read as untrusted input, for the browser build's
// stb_truetype faces.
//
// stb_truetype reads a face wherever its tables point and checks nothing
// against the file's length: a lying offset, count or length makes it read
// outside the font, and a composite glyph that contains itself makes it
// recurse without end. So a face is checked here, once, before it is
// handed over: every table of the directory lies inside the file, and the
// parts of head, hhea, hmtx, maxp, loca, glyf and cmap that stb_truetype
// reads (every glyph's outline, the character map it chooses, walked the
// way it walks them) lie inside their tables. Every size is worked out in
// 64 bits. The tables the layer reads itself (name, OS/2, post, hdmx) are
// read here too, each value only where its table is long enough.
#include "layer/web/font_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "layer/core/bytes.h"

namespace layer {
namespace font_tables {

namespace {

// A face's numbers are big-endian (layer/core/bytes.h).
int16_t BigS16(const uint8_t* p) { return static_cast<int16_t>(Big16(p)); }

constexpr uint32_t kTrueTypeVersion = 0x00010000;
constexpr uint32_t kAppleTrueType = 0x74727565;  // 'true'
constexpr uint32_t kCollection = 0x74746366;     // 'ttcf'
constexpr uint32_t kPostScript = 0x4F54544F;     // 'OTTO'

// Composite glyphs nest at most this deep (real faces use one or two
// levels), and no glyph, its components drawn, holds more points than this.
constexpr int kMaxNesting = 8;
constexpr uint64_t kMaxGlyphPoints = 1u << 18;
// A glyph's coordinates are 16-bit; components moved further are refused,
// with a margin for stb_truetype's single-precision arithmetic.
constexpr double kMaxCoordinate = 32000;

std::string Said(const char* format, unsigned long long a, unsigned long long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The glyphs of a face as stb_truetype reads them.
class Glyphs {
 public:
  Glyphs(const uint8_t* data, Table loca, Table glyf, bool longOffsets, unsigned count)
      : data_(data), loca_(loca), glyf_(glyf), longOffsets_(longOffsets), count_(count) {}

  // Checks every glyph's outline, then the components of composites.
  bool Check(std::string& why) {
    uint64_t before = Offset(0);
    points_.assign(count_, 0);
    size_.assign(count_, 0);
    firstChild_.assign(count_ + 1, 0);
    for (unsigned g = 0; g < count_; ++g) {
      firstChild_[g] = static_cast<uint32_t>(children_.size());
      const uint64_t after = Offset(g + 1);
      if (after < before) {
        why = Said("its glyph %llu ends before it starts", g);
        return false;
      }
      if (after > glyf_.length) {
        why = Said("its glyph %llu lies outside the glyf table", g);
        return false;
      }
      if (after > before && !CheckOutline(g, glyf_.offset + before, after - before, why)) return false;
      before = after;
    }
    firstChild_[count_] = static_cast<uint32_t>(children_.size());
    state_.assign(count_, State::Unseen);
    height_.assign(count_, 0);
    for (unsigned g = 0; g < count_; ++g)
      if (!Expand(g, 0, why)) return false;
    return true;
  }

 private:
  enum class State : uint8_t { Unseen, Open, Done };

  struct Component {
    uint16_t glyph = 0;
    double a = 1, b = 0, c = 0, d = 1;  // the transform
    double e = 0, f = 0;                // the offset
  };

  uint64_t Offset(unsigned g) const {
    return longOffsets_ ? Big32(data_ + loca_.offset + 4u * g) : uint64_t{Big16(data_ + loca_.offset + 2u * g)} * 2;
  }

  // One glyph's bytes, `length` of them at `at` in the file.
  bool CheckOutline(unsigned g, uint64_t at, uint64_t length, std::string& why) {
    const uint8_t* p = data_ + at;
    if (length < 10) {
      why = Said("its glyph %llu is shorter than its header", g);
      return false;
    }
    const int contours = BigS16(p);
    if (contours > 0) return CheckSimple(g, p, length, static_cast<unsigned>(contours), why);
    if (contours < 0) return CheckComposite(g, p, length, why);
    return true;
  }

  bool CheckSimple(unsigned g, const uint8_t* p, uint64_t length, unsigned contours, std::string& why) {
    uint64_t at = 10 + 2 * uint64_t{contours};
    if (at + 2 > length) {
      why = Said("the contours of glyph %llu run past its end", g);
      return false;
    }
    for (unsigned c = 1; c < contours; ++c) {
      if (Big16(p + 10 + 2 * c) <= Big16(p + 8 + 2 * c)) {
        why = Said("the contours of glyph %llu do not end in order", g);
        return false;
      }
    }
    const uint64_t points = uint64_t{Big16(p + at - 2)} + 1;
    at += 2 + uint64_t{Big16(p + at)};  // the instructions
    // The flags, a repeat count after any flag with bit 3, then the x and
    // the y coordinates, each one byte, two or none by its flag.
    flags_.clear();
    unsigned repeat = 0;
    uint8_t flag = 0;
    for (uint64_t i = 0; i < points; ++i) {
      if (repeat == 0) {
        if (at >= length) break;
        flag = p[at++];
        if ((flag & 8) != 0) {
          if (at >= length) break;
          repeat = p[at++];
        }
      } else {
        --repeat;
      }
      flags_.push_back(flag);
    }
    if (flags_.size() != points) {
      why = Said("the flags of glyph %llu run past its end", g);
      return false;
    }
    // A contour that starts off the curve is started from its second point:
    // it must have one (stb_truetype reads it unchecked).
    for (unsigned c = 0; c < contours; ++c) {
      const unsigned first = c == 0 ? 0 : Big16(p + 8 + 2 * c) + 1u, last = Big16(p + 10 + 2 * c);
      if ((flags_[first] & 1) == 0 && first == last) {
        why = Said("glyph %llu has a contour of one point off the curve", g);
        return false;
      }
    }
    // The coordinates, each a delta from the one before, added up as
    // stb_truetype adds them (each point keeps the sum's low 16 bits):
    // their largest size bounds the glyph.
    int largest = 0;
    bool cut = false;
    for (int axis = 0; axis < 2 && !cut; ++axis) {
      const uint8_t isShort = axis == 0 ? 2 : 4, same = axis == 0 ? 16 : 32;
      int64_t sum = 0;
      for (uint8_t f : flags_) {
        if ((f & isShort) != 0) {
          if (at + 1 > length) {
            cut = true;
            break;
          }
          const int delta = p[at++];
          sum += (f & same) != 0 ? delta : -delta;
        } else if ((f & same) == 0) {
          if (at + 2 > length) {
            cut = true;
            break;
          }
          sum += BigS16(p + at);
          at += 2;
        }
        const int point = static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFF));
        largest = std::max(largest, point < 0 ? -point : point);
      }
    }
    if (cut) {
      why = Said("the points of glyph %llu run past its end", g);
      return false;
    }
    size_[g] = largest;
    points_[g] = points + 2 * uint64_t{contours};  // what stb_truetype allocates for it
    return true;
  }

  bool CheckComposite(unsigned g, const uint8_t* p, uint64_t length, std::string& why) {
    uint64_t at = 10;
    for (bool more = true; more;) {
      if (at + 4 > length) {
        why = Said("the components of glyph %llu run past its end", g);
        return false;
      }
      const unsigned flags = Big16(p + at);
      const unsigned component = Big16(p + at + 2);
      at += 4;
      if ((flags & 2) == 0) {
        why = Said("glyph %llu places a component by matching points, which is not read here", g);
        return false;
      }
      // Its offset, then its transform: a scale, a scale for each axis or
      // a 2 x 2 matrix, in 2.14 fixed point.
      const uint64_t argumentBytes = (flags & 1) != 0 ? 4 : 2;
      const uint64_t scaleBytes = (flags & 8) != 0 ? 2 : (flags & 0x40) != 0 ? 4 : (flags & 0x80) != 0 ? 8 : 0;
      if (at + argumentBytes + scaleBytes > length) {
        why = Said("the components of glyph %llu run past its end", g);
        return false;
      }
      Component c;
      c.glyph = static_cast<uint16_t>(component);
      if ((flags & 1) != 0) {
        c.e = BigS16(p + at), c.f = BigS16(p + at + 2);
      } else {
        c.e = static_cast<int8_t>(p[at]), c.f = static_cast<int8_t>(p[at + 1]);
      }
      at += argumentBytes;
      auto fixed = [&](uint64_t i) { return BigS16(p + at + 2 * i) / 16384.0; };
      if ((flags & 8) != 0) {
        c.a = c.d = fixed(0);
      } else if ((flags & 0x40) != 0) {
        c.a = fixed(0), c.d = fixed(1);
      } else if ((flags & 0x80) != 0) {
        c.a = fixed(0), c.b = fixed(1), c.c = fixed(2), c.d = fixed(3);
      }
      at += scaleBytes;
      if (component >= count_) {
        why = Said("glyph %llu names glyph %llu, which the face does not have", g, component);
        return false;
      }
      children_.push_back(c);
      more = (flags & 0x20) != 0;
    }
    return true;
  }

  // The points of glyph g with its components drawn, into points_, and the
  // largest coordinate they can have, into size_. stb_truetype moves each
  // component's points as x' = m (a x + c y + e), y' = n (b x + d y + f),
  // with m and n the lengths of the matrix's columns, and stores them in
  // 16 bits: a face whose components could reach past that is refused.
  // g is reached `depth` components deep; the nesting below a glyph already
  // walked (height_) counts too, so that a chain is measured whole in
  // whichever order its glyphs are numbered.
  bool Expand(unsigned g, int depth, std::string& why) {
    if (state_[g] == State::Open) {
      why = Said("glyph %llu contains itself", g);
      return false;
    }
    if (depth + (state_[g] == State::Done ? height_[g] : 0) > kMaxNesting) {
      why = Said("glyph %llu nests components more than %llu deep", g, kMaxNesting);
      return false;
    }
    if (state_[g] == State::Done) return true;
    state_[g] = State::Open;
    for (uint32_t i = firstChild_[g]; i < firstChild_[g + 1]; ++i) {
      const Component& c = children_[i];
      const unsigned child = c.glyph;
      if (!Expand(child, depth + 1, why)) return false;
      height_[g] = std::max(height_[g], height_[child] + 1);
      const double from = size_[child];
      const double m = std::sqrt(c.a * c.a + c.b * c.b), n = std::sqrt(c.c * c.c + c.d * c.d);
      const double reach = std::max(m * ((std::fabs(c.a) + std::fabs(c.c)) * from + std::fabs(c.e)),
                                    n * ((std::fabs(c.b) + std::fabs(c.d)) * from + std::fabs(c.f)));
      if (reach > kMaxCoordinate) {
        why = Said("the components of glyph %llu reach past the coordinates a glyph may have", g);
        return false;
      }
      size_[g] = std::max(size_[g], reach);
      points_[g] += points_[child];
      if (points_[g] > kMaxGlyphPoints) {
        why = Said("glyph %llu would hold more than %llu points", g, kMaxGlyphPoints);
        return false;
      }
    }
    state_[g] = State::Done;
    return true;
  }

  const uint8_t* data_;
  Table loca_, glyf_;
  bool longOffsets_;
  unsigned count_;
  std::vector<uint8_t> flags_;
  std::vector<uint64_t> points_;
  std::vector<double> size_;
  std::vector<uint32_t> firstChild_;
  std::vector<Component> children_;
  std::vector<State> state_;
  std::vector<int> height_;  // how deep the components below a walked glyph nest
};

// The character map stb_truetype chooses (the last Unicode one of the
// list), walked as it walks it.
bool CheckCharacterMap(const uint8_t* data, Table cmap, std::string& why) {
  const uint8_t* t = data + cmap.offset;
  const uint64_t maps = Big16(t + 2);
  if (4 + 8 * maps > cmap.length) {
    why = "its character maps run past the cmap table";
    return false;
  }
  uint64_t chosen = 0;
  bool found = false;
  for (uint64_t i = 0; i < maps; ++i) {
    const uint8_t* record = t + 4 + 8 * i;
    const unsigned platform = Big16(record), encoding = Big16(record + 2);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
      chosen = Big32(record + 4);
      found = true;
    }
  }
  if (!found) {
    why = "it has no Unicode character map";
    return false;
  }
  if (chosen + 4 > cmap.length) {
    why = "its character map lies outside the cmap table";
    return false;
  }
  const uint8_t* m = t + chosen;
  const uint64_t available = cmap.length - chosen;
  const unsigned format = Big16(m);
  bool fits = true;
  switch (format) {
    case 0: fits = Big16(m + 2) <= available; break;
    case 6: fits = available >= 10 && 10 + 2 * uint64_t{Big16(m + 8)} <= available; break;
    case 12:
    case 13: fits = available >= 16 && 16 + 12 * uint64_t{Big32(m + 12)} <= available; break;
    case 4: {
      if (available < 14) {
        fits = false;
        break;
      }
      const uint64_t segments = Big16(m + 6) >> 1;
      if (segments == 0 || 16 + 8 * segments > available) {
        fits = false;
        break;
      }
      // The binary search is steered by searchRange, entrySelector and
      // rangeShift: it stays among the segments only when they are the
      // ones the segment count gives.
      uint64_t power = 1, log = 0;
      while (power * 2 <= segments) power *= 2, ++log;
      if ((Big16(m + 8) >> 1) != power || Big16(m + 10) != log || (Big16(m + 12) >> 1) != segments - power) {
        why = "its character map's search fields do not match its segment count";
        return false;
      }
      // A segment read through idRangeOffset reads glyph numbers for all
      // of its characters.
      for (uint64_t s = 0; s < segments; ++s) {
        const unsigned end = Big16(m + 14 + 2 * s), start = Big16(m + 16 + 2 * segments + 2 * s);
        const uint64_t rangeAt = 16 + 6 * segments + 2 * s;
        const unsigned rangeOffset = Big16(m + rangeAt);
        if (rangeOffset != 0 && start <= end && rangeAt + rangeOffset + 2 * uint64_t{end - start} + 2 > available) {
          fits = false;
          break;
        }
      }
      break;
    }
    default:
      why = Said("its character map is of format %llu, which is not read here", format);
      return false;
  }
  if (!fits) {
    why = Said("its character map of format %llu runs past the cmap table", format);
    return false;
  }
  return true;
}

}  // namespace

Table FindTable(const uint8_t* data, size_t size, const char* tag) {
  if (size < 12) return {};
  const uint64_t count = Big16(data + 4);
  if (12 + 16 * count > size) return {};
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + 12 + 16 * i;
    if (std::memcmp(entry, tag, 4) != 0) continue;
    const uint32_t offset = Big32(entry + 8), length = Big32(entry + 12);
    if (uint64_t{offset} + length > size) return {};
    return {offset, length};
  }
  return {};
}

bool CheckFace(const uint8_t* data, size_t size, std::string& why) {
  if (size < 12) {
    why = "it is too short to be a font";
    return false;
  }
  const uint32_t version = Big32(data);
  if (version == kCollection) {
    why = "it is a font collection, not one face";
    return false;
  }
  if (version == kPostScript) {
    why = "its outlines are PostScript (CFF), not TrueType";
    return false;
  }
  if (version != kTrueTypeVersion && version != kAppleTrueType) {
    why = "it is not a TrueType font";
    return false;
  }
  const uint64_t count = Big16(data + 4);
  if (12 + 16 * count > size) {
    why = Said("its directory of %llu tables runs past the file's %llu bytes", count, size);
    return false;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + 12 + 16 * i;
    if (uint64_t{Big32(entry + 8)} + Big32(entry + 12) > size) {
      why = std::string("its table '") + std::string(reinterpret_cast<const char*>(entry), 4) +
            "' lies outside the file";
      return false;
    }
  }
  struct Needed {
    const char* tag;
    uint32_t least;  // the shortest it may be
    Table table;
  } needed[] = {{"head", 54, {}}, {"hhea", 36, {}}, {"maxp", 6, {}}, {"hmtx", 0, {}},
                {"loca", 0, {}}, {"glyf", 0, {}}, {"cmap", 4, {}}};
  for (Needed& n : needed) {
    n.table = FindTable(data, size, n.tag);
    if (n.table.length == 0 || n.table.length < n.least) {
      why = std::string("its ") + n.tag + " table is missing or too short";
      return false;
    }
  }
  const Table head = needed[0].table, hhea = needed[1].table, maxp = needed[2].table, hmtx = needed[3].table,
              loca = needed[4].table, glyf = needed[5].table, cmap = needed[6].table;

  const unsigned unitsPerEm = Big16(data + head.offset + 18);
  if (unitsPerEm < 16 || unitsPerEm > 16384) {
    why = Said("its %llu units per em are not 16 to 16,384", unitsPerEm);
    return false;
  }
  const unsigned locaFormat = Big16(data + head.offset + 50);
  if (locaFormat > 1) {
    why = Said("its glyph index of format %llu is not read here", locaFormat);
    return false;
  }
  const uint64_t glyphs = Big16(data + maxp.offset + 4);
  if (glyphs == 0) {
    why = "it has no glyphs";
    return false;
  }
  const uint64_t longMetrics = Big16(data + hhea.offset + 34);
  if (longMetrics == 0 || longMetrics > glyphs || 4 * longMetrics + 2 * (glyphs - longMetrics) > hmtx.length) {
    why = Said("its horizontal metrics (%llu of %llu glyphs) do not fit its hmtx table", longMetrics, glyphs);
    return false;
  }
  if ((glyphs + 1) * (locaFormat == 1 ? 4 : 2) > loca.length) {
    why = Said("its loca table is too short for %llu glyphs", glyphs);
    return false;
  }
  Glyphs outlines(data, loca, glyf, locaFormat == 1, static_cast<unsigned>(glyphs));
  return outlines.Check(why) && CheckCharacterMap(data, cmap, why);
}

FaceFacts ReadFacts(const uint8_t* data, size_t size) {
  FaceFacts facts;
  const Table name = FindTable(data, size, "name");
  if (name.length >= 6) {
    const uint8_t* t = data + name.offset;
    const uint64_t records = Big16(t + 2), strings = Big16(t + 4);
    for (uint64_t i = 0; i < records && 6 + 12 * (i + 1) <= name.length; ++i) {
      const uint8_t* r = t + 6 + 12 * i;
      if (Big16(r) != 3 || Big16(r + 2) != 1 || Big16(r + 4) != 0x409 || Big16(r + 6) != 1) continue;
      const uint64_t length = Big16(r + 8), at = strings + Big16(r + 10);
      if (at + length > name.length) break;
      for (uint64_t c = 0; c + 1 < length; c += 2)
        if (t[at + c] == 0) facts.family += static_cast<char>(t[at + c + 1]);
      break;
    }
  }
  const Table os2 = FindTable(data, size, "OS/2");
  if (os2.length >= 78) {
    const uint8_t* t = data + os2.offset;
    facts.hasOs2 = true;
    facts.averageWidth = BigS16(t + 2);
    facts.weight = Big16(t + 4);
    facts.widthClass = Big16(t + 6);
    facts.strikeoutSize = BigS16(t + 26);
    facts.strikeoutPosition = BigS16(t + 28);
    facts.italic = (Big16(t + 62) & 1) != 0;
    facts.winAscent = Big16(t + 74);
    facts.winDescent = Big16(t + 76);
  }
  const Table post = FindTable(data, size, "post");
  if (post.length >= 12) {
    facts.hasPost = true;
    facts.underlinePosition = BigS16(data + post.offset + 8);
    facts.underlineThickness = BigS16(data + post.offset + 10);
  }
  const Table head = FindTable(data, size, "head");
  if (head.length >= 54) facts.unitsPerEm = Big16(data + head.offset + 18);
  return facts;
}

const uint8_t* DeviceWidths(const uint8_t* data, size_t size, int ppem, int numGlyphs) {
  // A version, the number of records and each record's size; a record is
  // its size in pixels per em, the largest width, and one width a glyph.
  const Table hdmx = FindTable(data, size, "hdmx");
  if (hdmx.length < 8 || numGlyphs < 0) return nullptr;
  const uint8_t* t = data + hdmx.offset;
  const uint64_t records = Big16(t + 2), recordSize = Big32(t + 4);
  if (recordSize < 2 + uint64_t(numGlyphs) || 8 + records * recordSize > hdmx.length) return nullptr;
  const uint8_t* found = nullptr;
  for (uint64_t i = 0; i < records; ++i) {
    const uint8_t* record = t + 8 + i * recordSize;
    if (record[0] == ppem) found = record + 2;
  }
  return found;
}

}  // namespace font_tables
}  // namespace layer
