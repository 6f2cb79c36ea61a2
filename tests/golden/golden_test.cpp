// Golden frames: a scripted game through every state, played through WinMain
// on the headless backend at screen sizes from 640 x 480 to 3840 x 2160,
// widths that are multiples of the vectorised loops' steps and widths that
// are not, under every tier of those loops the machine has. Every frame
// presented is hashed (FNV-1a over its RGB565 pixels, row by row, and a
// 16-bit hash of each of 8 x 8 tiles) and compared with the hashes kept in
// tests/golden/<W>x<H>.txt, made from a build whose frames agree with the
// Windows build under Wine; the English game's at three sizes in
// tests/golden/en/. Every frame must also stand on the screen
// exactly as it was composed. A mismatch names the frame and writes it,
// with a picture of what differs, as PNG files in the build folder's
// golden/ folder.
//
// Each kept frame also says which tiles hold text (or the About box, whose
// size follows its font). Where text is drawn with other faces, or by
// another FreeType, than the kept frames were, those tiles (as kept, and as
// drawn here) cannot be compared, but every other tile still is; the test
// says how many it left out, and fails when it could compare none.
//
// After a deliberate change of drawing, remake the hashes with
//
//   VARDHOLM_GOLDEN_UPDATE=1 ctest --preset native -L golden
//
// and let the parity test (tests/e2e/parity.py, `ctest --preset native -R
// e2e.parity`) vouch for the new frames.
#include <gtest/gtest.h>
#include <png.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "game_fixture.h"
#include "layer/core/test_hooks.h"
#include "simd_tiers.h"

namespace {

constexpr int kTiles = 8;  // across and down
constexpr std::time_t kStartSeconds = 1000000000;

const char* const kStateNames[] = {"Intro",         "Player1Builds", "Player2Builds", "Player1Shoots",
                                   "Player2Shoots", "Player1Won",    "Player2Won"};

struct Size {
  int width, height;
};

std::string SizeName(const Size& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Where the pointer stands for each shot of the match, found with
// tools/aim (aim_solver) for the castles this script builds: the left
// player's two strikes on the right castle, and a shot of the right player
// that misses the left castle (the script checks that it does): over it
// and beyond at the first four sizes, about as hard at the others.
struct Aims {
  Size size;
  POINT strike, miss, secondStrike;
};
const Aims kAims[] = {
    {{640, 480}, {4, 368}, {288, 329}, {337, 398}},
    {{1024, 768}, {376, 656}, {642, 596}, {376, 659}},
    {{1920, 1080}, {445, 958}, {1468, 883}, {448, 958}},
    {{3840, 2160}, {586, 2035}, {3238, 1900}, {589, 2035}},
    {{1366, 768}, {400, 648}, {957, 592}, {406, 654}},
    {{1600, 900}, {418, 779}, {1173, 716}, {421, 779}},
    {{800, 600}, {361, 500}, {436, 444}, {361, 506}},
    {{1280, 1024}, {397, 907}, {878, 851}, {400, 907}},
    {{2560, 1440}, {499, 1319}, {2058, 1224}, {499, 1322}},
    {{1440, 900}, {412, 783}, {1026, 722}, {412, 786}},
};

// The game in its own Russian at every size, and in each other language of
// the script at three (its frames kept in tests/golden/<language>/), played
// with the command line's switch.
struct Language {
  const char* name;         // "" for the game's own
  const char* commandLine;
};
const Language kRussian = {"", ""};
const Language kTranslations[] = {{"en", "--lang=en"}};
const Size kTranslatedSizes[] = {{640, 480}, {1024, 768}, {1920, 1080}};

struct Run {
  Aims aims;
  layer::SimdTier tier;
  Language language;
};
std::string RunName(const Run& run) {
  return (*run.language.name ? std::string(run.language.name) + "_" : std::string()) +
         SizeName(run.aims.size) + "_" + TierName(run.tier);
}
void PrintTo(const Run& run, std::ostream* out) { *out << RunName(run); }
std::vector<Run> Runs() {
  std::vector<Run> runs;
  for (const Aims& aims : kAims)
    for (layer::SimdTier tier : MachineTiers()) runs.push_back({aims, tier, kRussian});
  for (const Language& language : kTranslations)
    for (const Size& size : kTranslatedSizes)
      for (const Aims& aims : kAims)
        if (aims.size.width == size.width && aims.size.height == size.height)
          for (layer::SimdTier tier : MachineTiers()) runs.push_back({aims, tier, language});
  return runs;
}

// A building turn: each part is picked on the palette, then placed on the
// castle's cells (pieces `first` to `last` of its outline, see Piece), one
// click a frame. The eraser takes two parts away, a window goes on an empty
// cell and one on a wall, and the twentieth part spends the budget.
struct Edit {
  PartKind part;
  int first, last;
};
const Edit kBuildStart[] = {{Tower, 0, 3}, {Wall, 4, 13}};
const Edit kBuildEnd[] = {{Empty, 5, 6}, {Window, 5, 5}, {Window, 7, 7}, {Roof, 6, 6}, {Roof, 14, 19}};

// Piece i of a castle: three rows up from the bottom, column by column.
POINT Piece(const Castle& castle, int i) {
  const int column = i / 3, row = 7 - i % 3;
  return {castle.x + 32 * column + 16, castle.y + 32 * row + 16};
}

// Actions run after given frames, the way a player reacts to what is shown.
class Script {
 public:
  // After `frames` more frames, `act`.
  void After(int frames, std::function<void()> act) {
    at_ += frames;
    steps_.push_back({at_, std::move(act)});
  }
  // A press where the pointer is moved to (the game acts on the press; the
  // release would come wherever the game has put the pointer since).
  void Click(int frames, POINT p) {
    After(frames, [p] {
      headless::PushPointer(layer::InputEvent::MouseMove, p.x, p.y);
      headless::PushPointer(layer::InputEvent::LeftDown, p.x, p.y);
    });
  }
  void Move(int frames, POINT p) {
    After(frames, [p] { headless::PushPointer(layer::InputEvent::MouseMove, p.x, p.y); });
  }
  void RunFrame(int frame) {
    for (const Step& step : steps_)
      if (step.frame == frame) step.act();
  }

 private:
  struct Step {
    int frame;
    std::function<void()> act;
  };
  std::vector<Step> steps_;
  int at_ = 0;
};

Script MakeScript(const Aims& aims) {
  const int W = aims.size.width, H = aims.size.height;
  const Castle left = {50, H - 306, {}}, right = {W - 306, H - 306, {}};
  const POINT ready = {55, H - 17};
  auto slot = [](PartKind part) { return POINT{50 + 32 * part + 16, 66}; };
  Script s;
  auto build = [&](const Castle& castle, const Edit* edits, size_t count) {
    for (size_t e = 0; e < count; ++e) {
      s.Click(1, slot(edits[e].part));
      for (int i = edits[e].first; i <= edits[e].last; ++i) s.Click(1, Piece(castle, i));
    }
  };
  // The introduction: the pointer comes over the button, which turns green.
  s.Move(4, {W / 2, H / 3});
  s.Move(3, {ready.x, ready.y});
  s.Click(3, ready);
  // The left castle, with the About box open over running ticks half way
  // (a click on the palette meanwhile is not the game's), and the button
  // pressed too early.
  build(left, kBuildStart, std::size(kBuildStart));
  s.After(1, [] { headless::PushSysChar('/'); });
  s.Click(3, slot(Roof));
  s.After(5, [] { headless::PushKey(VK_RETURN); });
  s.Click(2, ready);
  build(left, kBuildEnd, std::size(kBuildEnd));
  s.Click(2, ready);
  // The right castle, then the battle: a strike, a miss over the left
  // castle, and a strike that wins (the match is cut short: the right
  // castle is down to its last hit point).
  build(right, kBuildStart, std::size(kBuildStart));
  build(right, kBuildEnd, std::size(kBuildEnd));
  s.Click(2, ready);
  s.Click(3, aims.strike);
  s.Click(25, aims.miss);
  s.After(45, [] {
    EXPECT_EQ(hitPoints1, 20) << "the miss struck the left castle";
    hitPoints2 = 1;
  });
  s.Click(0, aims.secondStrike);
  // The victory, acknowledged; the scenery stands still again, then Escape.
  s.Click(20, ready);
  s.After(6, [] { headless::PushKey(VK_ESCAPE); });
  return s;
}

// FNV-1a over the pixels, 16 bits at a time.
constexpr uint64_t kFnvStart = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;

struct FrameHash {
  uint64_t whole = kFnvStart;
  uint64_t tiles[kTiles * kTiles];
};

FrameHash Hash(const layer::Image565& image) {
  FrameHash h;
  std::fill(std::begin(h.tiles), std::end(h.tiles), kFnvStart);
  for (int y = 0; y < image.height; ++y) {
    const uint16_t* row = image.Row(y);
    uint64_t* tiles = h.tiles + y * kTiles / image.height * kTiles;
    for (int t = 0, x = 0; t < kTiles; ++t) {
      uint64_t whole = h.whole, tile = tiles[t];
      for (const int end = (t + 1) * image.width / kTiles; x < end; ++x) {
        whole = (whole ^ row[x]) * kFnvPrime;
        tile = (tile ^ row[x]) * kFnvPrime;
      }
      h.whole = whole;
      tiles[t] = tile;
    }
  }
  return h;
}

uint16_t Fold16(uint64_t h) { return static_cast<uint16_t>(h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48)); }

// One line of the golden file: size, frame number, state, hash, tile hashes,
// and the tiles that hold text (bit row * kTiles + column).
std::string Line(const Size& size, int frame, const std::string& state, const FrameHash& h,
                 uint64_t textTiles) {
  char head[96];
  std::snprintf(head, sizeof head, "%s %4d %-19s %016" PRIx64 " ", SizeName(size).c_str(), frame,
                state.c_str(), h.whole);
  std::string line = head;
  for (uint64_t tile : h.tiles) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04x", Fold16(tile));
    line += hex;
  }
  char mask[20];
  std::snprintf(mask, sizeof mask, " %016" PRIx64, textTiles);
  return line + mask;
}

// The tiles a box of pixels reaches.
uint64_t TilesOfBox(int width, int height, const RECT& box) {
  uint64_t tiles = 0;
  for (int row = box.top * kTiles / height; row <= (box.bottom - 1) * kTiles / height; ++row)
    for (int column = box.left * kTiles / width; column <= (box.right - 1) * kTiles / width; ++column)
      tiles |= uint64_t{1} << (row * kTiles + column);
  return tiles;
}

// The tiles that the game's text reached on its surfaces since the last
// frame (the About box, drawn over a copy of the frame, is found apart).
uint64_t textTilesSeen = 0;
void OnText(const layer::Image565& image, const RECT& box) {
  if ((backBuffer != nullptr && &image == &layer::SurfaceImage(*backBuffer)) ||
      (primarySurface != nullptr && &image == &layer::SurfaceImage(*primarySurface)))
    textTilesSeen |= TilesOfBox(image.width, image.height, box);
}

// Field `index` of a line (0: the size), or "" when it has none.
std::string FieldOf(const std::string& line, int index) {
  std::istringstream in(line);
  std::string field;
  for (int i = 0; i <= index; ++i) in >> field;
  return in ? field : std::string();
}

// The tile hashes of a line, or an empty list.
std::vector<uint16_t> TilesOf(const std::string& line) {
  const std::string hex = FieldOf(line, 4);
  std::vector<uint16_t> tiles;
  for (size_t i = 0; hex.size() == 4 * kTiles * kTiles && i < hex.size(); i += 4)
    tiles.push_back(static_cast<uint16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
  return tiles;
}

// The state, the hash and the text's tiles of a line (none kept: every tile).
std::string StateOf(const std::string& line) { return FieldOf(line, 2); }
std::string HashOf(const std::string& line) { return FieldOf(line, 3); }
uint64_t TextTilesOf(const std::string& line) {
  const std::string mask = FieldOf(line, 5);
  return mask.size() == 16 ? std::stoull(mask, nullptr, 16) : ~uint64_t{0};
}

// An RGB picture to write as PNG.
struct Picture {
  int width, height;
  std::vector<unsigned char> rgb;
  Picture(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {}
  void Set(int x, int y, COLORREF c) {
    unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = GetRValue(c);
    p[1] = GetGValue(c);
    p[2] = GetBValue(c);
  }
  bool Write(const std::string& path) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  }
};

Picture AsShown(const layer::Image565& image) {
  Picture picture(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) picture.Set(x, y, layer::FromRgb565(image.Row(y)[x]));
  return picture;
}

// A pixel of the picture, faded to a light grey, where nothing differs.
COLORREF Faded(uint16_t pixel) {
  const COLORREF c = layer::FromRgb565(pixel);
  const int grey = 170 + (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 9;
  return RGB(grey, grey, grey);
}

class GoldenFrames : public ::testing::TestWithParam<Run> {
 protected:
  void SetUp() override {
    size = GetParam().aims.size;
    outputDir = std::string(VARDHOLM_BINARY_DIR) + "/golden";
    if (*GetParam().language.name) outputDir += std::string("/") + GetParam().language.name;
    std::filesystem::create_directories(outputDir);
  }

  // The frame just presented: its line, and whether the screen shows it as
  // it was composed (the back buffer after a tick, the primary surface's
  // own drawing before the first; the About box over it while it is open).
  void OnFrame(int frame) {
    const layer::Image565& screen = headless::Screen();
    std::string state = kStateNames[GameState];
    if (layer::DialogOpen()) state += "+About";
    statesSeen[GameState] = true;
    aboutSeen = aboutSeen || layer::DialogOpen();

    const layer::Image565& composed = layer::SurfaceImage(frame == 1 ? *primarySurface : *backBuffer);
    if (expected.width != composed.width || expected.height != composed.height)
      expected.Resize(composed.width, composed.height);
    std::copy(composed.Pixels().begin(), composed.Pixels().end(), expected.Pixels().begin());
    // A frame shown again with nothing drawn (under the About box, or as it
    // closes) still holds the text it held.
    if (textTilesSeen == 0) textTilesSeen = lastFrameText;
    lastFrameText = textTilesSeen;
    uint64_t textTiles = textTilesSeen;
    textTilesSeen = 0;
    if (layer::DialogOpen()) {
      // The box's size follows its font: all of it counts as text.
      layer::DrawDialog(expected);
      RECT box = {expected.width, expected.height, 0, 0};
      for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
          if (expected.Row(y)[x] != composed.Row(y)[x]) {
            box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                   std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
          }
      if (box.left < box.right) textTiles |= TilesOfBox(expected.width, expected.height, box);
    }
    lines.push_back(Line(size, frame, state, Hash(screen), textTiles));
    if (screen.Pixels() == expected.Pixels() || presentFaults++ >= 3) return;
    const std::string base = outputDir + "/" + SizeName(size) + "-" + std::to_string(frame) + "-screen";
    Picture diff(screen.width, screen.height);
    for (int y = 0; y < screen.height; ++y)
      for (int x = 0; x < screen.width; ++x) {
        const uint16_t shown = screen.Row(y)[x], want = expected.Row(y)[x];
        diff.Set(x, y, shown == want ? Faded(shown) : RGB(255, 0, 0));
      }
    AsShown(screen).Write(base + ".png");
    diff.Write(base + "-diff.png");
    ADD_FAILURE() << SizeName(size) << " frame " << frame << " (" << state
                  << "): the screen is not the frame composed; wrote " << base << ".png and "
                  << base << "-diff.png";
  }

  // A frame whose hash is not the kept one: the frame, and a picture with
  // the tiles that differ in their colours, framed in red, and the rest
  // faded. Returns how many tiles differ.
  int WriteMismatch(int frame, const std::string& want, bool write) {
    const layer::Image565& screen = headless::Screen();
    const std::vector<uint16_t> tiles = TilesOf(want);
    const FrameHash now = Hash(screen);
    auto differs = [&](int t) { return tiles.empty() || tiles[t] != Fold16(now.tiles[t]); };
    int count = 0;
    for (int t = 0; t < kTiles * kTiles; ++t) count += differs(t);
    if (!write) return count;
    Picture diff(screen.width, screen.height);
    for (int y = 0; y < screen.height; ++y)
      for (int x = 0; x < screen.width; ++x) {
        const int row = y * kTiles / screen.height, column = x * kTiles / screen.width;
        const uint16_t pixel = screen.Row(y)[x];
        COLORREF shown = Faded(pixel);
        if (differs(row * kTiles + column)) {
          const bool edge = (y + 1) * kTiles / screen.height != row || (y - 1) * kTiles / screen.height != row ||
                            (x + 1) * kTiles / screen.width != column || (x - 1) * kTiles / screen.width != column;
          shown = edge ? RGB(255, 0, 0) : layer::FromRgb565(pixel);
        }
        diff.Set(x, y, shown);
      }
    const std::string base = outputDir + "/" + SizeName(size) + "-" + std::to_string(frame);
    AsShown(screen).Write(base + ".png");
    diff.Write(base + "-diff.png");
    mismatchFiles.push_back(base + ".png");
    return count;
  }

  Size size{};
  std::string outputDir;
  std::vector<std::string> lines;
  layer::Image565 expected;  // the frame as composed, with the About box over it when open
  bool statesSeen[7] = {};
  bool aboutSeen = false;
  uint64_t lastFrameText = 0;
  int presentFaults = 0;
  std::vector<std::string> mismatchFiles;
};

TEST_P(GoldenFrames, EveryFrameOfAScriptedGameIsTheKeptOne) {
  const Language& language = GetParam().language;
  const std::string folder = std::string(VARDHOLM_SOURCE_DIR) + "/tests/golden/" +
                             (*language.name ? std::string(language.name) + "/" : std::string());
  const std::string file = folder + SizeName(size) + ".txt";
  const bool update = std::getenv("VARDHOLM_GOLDEN_UPDATE") != nullptr;
  if (update && (GetParam().tier != layer::MachineSimdTier() ||
                 std::getenv("VARDHOLM_GOLDEN_OTHER_FACES") != nullptr))
    GTEST_SKIP() << "the kept frames are written once, under the machine's own tier";
  TierInForce tier(GetParam().tier);
  std::vector<std::string> kept;
  std::string keptFonts;
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# fonts: ", 0) == 0) keptFonts = line.substr(9);
      else if (!line.empty() && line[0] != '#') kept.push_back(line);
    }
  }
  ASSERT_TRUE(update || !kept.empty()) << "no hashes in " << file;

  // Each frame is compared as it comes, whole and tile by tile without the
  // text (which of the two counts is known when the faces are, at the
  // end), so that the first mismatching frames are the ones written out.
  struct Mismatch {
    std::string what;
    int tilesWithout;  // tiles that differ, of those without text here or there
  };
  ResetGame(size.width, size.height);
  headless::SetClock(kStartSeconds);
  Script script = MakeScript(GetParam().aims);
  int frame = 0, tilesLeftOut = 0;
  std::vector<Mismatch> mismatches;
  textTilesSeen = 0;
  layer::WatchText(OnText);
  auto compare = [&](size_t i) {
    const uint64_t text = TextTilesOf(lines[i]) | TextTilesOf(kept[i]);
    const std::vector<uint16_t> keptTiles = TilesOf(kept[i]), tiles = TilesOf(lines[i]);
    int without = 0;
    for (int t = 0; t < kTiles * kTiles; ++t) {
      if ((text >> t) & 1) ++tilesLeftOut;
      else without += keptTiles.empty() || keptTiles[t] != tiles[t];
    }
    if (lines[i] == kept[i]) return;
    const int differ = WriteMismatch(frame, kept[i], mismatchFiles.size() < 3);
    std::ostringstream what;
    what << "frame " << frame << " (" << StateOf(lines[i]) << "): " << HashOf(lines[i]) << ", kept "
         << HashOf(kept[i]) << " (" << StateOf(kept[i]) << "); " << differ << " of "
         << kTiles * kTiles << " tiles differ, " << without << " of them without text";
    mismatches.push_back({what.str(), without});
  };
  headless::OnPresent([&] {
    ++frame;
    OnFrame(frame);
    const size_t i = static_cast<size_t>(frame - 1);
    if (!update && i < kept.size()) compare(i);
    headless::SetClock(kStartSeconds + frame / 20);
    script.RunFrame(frame);
  });
  std::string commandLine = language.commandLine;
  EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), NULL, &commandLine[0],
                    SW_SHOWNORMAL),
            0);
  headless::OnPresent(nullptr);
  layer::WatchText(nullptr);

  // The script still plays what it says, whatever the pictures.
  for (int state = Intro; state <= Player1Won; ++state)
    EXPECT_TRUE(statesSeen[state]) << "the script never reached " << kStateNames[state];
  EXPECT_TRUE(aboutSeen) << "the About box never opened";

  const std::string fonts = layer::FontEnvironment();
  if (update) {
    std::filesystem::create_directories(folder);
    std::ofstream out(file);
    out << "# Golden frames of tests/golden/golden_test.cpp at " << SizeName(size)
        << (*language.name ? std::string(" in ") + language.name : std::string())
        << ": size, frame, state, FNV-1a of the pixels, 16-bit hashes of 8 x 8 tiles,\n"
        << "# the tiles that hold text or the About box (bit row * 8 + column).\n"
        << "# fonts: " << fonts << "\n";
    for (const std::string& line : lines) out << line << "\n";
    ASSERT_TRUE(out.good()) << "could not write " << file;
    std::printf("wrote %zu frames to %s\n", lines.size(), file.c_str());
    return;
  }
  EXPECT_EQ(lines.size(), kept.size()) << "the script made another number of frames";
  // With other faces, only the tiles without text count
  // (VARDHOLM_GOLDEN_OTHER_FACES=1 compares so with these faces too).
  const bool sameFaces = fonts == keptFonts && std::getenv("VARDHOLM_GOLDEN_OTHER_FACES") == nullptr;
  const int tilesCompared = static_cast<int>(std::min(lines.size(), kept.size())) * kTiles * kTiles;
  if (!sameFaces) {
    std::printf("compared without the tiles of text (faces here: %s; kept: %s): "
                "%d of %d tiles hold text and were not compared\n",
                fonts.c_str(), keptFonts.c_str(), tilesLeftOut, tilesCompared);
    ASSERT_LT(tilesLeftOut, tilesCompared) << "no tile without text: nothing could be compared";
    mismatches.erase(std::remove_if(mismatches.begin(), mismatches.end(),
                                    [](const Mismatch& m) { return m.tilesWithout == 0; }),
                     mismatches.end());
  }
  if (!mismatches.empty()) {
    std::ostringstream names;
    for (size_t k = 0; k < mismatches.size() && k < 10; ++k) names << "\n  " << mismatches[k].what;
    if (mismatches.size() > 10) names << "\n  ...";
    std::ostringstream files;
    for (const std::string& f : mismatchFiles) files << "\n  " << f << " (and -diff.png)";
    ADD_FAILURE() << mismatches.size() << " of " << lines.size() << " frames at " << SizeName(size)
                  << " differ from " << file << (sameFaces ? "" : " in tiles without text") << ":"
                  << names.str() << "\nwritten:" << files.str();
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GoldenFrames, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<Run>& info) {
                           return RunName(info.param);
                         });

}  // namespace
