// The resources compiled into the program, as the layer serves them.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "layer/core/test_hooks.h"
#include "layer/headless/headless.h"
#include "layer/user/resources.h"
#include "res_bytes.h"
#include "resource.h"

// The sample script's compiled bytes, built beside the tests.
namespace layer {
extern const unsigned char kSampleResources[];
// The array above is declared without a bound, so sizeof cannot measure it here and the length has
// to come as its own symbol.
extern const size_t kSampleResourcesSize;
}  // namespace layer

namespace {

// The tests pass this handle for the program's own resources and never read through it. The string
// lookup treats a null instance as the same program, while the icon and cursor lookups take null
// to mean the system.
HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }

// Installing the headless layer before each test also undoes what the last test hid: a fresh
// install brings hidden resources back, so the tests can run in any order.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override { headless::Install(1024, 768); }
};

// What DrawIcon leaves on a destination pixel of the given colour.
COLORREF Drawn(const std::vector<uint8_t>& mask, const std::vector<COLORREF>& colour, size_t at,
               COLORREF destination) {
  // The mask is applied first and the colour is XORed over the result. Mask 0 with white gives
  // white on any destination; mask 1 with black keeps the destination; mask 1 with white would
  // invert it.
  return (mask[at] ? destination : 0) ^ colour[at];
}

// Mask 1 alone is not enough, since a non-zero XOR colour would still alter the destination.
// Pixels are stored row by row: in a 32-wide image (15, 15) is at 15 * 32 + 15 = 495.
bool Transparent(const layer::IconImage& icon, int x, int y) {
  const size_t at = static_cast<size_t>(y) * icon.width + x;
  return icon.andMask[at] == 1 && icon.xorColour[at] == 0;
}

TEST_F(Resources, EveryIconLoadsAs32By32WithItsTransparency) {
  for (int id : kIconIds) {
    SCOPED_TRACE(id);
    const HICON handle = LoadIconA(Instance(), MAKEINTRESOURCEA(id));
    ASSERT_NE(handle, nullptr);
    const layer::IconImage* icon = layer::IconFromHandle(handle);
    EXPECT_EQ(icon->resourceId, id);
    EXPECT_FALSE(icon->isCursor);
    ASSERT_EQ(icon->width, 32);
    ASSERT_EQ(icon->height, 32);
    // The sizes are asserted, not merely expected, because the loops below index both planes up to
    // 1023.
    ASSERT_EQ(icon->andMask.size(), 32u * 32u);
    ASSERT_EQ(icon->xorColour.size(), 32u * 32u);

    int transparent = 0, border = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const bool clear = Transparent(*icon, x, y);
        transparent += clear;
        // A corner satisfies two of the conditions but is counted once, so a wholly clear border
        // gives 4 * 32 - 4 = 124 pixels, the 4 * 31 expected below.
        if ((x == 0 || y == 0 || x == 31 || y == 31) && clear) ++border;
      }
    }
    if (id == IDI_WALL || id == IDI_WINDOW) {
      EXPECT_EQ(transparent, 0) << "a wall must fill its square to tile";
    } else {
      EXPECT_EQ(border, 4 * 31) << "the surround must be transparent";
      // Fewer than 924 clear pixels means that at least 101 of the 1024 draw something.
      EXPECT_LT(transparent, 32 * 32 - 100) << "the picture must hold something";
    }
  }
}

TEST_F(Resources, LoadImageGivesTheSameIconsAsLoadIcon) {
  for (int id : {IDI_ROOF, IDI_TOWER, IDI_WALL, IDI_WINDOW}) {
    SCOPED_TRACE(id);
    const HANDLE image = LoadImageA(Instance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, LR_DEFAULTSIZE);
    EXPECT_NE(image, nullptr);
    // The handles themselves are compared, so LoadImageA must return the very object LoadIconA
    // does and not an equal copy.
    EXPECT_EQ(image, reinterpret_cast<HANDLE>(LoadIconA(Instance(), MAKEINTRESOURCEA(id))));
  }
}

TEST_F(Resources, TheCastleIconCarriesASmallImage) {
  const layer::IconImage* icon = layer::FindIconResource(Instance(), IDI_CASTLE);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->smallSize, 16);
  ASSERT_EQ(icon->smallAndMask.size(), 16u * 16u);
  ASSERT_EQ(icon->smallXorColour.size(), 16u * 16u);
  int opaque = 0;
  for (uint8_t bit : icon->smallAndMask) opaque += bit == 0;
  // A mask bit of 0 is opaque, and more than 64 of the 256 means over a quarter of the small
  // picture is drawn.
  EXPECT_GT(opaque, 64);
  for (int id : kIconIds) {
    if (id != IDI_CASTLE) {
      // A small size of 0 is how an icon without a small image is told apart, so code that uses
      // the small planes has to test it first.
      EXPECT_EQ(layer::FindIconResource(Instance(), id)->smallSize, 0) << id;
    }
  }
}

TEST_F(Resources, TheMirroredDragonFramesAreMirrors) {
  const std::pair<int, int> pairs[] = {{IDI_DRAGON_LEFT_1, IDI_DRAGON_RIGHT_1},
                                       {IDI_DRAGON_LEFT_2, IDI_DRAGON_RIGHT_2}};
  for (auto [left, right] : pairs) {
    const layer::IconImage* a = layer::FindIconResource(Instance(), left);
    const layer::IconImage* b = layer::FindIconResource(Instance(), right);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Column x of one frame must equal column 31 - x of the other, so 0 pairs with 31 and 15
        // with 16. The masks are compared as well, because equal colours under different masks
        // would draw differently.
        ASSERT_EQ(a->xorColour[y * 32 + x], b->xorColour[y * 32 + 31 - x]) << left << " " << x << "," << y;
        ASSERT_EQ(a->andMask[y * 32 + x], b->andMask[y * 32 + 31 - x]);
      }
    }
  }
}

TEST_F(Resources, TheAimingCursorIsARingWithAWhiteCentre) {
  const HCURSOR handle = LoadCursorA(Instance(), MAKEINTRESOURCEA(IDC_AIM));
  ASSERT_NE(handle, nullptr);
  const layer::IconImage* cursor = layer::IconFromHandle(handle);
  EXPECT_TRUE(cursor->isCursor);
  EXPECT_EQ(cursor->resourceId, IDC_AIM);
  ASSERT_EQ(cursor->width, 32);
  ASSERT_EQ(cursor->height, 32);
  EXPECT_EQ(cursor->hotspotX, 15);
  EXPECT_EQ(cursor->hotspotY, 15);
  // This is the hotspot's own pixel, index 495, so the white centre marks the point the cursor
  // aims at.
  const size_t centre = 15 * 32 + 15;
  // One destination would not settle it: black under an inverting pixel also comes out white.
  // White over all three colours requires mask 0 with a white colour.
  for (COLORREF under : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 190, 255)})
    EXPECT_EQ(Drawn(cursor->andMask, cursor->xorColour, centre, under), RGB(255, 255, 255)) << under;
  // Monochrome: every pixel is transparent, black or white, never inverted.
  for (size_t i = 0; i < cursor->xorColour.size(); ++i) {
    const COLORREF c = cursor->xorColour[i];
    ASSERT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255)) << i;
    // Where the mask keeps the destination, white would invert it, so black is the only colour
    // allowed there. Where the mask is 0, black and white are both plain colours.
    if (cursor->andMask[i]) {
      ASSERT_EQ(c, RGB(0, 0, 0)) << i;
    }
  }
  // The corners lie outside the ring.
  EXPECT_EQ(cursor->andMask[0], 1);
  EXPECT_EQ(cursor->andMask[32 * 32 - 1], 1);
  // An icon id is no cursor, and a cursor id no icon.
  EXPECT_EQ(LoadCursorA(Instance(), MAKEINTRESOURCEA(IDI_TREE)), nullptr);
  // Lookups go by type as well as by id, so an id that exists under the other type still gives
  // null.
  EXPECT_EQ(LoadIconA(Instance(), MAKEINTRESOURCEA(IDC_AIM)), nullptr);
}

TEST_F(Resources, TheArrowComesFromTheSystem) {
  const layer::IconImage* arrow = layer::ArrowCursor();
  EXPECT_EQ(arrow->resourceId, 32512);
  EXPECT_TRUE(arrow->isCursor);
  EXPECT_EQ(arrow->width, 0);
  // The system's arrow is found with a null instance and with the program's, and both give one
  // handle. The checks below show that this does not work the other way round: a null instance
  // finds none of the program's icons or cursors.
  EXPECT_EQ(LoadCursorA(NULL, IDC_ARROW), layer::IconHandle(arrow));
  EXPECT_EQ(LoadCursorA(Instance(), IDC_ARROW), layer::IconHandle(arrow));
  // The system holds none of the program's own resources.
  EXPECT_EQ(LoadCursorA(NULL, MAKEINTRESOURCEA(IDC_AIM)), nullptr);
  EXPECT_EQ(LoadIconA(NULL, MAKEINTRESOURCEA(IDI_CASTLE)), nullptr);
}

// The size counts the terminator, so 9 bytes hold all 8 letters of "Vardholm", 8 bytes hold 7 of
// them and 1 byte holds only the terminator. The returned length is that of the text copied, not
// of the whole string.
TEST_F(Resources, StringsAreCopiedAndTruncatedLikeWindows) {
  struct Case {
    UINT id;
    int size;
    const char* expected;
    int length;
  };
  const Case cases[] = {
      {IDS_TITLE, 100, "Vardholm", 8}, {IDS_CLASS, 100, "VARDHOLM", 8},
      {IDS_TITLE, 9, "Vardholm", 8},   {IDS_TITLE, 8, "Vardhol", 7},
      {IDS_CLASS, 2, "V", 1},          {IDS_TITLE, 1, "", 0},
      {999, 100, "", 0},  // no string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " into " << c.size);
    // The buffer must stay longer than the largest size in the cases, since the byte at index
    // c.size is read after the call.
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(LoadStringA(Instance(), c.id, buffer, c.size), c.length);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
  }
  char untouched = '#';
  // With a size of 0 there is no room even for the terminator, so nothing may be written.
  EXPECT_EQ(LoadStringA(Instance(), IDS_TITLE, &untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
}

TEST_F(Resources, TheAcceleratorsOpenTheAboutBoxWithAlt) {
  const HACCEL handle = LoadAcceleratorsA(Instance(), MAKEINTRESOURCEA(IDA_ACCELERATORS));
  ASSERT_NE(handle, nullptr);
  const layer::AcceleratorTable* table = layer::AcceleratorsFromHandle(handle);
  ASSERT_EQ(table->entries.size(), 2u);
  EXPECT_EQ(table->entries[0].key, '?');
  EXPECT_EQ(table->entries[1].key, '/');
  for (int i = 0; i < 2; ++i) {
    // Equality, not a bit test: FVIRTKEY must be absent too, or the key would be read as a virtual
    // key code and not as a character.
    EXPECT_EQ(table->entries[i].flags, FALT) << "a character accelerator with Alt";
    EXPECT_EQ(table->entries[i].command, IDM_ABOUT);
  }
  // The dialog's id names no accelerator table, so the lookup must fail although a resource with
  // that id exists under another type.
  EXPECT_EQ(LoadAcceleratorsA(Instance(), MAKEINTRESOURCEA(IDD_ABOUT)), nullptr);
}

TEST_F(Resources, AHiddenResourceLoadsAsNothing) {
  // Only an id is passed, with no type, so whatever shares the id is hidden with it. The string
  // check further down depends on this.
  headless::HideResource(IDI_TREE);
  headless::HideResource(IDC_AIM);
  headless::HideResource(IDA_ACCELERATORS);
  EXPECT_EQ(LoadIconA(Instance(), MAKEINTRESOURCEA(IDI_TREE)), nullptr);
  EXPECT_EQ(LoadImageA(Instance(), MAKEINTRESOURCEA(IDI_TREE), IMAGE_ICON, 32, 32, LR_DEFAULTSIZE),
            nullptr);
  EXPECT_EQ(LoadCursorA(Instance(), MAKEINTRESOURCEA(IDC_AIM)), nullptr);
  EXPECT_EQ(LoadAcceleratorsA(Instance(), MAKEINTRESOURCEA(IDA_ACCELERATORS)), nullptr);
  // Hiding hides an id: the class name's string shares the accelerators' id.
  static_assert(IDS_CLASS == IDA_ACCELERATORS, "the string and the table share an id");
  // The buffer starts out non-empty, but only the returned length is checked for the hidden
  // string.
  char buffer[16] = "x";
  EXPECT_EQ(LoadStringA(Instance(), IDS_CLASS, buffer, 16), 0);
  // The others stay, and a fresh install brings the hidden ones back.
  EXPECT_NE(LoadIconA(Instance(), MAKEINTRESOURCEA(IDI_DRAGON_RIGHT_2)), nullptr);
  headless::Install(1024, 768);
  EXPECT_NE(LoadIconA(Instance(), MAKEINTRESOURCEA(IDI_TREE)), nullptr);
}

// ---------------------------------------------- another program's script
// tests/layer/sample/sample.rc, compiled at build time, served by the same
// calls with no knowledge of it.

HINSTANCE Sample() {
  // The static opens the module once, on the first call, so that later calls share one handle. The
  // test that loads a table twice and compares the handles needs both loads to come from the same
  // module.
  static const HINSTANCE module =
      layer::OpenResourceModule(layer::kSampleResources, layer::kSampleResourcesSize);
  return module;
}

// Returns what LoadStringA wrote and checks its length against the terminator. The fill leaves no
// zero byte in the buffer, so this relies on the call ending the text even when the string is
// missing; a missing string then comes back as "".
std::string String(HINSTANCE module, UINT id) {
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  const int length = LoadStringA(module, id, buffer, sizeof buffer);
  EXPECT_EQ(length, static_cast<int>(std::strlen(buffer))) << id;
  return buffer;
}

TEST_F(Resources, AnotherScriptsStringsComeInCodePage1251FromTheLanguageWindowsPicks) {
  EXPECT_EQ(String(Sample(), 17), "Seventeen") << "the neutral one before the German";
  EXPECT_EQ(String(Sample(), 18), "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0") << "UTF-16 to code page 1251";
  EXPECT_EQ(String(Sample(), 60), "") << "an empty string";
  EXPECT_EQ(String(Sample(), 40), "Vierzig") << "no neutral one: the first there is";
  EXPECT_EQ(String(Sample(), 19), "") << "in a block, but not there";
  EXPECT_EQ(String(Sample(), 1000), "") << "no block";
  EXPECT_EQ(String(Sample(), IDS_TITLE), "") << "the game's strings are not the sample's";
  EXPECT_EQ(String(Instance(), IDS_TITLE), "Vardholm") << "nor the sample's the game's";
  EXPECT_EQ(String(nullptr, IDS_TITLE), "Vardholm") << "a null instance is the program";

  // The order among languages: the one asked for, the same primary
  // language, the neutral one, then the first.
  const auto language = [](UINT id, WORD asked) {
    // Strings are stored in blocks of 16, numbered from 1: id 17 is entry 1 of block 2, and id 40
    // is entry 8 of block 3. The language is therefore chosen for a whole block, not for a single
    // string.
    const layer::ResourceBytes block = layer::FindResourceBytes(Sample(), layer::kStringType, id / 16 + 1, asked);
    if (block.data == nullptr) return std::string("none");
    size_t at = 0;
    // Entries have no index and must be walked: each is a 2-byte character count followed by 2
    // bytes a character. An empty one still takes its 2 bytes, so a gap in the ids does not shift
    // the later entries.
    for (UINT i = 0; i < id % 16; ++i) at += 2 + 2 * layer::Little16(block.data + at);
    std::string text;
    // Only the low byte of each UTF-16 unit is kept, which is enough for the ASCII strings
    // compared here but not for the Cyrillic one above.
    for (int i = 0; i < layer::Little16(block.data + at); ++i)
      text += static_cast<char>(block.data[at + 2 + 2 * i]);
    return text;
  };
  // The low 10 bits of a language id are its primary language: 0x0407 and 0x0C07 share 0x07, and
  // 0x040C and 0x100C share 0x0C. Dutch, 0x13, matches neither and so exercises the fallbacks.
  constexpr WORD kGerman = 0x0407, kAustrian = 0x0C07, kFrench = 0x040C, kSwiss = 0x100C, kDutch = 0x0413;
  struct Case {
    UINT id;
    WORD asked;
    const char* expected;
  };
  // String 17 has a neutral version, so Dutch gets "Seventeen". String 40 has none, so Dutch and
  // the neutral request both fall through to the first version, "Vierzig". Austrian and Swiss ids
  // reach the German and French texts by primary language alone.
  const Case cases[] = {
      {17, kGerman, "Siebzehn"},   {17, kAustrian, "Siebzehn"}, {17, kDutch, "Seventeen"},
      {17, 0, "Seventeen"},        {40, kFrench, "Quarante"},   {40, kSwiss, "Quarante"},
      {40, kGerman, "Vierzig"},    {40, kDutch, "Vierzig"},     {40, 0, "Vierzig"},
  };
  for (const Case& c : cases) EXPECT_EQ(language(c.id, c.asked), c.expected) << c.id << " in " << c.asked;
}

TEST_F(Resources, AnotherScriptsAcceleratorsAndIconLoadFromIt) {
  const HACCEL handle = LoadAcceleratorsA(Sample(), MAKEINTRESOURCEA(20));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(LoadAcceleratorsA(Sample(), MAKEINTRESOURCEA(20)), handle) << "one table, loaded once";
  const auto& entries = layer::AcceleratorsFromHandle(handle)->entries;
  ASSERT_EQ(entries.size(), 3u) << "the table ends at the entry marked last";
  // The three entries cover the ways a key is read: a virtual key, a character with Alt, and a
  // plain character with no flags.
  const layer::Accelerator expected[] = {{FVIRTKEY, 0x74 /* VK_F5 */, 61}, {FALT, 'q', 62}, {0, 'n', 63}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].flags, expected[i].flags) << i;
    EXPECT_EQ(entries[i].key, expected[i].key) << i;
    EXPECT_EQ(entries[i].command, expected[i].command) << i;
  }
  EXPECT_EQ(LoadAcceleratorsA(Sample(), MAKEINTRESOURCEA(IDA_ACCELERATORS)), nullptr);

  const HICON icon = LoadIconA(Sample(), MAKEINTRESOURCEA(7));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(layer::IconFromHandle(icon)->width, 32);
  EXPECT_EQ(LoadIconA(Sample(), MAKEINTRESOURCEA(IDI_ROOF)), nullptr);
  // The two modules are checked in both directions: the game's icon id finds nothing in the
  // sample, and the sample's finds nothing in the game.
  EXPECT_EQ(LoadIconA(Instance(), MAKEINTRESOURCEA(7)), nullptr);
}

TEST_F(Resources, ADamagedResourceFileKeepsTheRecordsBeforeTheDamage) {
  // The sample's records up to its accelerator table, whose header then
  // claims more bytes than there are.
  static std::vector<unsigned char> bytes;
  // The bytes are copied so that the linked array stays intact for the other tests. The copy is
  // static because the module is given a bare pointer, and the storage has to outlast the handle's
  // use.
  bytes.assign(layer::kSampleResources, layer::kSampleResources + layer::kSampleResourcesSize);
  size_t at = 0;
  // Every record of the sample is named by ordinals: the type's is at 8.
  while (at < bytes.size() && layer::Little16(&bytes[at + 10]) != layer::kAcceleratorType) {
    // A record starts with its data size and then its header size, 4 bytes each, and the next one
    // begins after both parts, rounded up to a multiple of 4. A record ending at 93 is followed by
    // one at 96.
    at += layer::Little32(&bytes[at + 4]) + layer::Little32(&bytes[at]);
    at = (at + 3) & ~size_t{3};
  }
  // Makes sure the walk stopped on the table and did not run off the end, before the byte below is
  // overwritten.
  ASSERT_LT(at, bytes.size());
  // This is the top byte of the little-endian size, so the record now claims at least 0x7F000000
  // bytes, far more than the file holds.
  bytes[at + 3] = 0x7F;  // the data's size
  const HINSTANCE module = layer::OpenResourceModule(bytes.data(), bytes.size());
  EXPECT_EQ(String(module, 17), "Seventeen") << "the records before the damage stay";
  EXPECT_NE(layer::FindResourceBytes(module, layer::kDialogType, 300).data, nullptr);
  EXPECT_EQ(LoadAcceleratorsA(module, MAKEINTRESOURCEA(20)), nullptr) << "the damaged one is gone";
}

// ------------------------------------------------- the reader's checks
// Every bound the reader checks, each with a file that just passes it and
// one that trips it: a file past a bound loses that resource (or the
// records from it on), and never reads outside its bytes.

// A module over bytes kept for the rest of the run.
HINSTANCE ModuleOf(const res_bytes::Bytes& file) {
  // A deque leaves its elements in place as it grows, so the pointers given to earlier modules
  // stay valid while later files are added.
  static std::deque<res_bytes::Bytes> kept;
  kept.push_back(file);
  return layer::OpenResourceModule(kept.back().data(), kept.back().size());
}

// The image is record 1 and the group, id 5, names it. The group comes last, so cutting a byte off
// the file damages the group's data and leaves the image whole.
res_bytes::Bytes IconFile(const res_bytes::Bytes& image) {
  return res_bytes::File({{layer::kIconType, 1, image}, {layer::kIconGroupType, 5, res_bytes::Group({1})}});
}

// The argument is taken by value, so the caller's bytes are unchanged. The cut must not exceed the
// size, or the unsigned subtraction wraps.
res_bytes::Bytes Shorter(res_bytes::Bytes bytes, size_t by = 1) {
  bytes.resize(bytes.size() - by);
  return bytes;
}

// The record's header, at the file's 32nd byte (after the marker).
res_bytes::Bytes WithHeaderField(res_bytes::Bytes file, size_t offset, uint32_t value) {
  // Writes the value low byte first over four bytes of the first record's header. Offset 0 is the
  // data size and offset 4 the header size.
  for (int i = 0; i < 4; ++i) file[32 + offset + i] = static_cast<unsigned char>(value >> (8 * i));
  return file;
}

// A string block 1 whose string 1 claims `length` characters, of which
// three are there.
res_bytes::Bytes StringFile(unsigned length) {
  // The block is 2 bytes for the empty string 0, 2 for the count and 6 for "abc", 10 in all. A
  // count of 3 ends exactly there, while a count of 4 would need 12.
  res_bytes::Bytes block;
  res_bytes::Put16(block, 0);
  res_bytes::Put16(block, length);
  for (char c : std::string("abc")) res_bytes::Put16(block, static_cast<unsigned char>(c));
  return res_bytes::File({{layer::kStringType, 1, block}});
}

// Each entry is 8 bytes: flags, key, command and padding. No entry carries the flag that marks the
// last one, so only the record's size ends the table: 16 bytes give two entries, and 15 give one
// whole entry with the partial one dropped.
res_bytes::Bytes AcceleratorFile(size_t bytes) {
  res_bytes::Bytes table;
  for (unsigned key : {'a', 'b'}) {
    res_bytes::Put16(table, 0);
    res_bytes::Put16(table, key);
    res_bytes::Put16(table, 100 + key);
    res_bytes::Put16(table, 0);
  }
  table.resize(bytes);
  return res_bytes::File({{layer::kAcceleratorType, 20, table}});
}

// A cursor whose image record holds `bytes` bytes: its hotspot, then the
// image, cut there.
res_bytes::Bytes CursorFile(size_t bytes) {
  res_bytes::Bytes data;
  res_bytes::Put16(data, 3);  // the hotspot
  res_bytes::Put16(data, 4);
  const res_bytes::Bytes image = res_bytes::IconImage({});
  data.insert(data.end(), image.begin(), image.end());
  // The hotspot takes the first 4 bytes, so a length of 4 leaves no image at all and 3 cuts into
  // the hotspot itself.
  data.resize(bytes);
  // Last, so that a read past its end is a read past the file.
  return res_bytes::File({{layer::kCursorGroupType, 6, res_bytes::Group({1}, true)}, {layer::kCursorType, 1, data}});
}

// An accelerator table of one entry in a record whose header is only
// `headerSize` bytes (its size, the header's, the type and the name), then
// string block 1 where the next record would begin.
res_bytes::Bytes ShortHeaderFile(uint32_t headerSize) {
  res_bytes::Bytes file = res_bytes::File({});
  res_bytes::Put32(file, 8);
  res_bytes::Put32(file, headerSize);
  for (unsigned v : {0xFFFFu, unsigned{layer::kAcceleratorType}, 0xFFFFu, 20u}) res_bytes::Put16(file, v);
  // The fields written above come to 4 + 4 + 4 * 2 = 16 bytes, so 16 changes nothing and 15 drops
  // the last byte of the name.
  file.resize(32 + headerSize);
  for (unsigned v : {0x80u, unsigned{'a'}, 101u, 0u}) res_bytes::Put16(file, v);
  while (file.size() % 4 != 0) file.push_back(0);
  const res_bytes::Bytes strings = StringFile(3);
  // The first 32 bytes of the string file are its own marker and are skipped. The strings land at
  // byte 56 for both header sizes: 32 + 16 + 8 is 56, and 32 + 15 + 8 is 55, padded to 56. A
  // reader that accepted the 15-byte header would therefore find them, which is what the test
  // rules out.
  file.insert(file.end(), strings.begin() + 32, strings.end());
  return file;
}

// The palette argument is the colour count written in the header. In the bitmap format a count of
// 0 at 8 bits a pixel means the full 256 colours.
res_bytes::Image Image(int side, int bits, uint32_t palette) {
  res_bytes::Image image;
  image.side = side;
  image.bits = bits;
  image.palette = palette;
  return image;
}
res_bytes::Bytes IconOf(res_bytes::Image image) { return IconFile(res_bytes::IconImage(image)); }
res_bytes::Bytes IconWithHeader(uint32_t headerSize) {
  res_bytes::Image image;
  image.headerSize = headerSize;
  return IconOf(image);
}
// A 32-pixel image whose header gives it `rows` rows, with the bytes of
// that many.
res_bytes::Bytes IconOfRows(int rows) {
  res_bytes::Image image;
  // An icon's header gives the height of the colour rows and the mask rows together, hence twice
  // the picture's own height.
  image.height = 2 * rows;
  res_bytes::Bytes bytes = res_bytes::IconImage(image);
  // A 32-pixel row takes 16 bytes of colour and 4 of mask, so 33 rows add 20 bytes. With the data
  // complete, a refusal can only come from the height and not from missing bytes.
  bytes.resize(bytes.size() + static_cast<size_t>(rows - 32) * (16 + 4));  // 4 bits a pixel, and the mask
  return IconFile(bytes);
}

// Ids 5 and 6 are the group ids the icon and cursor file builders use, so a change there has to be
// made here too.
bool IconLoads(HINSTANCE module) { return LoadIconA(module, MAKEINTRESOURCEA(5)) != nullptr; }
bool CursorLoads(HINSTANCE module) { return LoadCursorA(module, MAKEINTRESOURCEA(6)) != nullptr; }

TEST_F(Resources, EveryCheckOfTheReaderJustPassesAndTrips) {
  const res_bytes::Bytes icon = IconFile(res_bytes::IconImage({}));
  const res_bytes::Bytes image = res_bytes::IconImage({});
  const res_bytes::Bytes group = res_bytes::Group({1});
  const auto groupFile = [&](size_t bytes) {
    res_bytes::Bytes g = group;
    // Only the bytes are cut; the count inside the group still promises one entry. The whole group
    // is a 6-byte header and a 14-byte entry, so 19 bytes cut the entry and 5 cut the header.
    g.resize(bytes);
    return res_bytes::File({{layer::kIconType, 1, image}, {layer::kIconGroupType, 5, g}});
  };
  const auto stringIs = [](const char* want) {
    return [want](HINSTANCE module) {
      // The buffer starts as "#" so that a call that writes nothing does not pass for an empty
      // string.
      char buffer[16] = "#";
      LoadStringA(module, 1, buffer, sizeof buffer);
      return std::string(buffer) == want;
    };
  };
  const auto accelerators = [](size_t want) {
    return [want](HINSTANCE module) {
      const HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCEA(20));
      // The null test has to come first, since a refused table has no entries to count.
      return table != nullptr && layer::AcceleratorsFromHandle(table)->entries.size() == want;
    };
  };
  struct Case {
    const char* what;
    res_bytes::Bytes file;
    std::function<bool(HINSTANCE)> loads;
    bool expected;
  };
  // The last column is what the check returns, not whether the resource loads: stringIs("") with
  // true means that the string must be absent. Neighbouring rows mostly form pairs on either side
  // of one bound, so a moved bound needs both rows changed.
  const Case cases[] = {
      // The group is the file's last record, and its 20 bytes end the file.
      {"a record whose data ends the file", icon, IconLoads, true},
      {"a record whose data runs a byte past the file", Shorter(icon), IconLoads, false},
      {"a record header larger than the file", WithHeaderField(icon, 4, 1u << 30), IconLoads, false},
      {"a record header of 16 bytes, the least", ShortHeaderFile(16), accelerators(1), true},
      {"the record after a header of 16 bytes", ShortHeaderFile(16), stringIs("abc"), true},
      {"a record header of 15 bytes", ShortHeaderFile(15), accelerators(1), false},
      {"the records after a header of 15 bytes", ShortHeaderFile(15), stringIs(""), true},
      {"an image of exactly its bytes", icon, IconLoads, true},
      {"an image a byte short", IconFile(Shorter(image)), IconLoads, false},
      {"an image of 39 bytes", IconFile(Shorter(image, image.size() - 39)), IconLoads, false},
      {"an image header of 40 bytes", IconWithHeader(40), IconLoads, true},
      {"an image header of 39 bytes", IconWithHeader(39), IconLoads, false},
      {"an image 1 pixel wide", IconOf(Image(1, 1, 2)), IconLoads, true},
      {"an image 0 pixels wide", IconOf(Image(0, 1, 2)), IconLoads, false},
      {"an image 256 pixels wide", IconOf(Image(256, 1, 2)), IconLoads, true},
      {"an image 257 pixels wide", IconOf(Image(257, 1, 2)), IconLoads, false},
      {"an image as high as it is wide", IconOfRows(32), IconLoads, true},
      {"an image higher than it is wide", IconOfRows(33), IconLoads, false},
      {"an image of 1 bit a pixel", IconOf(Image(32, 1, 2)), IconLoads, true},
      {"an image of 8 bits a pixel", IconOf(Image(32, 8, 0)), IconLoads, true},
      {"an image of 2 bits a pixel", IconOf(Image(32, 2, 4)), IconLoads, false},
      {"an image of 16 bits a pixel", IconOf(Image(32, 16, 0)), IconLoads, false},
      {"a palette of 256 colours", IconOf(Image(32, 8, 256)), IconLoads, true},
      {"a palette of 257 colours", IconOf(Image(32, 8, 257)), IconLoads, false},
      {"a group of exactly its entries", groupFile(group.size()), IconLoads, true},
      {"a group an entry's byte short", groupFile(group.size() - 1), IconLoads, false},
      {"a group shorter than its header", groupFile(5), IconLoads, false},
      {"a cursor image of its hotspot and image", CursorFile(4 + image.size()), CursorLoads, true},
      {"a cursor image of its hotspot alone", CursorFile(4), CursorLoads, false},
      {"a cursor image shorter than its hotspot", CursorFile(3), CursorLoads, false},
      {"a string ending its block", StringFile(3), stringIs("abc"), true},
      {"a string running past its block", StringFile(4), stringIs(""), true},
      {"an accelerator table of two whole entries", AcceleratorFile(16), accelerators(2), true},
      {"an accelerator table a byte short of two", AcceleratorFile(15), accelerators(1), true},
  };
  // Each case opens a module of its own, so the repeated ids 1, 5, 6 and 20 refer to that case's
  // file only.
  for (const Case& c : cases) EXPECT_EQ(c.loads(ModuleOf(c.file)), c.expected) << c.what;
}

// A group that names one image thousands of times decodes it once; each
// image it names is decoded once.
TEST_F(Resources, AnIconGroupDecodesEachOfItsImagesOnce) {
  const std::vector<int> manyTimes(4000, 1);
  std::vector<int> twoImages = {1, 2, 1, 2, 1};
  const HINSTANCE module = ModuleOf(res_bytes::File({
      {layer::kIconType, 1, res_bytes::IconImage(Image(256, 8, 0))},
      {layer::kIconType, 2, res_bytes::IconImage(Image(16, 4, 16))},
      {layer::kIconGroupType, 5, res_bytes::Group(manyTimes)},
      {layer::kIconGroupType, 6, res_bytes::Group(twoImages)},
  }));
  // The counter is a running total that earlier tests also raise, so only the difference across
  // one load is meaningful.
  size_t before = layer::IconImagesDecoded();
  const HICON many = LoadIconA(module, MAKEINTRESOURCEA(5));
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(layer::IconFromHandle(many)->width, 256);
  EXPECT_EQ(layer::IconImagesDecoded() - before, 1u);
  // The baseline is taken again for the second group. That group also names image 1, already
  // decoded for the first, and still counts 2: images are shared among one group's entries, not
  // between groups.
  before = layer::IconImagesDecoded();
  const HICON two = LoadIconA(module, MAKEINTRESOURCEA(6));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(layer::IconFromHandle(two)->width, 256);
  // The 256-pixel image becomes the icon's main picture and the 16-pixel one its small picture, so
  // both decoded images are used.
  EXPECT_EQ(layer::IconFromHandle(two)->smallSize, 16);
  EXPECT_EQ(layer::IconImagesDecoded() - before, 2u);
}

}  // namespace
