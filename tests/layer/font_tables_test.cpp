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
    Bytes face = face_;
    c.change(face);
    face.shrink_to_fit();
    std::string why;
    EXPECT_FALSE(ft::CheckFace(face.data(), face.size(), why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // What the layer reads itself stays inside the file, checked or not.
    const ft::FaceFacts facts = ft::ReadFacts(face.data(), face.size());
    ft::DeviceWidths(face.data(), face.size(), 16, 0xFFFF);
    EXPECT_LE(facts.family.size(), face.size());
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
    Bytes face = face_;
    c.change(face);
    face.shrink_to_fit();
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
