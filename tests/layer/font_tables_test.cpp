// The browser build's face reader on hostile font files: a face whose
// tables lie is refused before stb_truetype sees it, with the reason, and
// reading its names, metrics and device widths stays inside the file. The
// faces are the site's own, each case changing a few bytes of one; every
// file is held in a buffer of exactly its size, so that under
// AddressSanitizer a read past its end is caught.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "layer/web/font_tables.h"

namespace {

namespace ft = layer::font_tables;
using Bytes = std::vector<uint8_t>;

const char* const kFaceFolder = "/usr/share/fonts/truetype/liberation/";

Bytes Load(const char* name) {
  std::ifstream in(std::string(kFaceFolder) + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Get16(const Bytes& b, size_t at) { return static_cast<uint32_t>(b[at] << 8 | b[at + 1]); }
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) << 16 | Get16(b, at + 2); }
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}

// Where the directory entry of the table with this tag is.
size_t Entry(const Bytes& b, const char* tag) {
  for (size_t i = 0; i < Get16(b, 4); ++i)
    if (std::memcmp(&b[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
  ADD_FAILURE() << "the face has no " << tag << " table";
  return 12;
}
size_t TableAt(const Bytes& b, const char* tag) { return Get32(b, Entry(b, tag) + 8); }

// Puts `table` at the file's end under the tag of the face's FFTM table
// (a font tool's time stamp, which nothing reads).
void AddTable(Bytes& b, const char* tag, const Bytes& table) {
  const size_t entry = Entry(b, "FFTM");
  std::memcpy(&b[entry], tag, 4);
  Put32(b, entry + 8, static_cast<uint32_t>(b.size()));
  Put32(b, entry + 12, static_cast<uint32_t>(table.size()));
  b.insert(b.end(), table.begin(), table.end());
}

unsigned Glyphs(const Bytes& b) { return Get16(b, TableAt(b, "maxp") + 4); }

// Where glyph g's outline starts in the file, and the loca entry that says so.
bool LongLoca(const Bytes& b) { return Get16(b, TableAt(b, "head") + 50) == 1; }
size_t LocaEntry(const Bytes& b, unsigned g) { return TableAt(b, "loca") + (LongLoca(b) ? 4 : 2) * g; }
size_t GlyphAt(const Bytes& b, unsigned g) {
  const size_t entry = LocaEntry(b, g);
  return TableAt(b, "glyf") + (LongLoca(b) ? Get32(b, entry) : 2 * Get16(b, entry));
}

// Makes glyph 4 a composite of one component, `component`, with the
// component's flags; returns where its offsets start.
size_t OneComponent(Bytes& b, unsigned flags, unsigned component) {
  const size_t g = GlyphAt(b, 4);
  Put16(b, g, 0xFFFF);
  Put16(b, g + 10, flags);
  Put16(b, g + 12, component);
  return g + 14;
}

// The bytes with the last n cut off.
Bytes Cut(Bytes b, size_t n) {
  b.resize(b.size() - n);
  return b;
}

// Points the directory entry of `tag` at `table`, put at the file's end
// (the old bytes stay where they were, unread).
void ReplaceTable(Bytes& b, const char* tag, const Bytes& table) {
  const size_t entry = Entry(b, tag);
  while (b.size() % 4 != 0) b.push_back(0);
  Put32(b, entry + 8, static_cast<uint32_t>(b.size()));
  Put32(b, entry + 12, static_cast<uint32_t>(table.size()));
  b.insert(b.end(), table.begin(), table.end());
}

// Sets where glyph g starts in the glyf table.
void SetLoca(Bytes& b, unsigned g, size_t offset) {
  if (LongLoca(b)) {
    Put32(b, LocaEntry(b, g), static_cast<uint32_t>(offset));
  } else {
    Put16(b, LocaEntry(b, g), static_cast<uint32_t>(offset / 2));
  }
}

// Adds the outlines to the face as new glyphs after its own, in order,
// each exactly as long as it is (the glyph index rewritten with 4-byte
// offsets, the glyphs' advance widths after the metrics) and the last of
// them ending where the file ends; no glyph of the face names them.
// Returns the first one's number.
unsigned AddGlyphs(Bytes& b, const std::vector<Bytes>& outlines) {
  const unsigned count = Glyphs(b), added = static_cast<unsigned>(outlines.size());
  const size_t glyf = TableAt(b, "glyf");
  Bytes table(b.begin() + static_cast<long>(glyf), b.begin() + static_cast<long>(GlyphAt(b, count)));
  Bytes loca(4 * (count + added + 1));
  for (unsigned g = 0; g <= count; ++g) Put32(loca, 4 * g, static_cast<uint32_t>(GlyphAt(b, g) - glyf));
  for (unsigned i = 0; i < added; ++i) {
    table.insert(table.end(), outlines[i].begin(), outlines[i].end());
    Put32(loca, 4 * (count + i + 1), static_cast<uint32_t>(table.size()));
  }
  ReplaceTable(b, "loca", loca);
  ReplaceTable(b, "glyf", table);  // last: a read past the last glyph is one past the file
  Put16(b, TableAt(b, "head") + 50, 1);
  Put16(b, TableAt(b, "maxp") + 4, count + added);
  const unsigned metrics = Get16(b, TableAt(b, "hhea") + 34);
  Put32(b, Entry(b, "hmtx") + 12, 4 * metrics + 2 * (count + added - metrics));
  return count;
}

// A simple glyph: its contours' last points, no instructions, then the
// flags and coordinates as they stand.
Bytes Simple(const std::vector<uint16_t>& ends, const Bytes& flagsAndPoints) {
  Bytes g(10 + 2 * ends.size() + 2, 0);
  Put16(g, 0, static_cast<uint32_t>(ends.size()));
  for (size_t i = 0; i < ends.size(); ++i) Put16(g, 10 + 2 * i, ends[i]);
  for (uint8_t byte : flagsAndPoints) g.push_back(byte);
  return g;
}
// A point on the curve at (5, 7), its coordinates one byte each.
const Bytes kOnePoint = {0x37, 5, 7};
// A point on the curve where the one before was: no coordinate bytes.
const Bytes kStill = {0x31};

// A composite glyph: each component its flags, its glyph and then the
// bytes as they stand (its offsets and transform); all but the last say
// that more follow.
struct Part {
  unsigned flags, glyph;
  Bytes rest;
};
Bytes Composite(const std::vector<Part>& parts) {
  Bytes g(10, 0);
  Put16(g, 0, 0xFFFF);
  for (size_t i = 0; i < parts.size(); ++i) {
    const size_t at = g.size();
    g.resize(at + 4);
    Put16(g, at, parts[i].flags | (i + 1 < parts.size() ? 0x20u : 0u));
    Put16(g, at + 2, parts[i].glyph);
    for (uint8_t byte : parts[i].rest) g.push_back(byte);
  }
  return g;
}
// Offsets as bytes (x, y): the plainest component.
Part Plain(unsigned glyph) { return {0x0002, glyph, {0, 0}}; }
// A glyph whose first bytes are not zero (a composite of the space), after
// a glyph cut short: a read past that glyph's end finds them.
const Bytes kNeighbour = Composite({Plain(3)});

// A chain of `levels` composites above a one-point glyph, added to the
// face: each names the glyph before it, or with `upward` the one after it,
// so that the chain's top has the lowest number.
void Chain(Bytes& b, int levels, bool upward) {
  const unsigned first = Glyphs(b);
  std::vector<Bytes> outlines(static_cast<size_t>(levels) + 1);
  for (int i = 0; i <= levels; ++i) {
    const unsigned g = first + static_cast<unsigned>(i);
    const bool leaf = upward ? i == levels : i == 0;
    outlines[static_cast<size_t>(i)] = leaf ? Simple({0}, kOnePoint) : Composite({Plain(upward ? g + 1 : g - 1)});
  }
  AddGlyphs(b, outlines);
}

// The face's glyph index rewritten with 4-byte offsets.
void LongIndex(Bytes& b) { AddGlyphs(b, {}); }

// A cmap table of one character map, for this platform and encoding.
Bytes Cmap(unsigned platform, unsigned encoding, const Bytes& map) {
  Bytes t(12, 0);
  Put16(t, 2, 1);
  Put16(t, 4, platform);
  Put16(t, 6, encoding);
  Put32(t, 8, 12);
  for (uint8_t byte : map) t.push_back(byte);
  return t;
}
// A character map of the format, its first words as given, followed by
// `more` bytes of zeros.
Bytes Map(const std::vector<uint16_t>& words, size_t more) {
  Bytes m(2 * words.size() + more, 0);
  for (size_t i = 0; i < words.size(); ++i) Put16(m, 2 * i, words[i]);
  return m;
}
// A format 4 map: a segment of 'A' to 'C' read through idRangeOffset
// `rangeOffset` from its entry, and the closing segment at 0xFFFF; its
// glyph array of three entries follows the four arrays, `cut` bytes cut
// from its end.
Bytes Format4(unsigned rangeOffset, size_t cut) {
  Bytes m = Map({4, 0, 0, 4, 4, 1, 0,  // format, length, language, 2 x segments, the search fields
                 'C', 0xFFFF, 0,       // ends, the pad
                 'A', 0xFFFF,          // starts
                 0, 1,                 // deltas
                 static_cast<uint16_t>(rangeOffset), 0,  // range offsets
                 36, 37, 38},          // the glyph array
                0);
  m.resize(m.size() - cut);
  return m;
}

// The face as the change leaves it, held in a buffer of exactly its size.
Bytes Changed(const Bytes& face, const std::function<void(Bytes&)>& change) {
  Bytes changed = face;
  change(changed);
  changed.shrink_to_fit();
  return changed;
}

// An hdmx table of `records` records of which only the first is there,
// for 16 pixels per em, every glyph 9 pixels wide.
Bytes Hdmx(const Bytes& face, unsigned records) {
  const uint32_t recordSize = (Glyphs(face) + 2 + 3) & ~3u;
  Bytes t(8 + recordSize, 9);
  Put16(t, 0, 0);
  Put16(t, 2, records);
  Put32(t, 4, recordSize);
  t[8] = 16;
  return t;
}

class FontTables : public ::testing::Test {
 protected:
  void SetUp() override {
    face_ = Load("LiberationSans-Regular.ttf");
    if (face_.empty()) GTEST_SKIP() << "no Liberation Sans in " << kFaceFolder;
  }
  Bytes face_;
};

TEST_F(FontTables, TheShippedFacesPassAndReadAsTheirFamily) {
  struct Case {
    const char* file;
    int weight;
    bool italic;
  } cases[] = {{"LiberationSans-Regular.ttf", 400, false}, {"LiberationSans-Bold.ttf", 700, false},
               {"LiberationSans-Italic.ttf", 400, true}, {"LiberationSans-BoldItalic.ttf", 700, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes face = Load(c.file);
    std::string why;
    EXPECT_TRUE(ft::CheckFace(face.data(), face.size(), why)) << why;
    const ft::FaceFacts facts = ft::ReadFacts(face.data(), face.size());
    EXPECT_EQ(facts.family, "Liberation Sans");
    EXPECT_TRUE(facts.hasOs2);
    EXPECT_EQ(facts.weight, c.weight);
    EXPECT_EQ(facts.italic, c.italic);
    EXPECT_EQ(facts.unitsPerEm, 2048);
    EXPECT_TRUE(facts.hasPost);
    EXPECT_EQ(ft::DeviceWidths(face.data(), face.size(), 16, static_cast<int>(Glyphs(face))), nullptr);
  }
}

// The fuzz target's crafted seeds are faces that pass, so that it starts
// from faces stb_truetype is given.
TEST_F(FontTables, TheFuzzSeedsPass) {
  for (const char* seed : {"format4-short-loca.ttf", "format12-long-loca.ttf", "format6-unicode.ttf"}) {
    SCOPED_TRACE(seed);
    std::ifstream in(std::string(VARDHOLM_SOURCE_DIR) + "/tests/fuzz/seeds/font/" + seed, std::ios::binary);
    const Bytes face{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string why;
    EXPECT_TRUE(ft::CheckFace(face.data(), face.size(), why)) << why;
    EXPECT_EQ(ft::ReadFacts(face.data(), face.size()).family, "Seed Sans");
  }
}

TEST_F(FontTables, AFaceWhoseTablesLieIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"OS/2 at 0x7FFFFF00", [](Bytes& b) { Put32(b, Entry(b, "OS/2") + 8, 0x7FFFFF00); }, "'OS/2' lies outside"},
      {"head at 0x7FFFFF00", [](Bytes& b) { Put32(b, Entry(b, "head") + 8, 0x7FFFFF00); }, "'head' lies outside"},
      {"post 4 GB long", [](Bytes& b) { Put32(b, Entry(b, "post") + 12, 0xFFFFFFFF); }, "'post' lies outside"},
      {"65,535 tables claimed", [](Bytes& b) { Put16(b, 4, 0xFFFF); }, "directory of 65535 tables"},
      {"cut inside the directory", [](Bytes& b) { b.resize(100); }, "directory of"},
      {"cut inside the last table", [](Bytes& b) { b.resize(b.size() - 100); }, "lies outside the file"},
      {"eleven bytes", [](Bytes& b) { b.resize(11); }, "too short to be a font"},
      {"no cmap", [](Bytes& b) { std::memcpy(&b[Entry(b, "cmap")], "xxxx", 4); }, "cmap table is missing"},
      {"head too short", [](Bytes& b) { Put32(b, Entry(b, "head") + 12, 50); }, "head table is missing or too short"},
      {"a collection", [](Bytes& b) { std::memcpy(&b[0], "ttcf", 4); }, "font collection"},
      {"PostScript outlines", [](Bytes& b) { std::memcpy(&b[0], "OTTO", 4); }, "PostScript"},
      {"0 units per em", [](Bytes& b) { Put16(b, TableAt(b, "head") + 18, 0); }, "0 units per em"},
      {"a glyph index of format 2", [](Bytes& b) { Put16(b, TableAt(b, "head") + 50, 2); }, "format 2"},
      {"no horizontal metrics", [](Bytes& b) { Put16(b, TableAt(b, "hhea") + 34, 0); }, "horizontal metrics"},
      {"more metrics than glyphs", [](Bytes& b) { Put16(b, TableAt(b, "hhea") + 34, Glyphs(b) + 1); },
       "horizontal metrics"},
      {"hmtx too short",
       [](Bytes& b) { Put32(b, Entry(b, "hmtx") + 12, Get32(b, Entry(b, "hmtx") + 12) - 2); },
       "horizontal metrics"},
      {"more glyphs than hmtx holds", [](Bytes& b) { Put16(b, TableAt(b, "maxp") + 4, 0xFFFF); }, "of 65535 glyphs"},
      {"more glyphs than loca holds", [](Bytes& b) { Put32(b, Entry(b, "loca") + 12, 100); }, "loca table"},
      {"a glyph past glyf's end",
       [](Bytes& b) {
         const uint32_t past = Get32(b, Entry(b, "glyf") + 12) + 64;
         if (LongLoca(b)) {
           Put32(b, LocaEntry(b, 5), past);
         } else {
           Put16(b, LocaEntry(b, 5), past / 2);
         }
       },
       "outside the glyf table"},
      {"a glyph with more points than bytes",
       [](Bytes& b) {
         // Glyph 4, a simple glyph: its last contour's end put at 65,534.
         const size_t g = GlyphAt(b, 4);
         const unsigned contours = Get16(b, g);
         Put16(b, g + 10 + 2 * (contours - 1), 0xFFFE);
       },
       "run past its end"},
      {"a contour of one point off the curve",
       [](Bytes& b) {
         // Glyph 4's first contour cut to its first point, made off-curve.
         const size_t g = GlyphAt(b, 4);
         const unsigned contours = Get16(b, g);
         Put16(b, g + 10, 0);
         b[g + 12 + 2 * contours + Get16(b, g + 10 + 2 * contours)] &= 0xFE;
       },
       "glyph 4 has a contour of one point off the curve"},
      {"a component moved past 16-bit coordinates",
       [](Bytes& b) {
         // Offsets as x, y words, no more components; the component is 'A'.
         const size_t offsets = OneComponent(b, 0x0003, 36);
         Put16(b, offsets, 0x7FFF);
         Put16(b, offsets + 2, 0);
       },
       "reach past the coordinates"},
      {"a composite glyph that contains itself",
       [](Bytes& b) {
         // Glyph 4 becomes one component, glyph 4 itself (offsets as x, y
         // bytes; no more components).
         OneComponent(b, 0x0002, 4);
       },
       "glyph 4 contains itself"},
      {"a composite glyph naming a glyph that is not there",
       [](Bytes& b) {
         OneComponent(b, 0x0002, 0xFFF0);
       },
       "which the face does not have"},
      {"a character map at 0x7FFFFF00",
       [](Bytes& b) {
         const size_t cmap = TableAt(b, "cmap");
         for (unsigned i = 0; i < Get16(b, cmap + 2); ++i) Put32(b, cmap + 4 + 8 * i + 4, 0x7FFFFF00);
       },
       "character map lies outside"},
      {"a character map with a lying segment count",
       [](Bytes& b) {
         const size_t cmap = TableAt(b, "cmap");
         Put16(b, cmap + Get32(b, cmap + 4 + 8 * 2 + 4) + 6, 0xFFFE);
       },
       "runs past the cmap table"},
      {"a character map whose search fields lie",
       [](Bytes& b) {
         const size_t cmap = TableAt(b, "cmap");
         Put16(b, cmap + Get32(b, cmap + 4 + 8 * 2 + 4) + 10, 15);  // entrySelector
       },
       "search fields"},
      {"a character map of 4,294,967,295 groups",
       [](Bytes& b) {
         const size_t cmap = TableAt(b, "cmap"), map = cmap + Get32(b, cmap + 4 + 8 * 2 + 4);
         Put16(b, map, 12);
         Put32(b, map + 12, 0xFFFFFFFF);
       },
       "format 12 runs past"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes face = Changed(face_, c.change);
    std::string why;
    EXPECT_FALSE(ft::CheckFace(face.data(), face.size(), why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // What the layer reads itself stays inside the file, checked or not.
    const ft::FaceFacts facts = ft::ReadFacts(face.data(), face.size());
    ft::DeviceWidths(face.data(), face.size(), 16, 0xFFFF);
    EXPECT_LE(facts.family.size(), face.size());
  }
}

// Every check of the reader at its bound: a row one step past it, refused
// for that check's reason, and a row at it, which passes (or, where a face
// cannot end there, is refused by a later check for a reason of its own).
// The glyphs a case makes are added after the face's own; glyph 3 is the
// space, which has no outline.
TEST_F(FontTables, EveryCheckIsTrippedJustPastItsBoundAndPassedAtIt) {
  const unsigned count = Glyphs(face_);
  ASSERT_EQ(GlyphAt(face_, 3), GlyphAt(face_, 4)) << "glyph 3 has an outline";
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    std::string reason;  // empty: the face passes
  };
  auto length = [](const char* tag, uint32_t n) { return [=](Bytes& b) { Put32(b, Entry(b, tag) + 12, n); }; };
  auto unitsPerEm = [](uint32_t n) { return [=](Bytes& b) { Put16(b, TableAt(b, "head") + 18, n); }; };
  auto glyphs = [](std::vector<Bytes> outlines) { return [=](Bytes& b) { AddGlyphs(b, outlines); }; };
  auto cmap = [](Bytes table) { return [=](Bytes& b) { ReplaceTable(b, "cmap", table); }; };
  auto unicode = [](unsigned platform, unsigned encoding) {
    return [=](Bytes& b) {
      const size_t t = TableAt(b, "cmap");
      for (unsigned i = 0; i < Get16(b, t + 2); ++i) {
        Put16(b, t + 4 + 8 * i, platform);
        Put16(b, t + 6 + 8 * i, encoding);
      }
    };
  };
  // 1,024 components of a glyph of 254 points on one contour (stb_truetype
  // holds 256 for it) make 2^18 points.
  auto manyPoints = [](unsigned components) {
    return [=](Bytes& b) {
      AddGlyphs(b, {Simple({253}, {0x39, 253}), Composite(std::vector<Part>(components, Plain(Glyphs(b))))});
    };
  };
  const Case cases[] = {
      {"twelve bytes", [](Bytes& b) { b.resize(12); }, "directory of 19 tables"},
      {"cut a byte inside the directory", [](Bytes& b) { b.resize(12 + 16 * Get16(b, 4) - 1); }, "directory of"},
      {"cut at the directory's end", [](Bytes& b) { b.resize(12 + 16 * Get16(b, 4)); }, "lies outside the file"},
      {"FFTM a byte past the file's end",
       [](Bytes& b) { Put32(b, Entry(b, "FFTM") + 12, static_cast<uint32_t>(b.size() - TableAt(b, "FFTM") + 1)); },
       "'FFTM' lies outside the file"},
      {"FFTM ending at the file's end",
       [](Bytes& b) { Put32(b, Entry(b, "FFTM") + 12, static_cast<uint32_t>(b.size() - TableAt(b, "FFTM"))); },
       ""},
      {"version 2.0", [](Bytes& b) { Put32(b, 0, 0x00020000); }, "not a TrueType font"},
      {"Apple's version 'true'", [](Bytes& b) { Put32(b, 0, 0x74727565); }, ""},
      {"head of 53 bytes", length("head", 53), "head table is missing or too short"},
      {"head of 54 bytes", length("head", 54), ""},
      {"hhea of 35 bytes", length("hhea", 35), "hhea table is missing or too short"},
      {"hhea of 36 bytes", length("hhea", 36), ""},
      {"maxp of 5 bytes", length("maxp", 5), "maxp table is missing or too short"},
      {"maxp of 6 bytes", length("maxp", 6), ""},
      {"cmap of 3 bytes", length("cmap", 3), "cmap table is missing or too short"},
      {"cmap of 4 bytes", length("cmap", 4), "character maps run past the cmap table"},
      {"no hmtx", length("hmtx", 0), "hmtx table is missing"},
      {"no loca", length("loca", 0), "loca table is missing"},
      {"no glyf", length("glyf", 0), "glyf table is missing"},
      {"15 units per em", unitsPerEm(15), "15 units per em"},
      {"16 units per em", unitsPerEm(16), ""},
      {"16,384 units per em", unitsPerEm(16384), ""},
      {"16,385 units per em", unitsPerEm(16385), "16385 units per em"},
      {"a glyph index of format 1", [](Bytes& b) { LongIndex(b); }, ""},
      {"no glyphs", [](Bytes& b) { Put16(b, TableAt(b, "maxp") + 4, 0); }, "it has no glyphs"},
      {"one glyph",
       [](Bytes& b) {
         Put16(b, TableAt(b, "maxp") + 4, 1);
         Put16(b, TableAt(b, "hhea") + 34, 1);
       },
       ""},
      {"as many metrics as glyphs, hmtx just long enough",
       [](Bytes& b) {
         Put16(b, TableAt(b, "hhea") + 34, Glyphs(b));
         Put32(b, Entry(b, "hmtx") + 12, 4 * Glyphs(b));
       },
       ""},
      {"more metrics than glyphs, hmtx long enough for them",
       [](Bytes& b) {
         Put16(b, TableAt(b, "hhea") + 34, Glyphs(b) + 1);
         Put32(b, Entry(b, "hmtx") + 12, 4 * (Glyphs(b) + 1));
       },
       "horizontal metrics"},
      {"hmtx a byte too short",
       [](Bytes& b) {
         Put16(b, TableAt(b, "hhea") + 34, Glyphs(b));
         Put32(b, Entry(b, "hmtx") + 12, 4 * Glyphs(b) - 1);
       },
       "horizontal metrics"},
      {"loca a byte too short", [](Bytes& b) { Put32(b, Entry(b, "loca") + 12, 2 * (Glyphs(b) + 1) - 1); },
       "loca table"},
      {"loca just long enough", [](Bytes& b) { Put32(b, Entry(b, "loca") + 12, 2 * (Glyphs(b) + 1)); }, ""},
      {"glyph offsets that go backwards",
       [](Bytes& b) { SetLoca(b, 5, GlyphAt(b, 4) - TableAt(b, "glyf") - 2); }, "its glyph 4 ends before it starts"},
      {"glyph offsets that stand still (glyph 4 empty)",
       [](Bytes& b) { SetLoca(b, 5, GlyphAt(b, 4) - TableAt(b, "glyf")); }, ""},
      {"the last glyph ending past glyf",
       [](Bytes& b) { SetLoca(b, Glyphs(b), Get32(b, Entry(b, "glyf") + 12) + 2); }, "lies outside the glyf table"},
      {"the last glyph ending where glyf ends",
       [](Bytes& b) {
         Put32(b, Entry(b, "glyf") + 12, static_cast<uint32_t>(GlyphAt(b, Glyphs(b)) - TableAt(b, "glyf")));
       },
       ""},
      {"a glyph of 9 bytes", glyphs({Bytes(9, 0)}), "shorter than its header"},
      {"a glyph of a header and no contours", glyphs({Bytes(10, 0)}), ""},
      {"a contour's end cut off", glyphs({Cut(Simple({0}, {}), 1)}),
       "the contours of glyph"},
      {"a contour and no flags", glyphs({Simple({0}, {})}), "the flags of glyph"},
      {"a contour and one flag", glyphs({Simple({0}, kStill)}), ""},
      {"a repeated flag without its count", glyphs({Simple({1}, {0x39})}), "the flags of glyph"},
      {"a repeated flag without its count, another glyph after it", glyphs({Simple({1}, {0x39}), kNeighbour}),
       "the flags of glyph"},
      {"a repeated flag with its count", glyphs({Simple({1}, {0x39, 1})}), ""},
      {"contours ending on one point", glyphs({Simple({1, 1}, {0x31, 0x31})}), "do not end in order"},
      {"contours ending on neighbouring points", glyphs({Simple({0, 1}, {0x31, 0x31})}), ""},
      {"a contour of one point off the curve", glyphs({Simple({0}, {0x30})}), "a contour of one point off the curve"},
      {"a short y missing", glyphs({Simple({0}, {0x37, 5})}), "the points of glyph"},
      {"a short x and y", glyphs({Simple({0}, kOnePoint)}), ""},
      {"a word y a byte short", glyphs({Simple({0}, {0x01, 0, 5, 0})}), "the points of glyph"},
      {"a word x and y", glyphs({Simple({0}, {0x01, 0, 5, 0, 7})}), ""},
      {"a component cut inside its glyph number",
       glyphs({Cut(Composite({Plain(3)}), 3)}),
       "the components of glyph"},
      {"a component cut inside its glyph number, another glyph after it",
       glyphs({Cut(Composite({Plain(3)}), 3), kNeighbour}), "the components of glyph"},
      {"a component with byte offsets", glyphs({Composite({Plain(3)})}), ""},
      {"word offsets a byte short", glyphs({Composite({{0x0003, 3, {0, 0, 0}}})}), "the components of glyph"},
      {"word offsets", glyphs({Composite({{0x0003, 3, {0, 0, 0, 0}}})}), ""},
      {"a scale a byte short", glyphs({Composite({{0x000A, 3, {0, 0, 0x40}}})}), "the components of glyph"},
      {"a scale", glyphs({Composite({{0x000A, 3, {0, 0, 0x40, 0}}})}), ""},
      {"x and y scales a byte short", glyphs({Composite({{0x0042, 3, {0, 0, 0x40, 0, 0x40}}})}),
       "the components of glyph"},
      {"x and y scales", glyphs({Composite({{0x0042, 3, {0, 0, 0x40, 0, 0x40, 0}}})}), ""},
      {"a 2 x 2 matrix a byte short", glyphs({Composite({{0x0082, 3, {0, 0, 0x40, 0, 0, 0, 0, 0, 0x40}}})}),
       "the components of glyph"},
      {"a 2 x 2 matrix", glyphs({Composite({{0x0082, 3, {0, 0, 0x40, 0, 0, 0, 0, 0, 0x40, 0}}})}), ""},
      {"a component placed by matching points", glyphs({Composite({{0x0000, 3, {0, 0}}})}), "by matching points"},
      {"a component one past the last glyph", glyphs({Composite({Plain(count + 2)}), {}}),
       "names glyph " + std::to_string(count + 2) + ", which the face does not have"},
      {"a component the last glyph", glyphs({Composite({Plain(count + 1)}), {}}), ""},
      {"a component moved to x 32,001", glyphs({Composite({{0x0003, 3, {0x7D, 0x01, 0, 0}}})}),
       "reach past the coordinates"},
      {"a component moved to x 32,000", glyphs({Composite({{0x0003, 3, {0x7D, 0x00, 0, 0}}})}), ""},
      {"2^18 points and 256 more", manyPoints(1025), "would hold more than 262144 points"},
      {"2^18 points", manyPoints(1024), ""},
      {"components nine deep, each naming the glyph before it", [](Bytes& b) { Chain(b, 9, false); },
       "nests components more than 8 deep"},
      {"components nine deep, each naming the glyph after it", [](Bytes& b) { Chain(b, 9, true); },
       "nests components more than 8 deep"},
      {"components eight deep, each naming the glyph before it", [](Bytes& b) { Chain(b, 8, false); }, ""},
      {"components eight deep, each naming the glyph after it", [](Bytes& b) { Chain(b, 8, true); }, ""},
      {"character maps claimed past the cmap table", [](Bytes& b) { Put16(b, TableAt(b, "cmap") + 2, 0xFFFF); },
       "character maps run past the cmap table"},
      {"a cmap table a byte short of its records",
       [](Bytes& b) { Put32(b, Entry(b, "cmap") + 12, 3 + 8 * Get16(b, TableAt(b, "cmap") + 2)); },
       "character maps run past the cmap table"},
      {"a cmap table just long enough for its records",
       [](Bytes& b) { Put32(b, Entry(b, "cmap") + 12, 4 + 8 * Get16(b, TableAt(b, "cmap") + 2)); },
       "character map lies outside"},
      {"only symbol maps", unicode(3, 0), "no Unicode character map"},
      {"only maps for the whole of Unicode", unicode(3, 10), ""},
      {"a map's format and length cut", cmap(Cut(Cmap(3, 1, Map({0, 4}, 0)), 1)),
       "character map lies outside"},
      {"a map of format 0 as long as its table", cmap(Cmap(3, 1, Map({0, 4}, 0))), ""},
      {"a map of format 0 claiming a byte more", cmap(Cmap(3, 1, Map({0, 7}, 2))), "format 0 runs past"},
      {"a map of format 0 claiming its bytes", cmap(Cmap(3, 1, Map({0, 6}, 2))), ""},
      {"a map of format 6 cut to 9 bytes", cmap(Cmap(3, 1, Map({6, 9, 0, 0}, 1))), "format 6 runs past"},
      {"a map of format 6 a glyph short", cmap(Cmap(0, 3, Map({6, 14, 0, 65, 3, 36, 37}, 0))), "format 6 runs past"},
      {"a map of format 6", cmap(Cmap(0, 3, Map({6, 14, 0, 65, 2, 36, 37}, 0))), ""},
      {"a map of format 12 cut to 15 bytes", cmap(Cmap(3, 10, Map({12, 0, 0, 15, 0, 0, 0}, 1))), "format 12 runs past"},
      {"a map of format 12 a group short", cmap(Cmap(3, 10, Map({12, 0, 0, 28, 0, 0, 0, 2, 0, 65, 0, 70, 0, 36}, 0))),
       "format 12 runs past"},
      {"a map of format 12", cmap(Cmap(3, 10, Map({12, 0, 0, 28, 0, 0, 0, 1, 0, 65, 0, 70, 0, 36}, 0))), ""},
      {"a map of format 13 a group short", cmap(Cmap(3, 10, Map({13, 0, 0, 28, 0, 0, 0, 2, 0, 65, 0, 70, 0, 36}, 0))),
       "format 13 runs past"},
      {"a map of format 13", cmap(Cmap(3, 10, Map({13, 0, 0, 28, 0, 0, 0, 1, 0, 65, 0, 70, 0, 36}, 0))), ""},
      {"a map of format 4 cut to 6 bytes", cmap(Cmap(3, 1, Map({4, 6, 0}, 0))), "format 4 runs past"},
      {"a map of format 4 cut to 13 bytes", cmap(Cmap(3, 1, Map({4, 13, 0, 2, 2, 0}, 1))), "format 4 runs past"},
      {"a map of format 4 of no segments", cmap(Cmap(3, 1, Map({4, 16, 0, 0, 0, 0, 0, 0}, 0))), "format 4 runs past"},
      {"a map of format 4 a byte short of its segment",
       cmap(Cmap(3, 1, Map({4, 24, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1}, 1))),
       "format 4 runs past"},
      {"a map of format 4 of one segment", cmap(Cmap(3, 1, Map({4, 24, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1, 0}, 0))),
       ""},
      {"a segment whose glyph array ends a byte past its table", cmap(Cmap(3, 1, Format4(4, 1))), "format 4 runs past"},
      {"a segment whose glyph array starts an entry late", cmap(Cmap(3, 1, Format4(6, 0))), "format 4 runs past"},
      {"a segment whose glyph array ends with its table", cmap(Cmap(3, 1, Format4(4, 0))), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes face = Changed(face_, c.change);
    std::string why;
    const bool passed = ft::CheckFace(face.data(), face.size(), why);
    if (c.reason.empty()) {
      EXPECT_TRUE(passed) << why;
    } else {
      EXPECT_FALSE(passed);
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
  }
}

TEST_F(FontTables, TablesTheLayerReadsItselfAreReadOnlyWhereTheyHoldWhatTheyClaim) {
  const int glyphs = static_cast<int>(Glyphs(face_));
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    bool widths, os2, post;
  };
  const Case cases[] = {
      {"an hdmx record for 16 ppem", [](Bytes& b) { AddTable(b, "hdmx", Hdmx(b, 1)); }, true, true, true},
      {"an hdmx claiming 32,767 records", [](Bytes& b) { AddTable(b, "hdmx", Hdmx(b, 32767)); }, false, true, true},
      {"an hdmx record shorter than the glyphs",
       [](Bytes& b) {
         Bytes t = Hdmx(b, 1);
         Put32(t, 4, 8);
         t.resize(16);
         AddTable(b, "hdmx", t);
       },
       false, true, true},
      {"an hdmx of four bytes", [](Bytes& b) { AddTable(b, "hdmx", Bytes(4, 0)); }, false, true, true},
      {"OS/2 cut to 60 bytes", [](Bytes& b) { Put32(b, Entry(b, "OS/2") + 12, 60); }, false, false, true},
      {"post cut to 10 bytes", [](Bytes& b) { Put32(b, Entry(b, "post") + 12, 10); }, false, true, false},
      {"a name record past the name table",
       [](Bytes& b) {
         const size_t name = TableAt(b, "name");
         for (unsigned i = 0; i < Get16(b, name + 2); ++i) Put16(b, name + 6 + 12 * i + 10, 0xFFF0);
       },
       false, true, true},
      {"32,767 name records claimed", [](Bytes& b) { Put16(b, TableAt(b, "name") + 2, 0x7FFF); }, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes face = Changed(face_, c.change);
    const uint8_t* widths = ft::DeviceWidths(face.data(), face.size(), 16, glyphs);
    EXPECT_EQ(widths != nullptr, c.widths);
    if (widths != nullptr) {
      EXPECT_EQ(widths[glyphs - 1], 9);
    }
    const ft::FaceFacts facts = ft::ReadFacts(face.data(), face.size());
    EXPECT_EQ(facts.hasOs2, c.os2);
    EXPECT_EQ(facts.hasPost, c.post);
    // None of these tables is one stb_truetype reads: the face still passes.
    std::string why;
    EXPECT_TRUE(ft::CheckFace(face.data(), face.size(), why)) << why;
  }
}

}  // namespace
