// Fonts and text of our layer: GDI's sizes, the opaque boxes of TextOutA and
// DrawTextA, justification, code page 1251 and the font cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layer/core/codepage.h"
#include "layer/core/test_hooks.h"
#include "layer/gdi/font_cache.h"
#include "layer/gdi/font_mapping.h"
#include "layer/gdi/gdi_objects.h"


namespace {

const COLORREF kPaper = RGB(10, 40, 90);   // what the image holds before drawing
const COLORREF kBox = RGB(200, 200, 200);  // the text's background colour

struct Extent {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty = true;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A small image with a context on it, in the default state.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image.Resize(400, 200);
    Clear();
    hdc = layer::AcquireContext(&image);
    ASSERT_NE(hdc, nullptr);
    SetBkColor(hdc, kBox);
  }
  void TearDown() override {
    if (hdc != nullptr) {
      SelectObject(hdc, layer::StockSystemFont());
      layer::ReleaseContext(hdc);
    }
    for (HFONT font : fonts) DeleteObject(font);
  }
  void Clear() { std::fill(image.Pixels().begin(), image.Pixels().end(), layer::ToRgb565(kPaper)); }

  // The game's font: thin, italic, underlined, Cyrillic, decorative "MyFont".
  HFONT GameFont(int height, int width, bool underline = true, bool italic = true) {
    HFONT font = CreateFontA(height, width, 0, 0, FW_THIN, italic, underline, FALSE,
                             RUSSIAN_CHARSET, OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, FF_DECORATIVE | DEFAULT_PITCH, "MyFont");
    fonts.push_back(font);
    return font;
  }
  // An upright, plain font, so that no glyph pixel leaves its box.
  HFONT PlainFont(int height, int width = 0) { return GameFont(height, width, false, false); }

  // The pixels no longer holding the paper colour.
  Extent Changed() const { return ExtentWhere([](uint16_t p) { return p != layer::ToRgb565(kPaper); }); }
  Extent OfColour(COLORREF colour) const {
    uint16_t want = layer::ToRgb565(colour);
    return ExtentWhere([want](uint16_t p) { return p == want; });
  }
  // The smallest rectangle holding every pixel of rows top to bottom - 1
  // (all rows by default) for which pred holds.
  template <typename Pred>
  Extent ExtentWhere(Pred pred, int top = 0, int bottom = -1) const {
    Extent e;
    if (bottom < 0) bottom = image.height;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < image.width; ++x)
        if (pred(image.Row(y)[x])) {
          if (e.empty) e = {x, y, x + 1, y + 1, false};
          e.left = std::min(e.left, x);
          e.right = std::max(e.right, x + 1);
          e.top = std::min(e.top, y);
          e.bottom = std::max(e.bottom, y + 1);
        }
    return e;
  }
  // The width of a run of text, from the box TextOutA draws for it.
  int BoxWidth(const char* text) {
    Clear();
    TextOutA(hdc, 0, 0, text, static_cast<int>(std::strlen(text)));
    Extent e = OfColour(kBox);
    Clear();
    return e.empty ? 0 : e.right;
  }
  // Whether the selected font's face has the metrics of Arial (Arial
  // itself or Liberation Sans), with which the Windows build was measured.
  bool HasArialMetrics() {
    HGDIOBJ font = SelectObject(hdc, layer::StockSystemFont());
    SelectObject(hdc, font);
    std::string file = layer::FontFileOf(reinterpret_cast<HFONT>(font));
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return file.find("liberationsans") != std::string::npos || file.find("arial") != std::string::npos;
  }
  Extent BoxInRows(int top, int bottom) const {
    const uint16_t want = layer::ToRgb565(kBox);
    return ExtentWhere([want](uint16_t p) { return p == want; }, top, bottom);
  }

  layer::Image565 image;
  HDC hdc = nullptr;
  std::vector<HFONT> fonts;
};

// A positive height asks for the cell: the face is sized at the whole em
// nearest to it and the cell is the rounded ascent plus the rounded
// descent, so the box may be a row shorter or taller than asked (the
// Windows build gives 8 -> 7, 13 -> 14, 18 -> 17, 24 -> 23 with faces of
// Arial's metrics); glyphs stay within those rows. A negative height is
// the em, so the cell is taller.
TEST_F(TextTest, PositiveHeightIsTheCellOfTheNearestWholeEm) {
  SelectObject(hdc, GameFont(12, 6));
  if (!HasArialMetrics()) GTEST_SKIP() << "the cells below are those of Arial's metrics";
  struct Case {
    int height, cell;
  } cases[] = {{8, 7}, {10, 10}, {12, 12}, {13, 14}, {15, 15}, {16, 16}, {18, 17}, {24, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    SelectObject(hdc, GameFont(c.height, c.height / 2));
    Clear();
    TextOutA(hdc, 30, 20, "\xC9\xF3\xE3gjp|", 7);  // "Йуг" and descenders
    Extent e = Changed();
    ASSERT_FALSE(e.empty);
    EXPECT_EQ(e.top, 20);
    EXPECT_EQ(e.bottom, 20 + c.cell);
    EXPECT_EQ(e.left, 30);
  }
  SelectObject(hdc, PlainFont(-20));
  Clear();
  TextOutA(hdc, 0, 0, "Ag", 2);
  EXPECT_GT(OfColour(kBox).Height(), 20);
}

// The game's fonts measure as the Windows build shows them (GetTextMetrics
// and GetTextExtentPoint32 under Wine, Liberation Sans): the cell, the
// underline's rows and the widths of the game's texts. The message font at
// W / 80 has the face's own width; smallFont (15, 9) is stretched.
TEST_F(TextTest, GameFontsMeasureAsTheWindowsBuild) {
  SelectObject(hdc, GameFont(12, 6));
  if (!HasArialMetrics()) GTEST_SKIP() << "the widths below are those of Arial's metrics";
  const char* texts[] = {
      "\xC3\xCE\xD2\xCE\xC2\xCE",  // "ГОТОВО"
      "\xC8\xF1\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xED\xEE \xE4\xE5\xF2\xE0\xEB\xE5\xE9: 10/20",  // "Использовано деталей: 10/20"
      ("\xC8\xE3\xF0\xEE\xEA" "1. \xC2\xE0\xF8\xE0 \xEE\xF7\xE5\xF0\xE5\xE4\xFC \xF1\xF2\xF0\xE5\xEB\xFF\xF2\xFC."),  // "Игрок1. Ваша очередь стрелять."
      "Front buffer (F12 to quit)",
  };
  struct Case {
    int height, width;  // 0, 0: the System font
    int cell, underlineTop, underlineRows;
    int widths[4];  // 0: not measured
  } cases[] = {
      {8, 4, 7, 6, 1, {28, 102, 116, 76}},       // message font at 640 x 480
      {10, 5, 10, 8, 1, {38, 130, 148, 103}},    // 800 x 600
      {12, 6, 12, 10, 1, {47, 154, 175, 119}},   // 1024 x 768
      {16, 8, 16, 13, 1, {59, 202, 228, 157}},   // 1280 x 1024
      {24, 12, 23, 19, 2, {86, 304, 343, 233}},  // 1920 x 1080
      {15, 9, 15, 12, 1, {64, 211, 244, 167}},   // smallFont
      {0, 0, 16, 0, 0, {0, 0, 0, 140}},          // System: its ASCII text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << "/" << c.width);
    SelectObject(hdc, c.height == 0 ? static_cast<HGDIOBJ>(layer::StockSystemFont())
                                    : static_cast<HGDIOBJ>(GameFont(c.height, c.width)));
    SetTextJustification(hdc, 0, 0);
    for (int i = 0; i < 4; ++i) {
      if (c.widths[i] != 0) {
        EXPECT_EQ(BoxWidth(texts[i]), c.widths[i]) << texts[i];
      }
    }
    // Spaces draw only the box and the underline.
    Clear();
    TextOutA(hdc, 10, 20, "    ", 4);
    Extent cell = Changed();
    EXPECT_EQ(cell.top, 20);
    EXPECT_EQ(cell.Height(), c.cell);
    int first = -1, rows = 0;
    for (int y = 20; y < 20 + c.cell; ++y)
      if (image.Row(y)[10] == 0) {
        if (first < 0) first = y - 20;
        ++rows;
      }
    EXPECT_EQ(rows, c.underlineRows);
    if (c.underlineRows > 0) {
      EXPECT_EQ(first, c.underlineTop);
    }
  }
}

// The width argument is the average character width: doubling it roughly
// doubles the text, and zero gives the face's natural proportions.
TEST_F(TextTest, WidthArgumentScalesTheText) {
  const char* text = "\xC2\xE0\xF0\xE4\xF5\xEE\xEB\xFC\xEC abcdefgh";  // "Вардхольм abcdefgh"
  SelectObject(hdc, PlainFont(16, 4));
  int narrow = BoxWidth(text);
  SelectObject(hdc, PlainFont(16, 8));
  int wide = BoxWidth(text);
  SelectObject(hdc, PlainFont(16, 0));
  int natural = BoxWidth(text);
  SelectObject(hdc, PlainFont(16, 11));
  int wider = BoxWidth(text);
  EXPECT_NEAR(wide, 2 * narrow, 0.12 * wide);
  EXPECT_GT(natural, narrow);
  EXPECT_GT(wider, wide);
  // At height 16 the face's own average width is 8 (Arial's metrics), and
  // asking for exactly that changes nothing, as in the Windows build.
  if (HasArialMetrics()) {
    EXPECT_EQ(natural, wide);
  }
  // A width of 8 over 18 characters of ordinary text is about 8 per character.
  EXPECT_NEAR(wide, 8 * 18, 0.3 * 8 * 18);
}

// TextOutA in opaque mode: a box of the background colour from (x, y), as
// wide as the text and a cell high, then black glyphs inside; transparent
// mode leaves the background alone. Widths add up character by character.
TEST_F(TextTest, TextOutDrawsAnOpaqueBoxAsLargeAsTheText) {
  SelectObject(hdc, PlainFont(15, 9));
  int whole = BoxWidth("Hello");
  int sum = BoxWidth("H") + BoxWidth("e") + 2 * BoxWidth("l") + BoxWidth("o");
  EXPECT_EQ(whole, sum);

  TextOutA(hdc, 50, 60, "Hello", 5);
  Extent changed = Changed();
  EXPECT_EQ(changed.left, 50);
  EXPECT_EQ(changed.top, 60);
  EXPECT_EQ(changed.Width(), whole);
  EXPECT_EQ(changed.Height(), 15);
  EXPECT_EQ(image.Row(60)[50], layer::ToRgb565(kBox));  // above the "H"
  // Dark glyphs: a thin face leaves few pixels fully black, but many dark.
  EXPECT_FALSE(ExtentWhere([](uint16_t p) { return GetRValue(layer::FromRgb565(p)) < 120; }).empty);

  // Every pixel of the box is background, text or a blend of the two.
  int blended = 0;
  for (int y = 60; y < 75; ++y)
    for (int x = 50; x < 50 + whole; ++x) {
      COLORREF c = layer::FromRgb565(image.Row(y)[x]);
      EXPECT_EQ(GetRValue(c) / 8, GetBValue(c) / 8) << x << "," << y;  // grey, never paper
      if (c != layer::FromRgb565(layer::ToRgb565(kBox)) && c != RGB(0, 0, 0)) ++blended;
    }
  EXPECT_GT(blended, 0);  // anti-aliased edges

  Clear();
  SetBkMode(hdc, TRANSPARENT);
  TextOutA(hdc, 50, 60, "Hello", 5);
  EXPECT_TRUE(OfColour(kBox).empty);
  EXPECT_EQ(image.Row(60)[50], layer::ToRgb565(kPaper));
  EXPECT_FALSE(Changed().empty);
}

// The default font is the System font: bold, a 16-pixel cell; the start-up
// text draws in yellow on blue.
TEST_F(TextTest, OpaqueTextIsTransparentTextOverItsBox) {
  // On a background a 16-bit display shows exactly (white, here over the
  // whole image), opaque text is the same picture as transparent text, glyph
  // overlaps of the italic font and the image's edges included.
  const char* text = "\xC2\xE0\xF0\xE4\xF5\xEE\xEB\xFC\xEC WAVY fjord \xC6\xD8\xE9 .,";
  const int length = static_cast<int>(std::strlen(text));
  struct Case {
    int height, width;
    bool italic;
    int x;
  };
  const Case cases[] = {{24, 12, true, 5}, {24, 12, false, 3}, {12, 6, true, 1}, {46, 23, true, 2},
                        {24, 12, true, -7}, {24, 12, true, 180}};
  for (const Case& k : cases) {
    SelectObject(hdc, GameFont(k.height, k.width, false, k.italic));
    SetTextColor(hdc, RGB(20, 30, 160));
    SetBkColor(hdc, RGB(255, 255, 255));
    auto white = [&] { std::fill(image.Pixels().begin(), image.Pixels().end(), uint16_t{0xFFFF}); };
    white();
    SetBkMode(hdc, OPAQUE);
    TextOutA(hdc, k.x, 10, text, length);
    const std::vector<uint16_t> opaque = image.Pixels();
    white();
    SetBkMode(hdc, TRANSPARENT);
    TextOutA(hdc, k.x, 10, text, length);
    EXPECT_EQ(image.Pixels(), opaque) << "font " << k.height << " x " << k.width << " at " << k.x;
  }
}

TEST_F(TextTest, SystemFontHasASixteenPixelCell) {
  SetBkColor(hdc, RGB(0, 0, 255));
  SetTextColor(hdc, RGB(255, 255, 0));
  TextOutA(hdc, 0, 100, "Front buffer (F12 to quit)", 26);
  Extent box = OfColour(RGB(0, 0, 255));
  EXPECT_EQ(box.top, 100);
  EXPECT_EQ(box.Height(), 16);
  EXPECT_EQ(box.left, 0);
  EXPECT_GT(box.Width(), 26 * 5);
  EXPECT_LT(box.Width(), 26 * 10);
  EXPECT_FALSE(OfColour(RGB(255, 255, 0)).empty);
}

// The underline is a solid row of the text colour across the whole box.
TEST_F(TextTest, UnderlineSpansTheText) {
  SelectObject(hdc, GameFont(15, 9));
  TextOutA(hdc, 20, 30, "a  b", 4);
  Extent box = OfColour(kBox);
  int fullRows = 0;
  for (int y = 30; y < 45; ++y) {
    bool full = true;
    for (int x = box.left; x < box.right; ++x) full = full && image.Row(y)[x] == 0;
    fullRows += full;
  }
  EXPECT_GE(fullRows, 1);
  EXPECT_LE(fullRows, 3);
}

// DT_CENTER without DT_SINGLELINE: lines split at line feeds (CR LF is one
// break), each centred on its own width with its own box, stacked by the
// cell height from the top; empty lines take their height and draw nothing.
TEST_F(TextTest, DrawTextCentresEachLineOnItsOwnWidth) {
  const int cell = 12;
  SelectObject(hdc, PlainFont(cell, 6));
  const char* lines[] = {"", "AAAA", "BB", "", "C C C C C", "DDD"};
  const int widths[] = {0, BoxWidth("AAAA"), BoxWidth("BB"), 0, BoxWidth("C C C C C"),
                        BoxWidth("DDD")};
  RECT rect = {7, 5, 7 + 301, 195};
  int height = DrawTextA(hdc, "\nAAAA\nBB\r\n\nC C C C C\nDDD", -1, &rect, DT_CENTER);
  EXPECT_EQ(height, 6 * cell);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(lines[i]);
    Extent e = BoxInRows(5 + i * cell, 5 + (i + 1) * cell);
    if (widths[i] == 0) {
      EXPECT_TRUE(e.empty);
      continue;
    }
    ASSERT_FALSE(e.empty);
    EXPECT_EQ(e.top, 5 + i * cell);
    EXPECT_EQ(e.Height(), cell);
    EXPECT_EQ(e.Width(), widths[i]);
    int difference = 301 - widths[i];
    EXPECT_EQ(e.left, 7 + (difference - (difference & 1)) / 2);
  }
  EXPECT_TRUE(BoxInRows(5 + 6 * cell, 200).empty);
  EXPECT_EQ(Changed().top, 5 + cell);
}

// DT_WORDBREAK: a line wider than the rectangle breaks after its last word
// that fits, the spaces at the break dropped; a word wider than the
// rectangle stands alone, uncut, so a rectangle of no width, or turned
// inside out (its right edge left of its left), holds one word a line.
// Each case's lines are drawn from the left; an empty line draws nothing.
TEST_F(TextTest, DrawTextBreaksLinesAtTheWordsThatFit) {
  const int cell = 12;
  SelectObject(hdc, PlainFont(cell, 6));
  struct Case {
    const char* text;
    const char* fits;  // the rectangle is as wide as this text's box, and `wider` more
    UINT format;
    std::vector<const char*> lines;
    int wider = 0;
  } cases[] = {
      {"aa bb cc", "aa bb", DT_WORDBREAK, {"aa bb", "cc"}},
      {"aa bb cc", "aa bb c", DT_WORDBREAK, {"aa bb", "cc"}},
      {"aa bb cc", "aa bb cc", DT_WORDBREAK, {"aa bb cc"}},
      {"aa   bb", "aa b", DT_WORDBREAK, {"aa", "bb"}},
      {"aaaaaaaa b", "aaa", DT_WORDBREAK, {"aaaaaaaa", "b"}},
      {"  aaaa b", "aaa", DT_WORDBREAK, {"  aaaa", "b"}},
      {"aa bb\ncc dd", "aa", DT_WORDBREAK, {"aa", "bb", "cc", "dd"}},
      {"aa bb cc", "aa", 0, {"aa bb cc"}},
      {"aa bb cc", "aa bb", DT_WORDBREAK | DT_CENTER, {"aa bb", "cc"}},
      {"aa bb cc", "", DT_WORDBREAK, {"aa", "bb", "cc"}},
      {"aa bb  cc", "", DT_WORDBREAK, {"aa", "bb", "cc"}, -20},
      {"a\n\nb", "", DT_WORDBREAK, {"a", "", "b"}, -10},
      {"a\r\n\r\n", "", DT_WORDBREAK, {"a", ""}, -1},
      {"\n", "", DT_WORDBREAK, {""}, -1},
      {"", "", DT_WORDBREAK, {""}, -1},
      {"aa bb", "", 0, {"aa bb"}, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text) << " in " << c.fits << " and "
                                    << c.wider);
    Clear();
    const int width = BoxWidth(c.fits) + c.wider;
    std::vector<int> widths;
    for (const char* line : c.lines) widths.push_back(BoxWidth(line));
    RECT rect = {7, 5, 7 + width, 195};
    EXPECT_EQ(DrawTextA(hdc, c.text, -1, &rect, c.format | DT_NOCLIP), cell * static_cast<int>(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
      SCOPED_TRACE(c.lines[i]);
      const int top = 5 + static_cast<int>(i) * cell;
      const Extent e = BoxInRows(top, top + cell);
      if (widths[i] == 0) {
        EXPECT_TRUE(e.empty);
        continue;
      }
      ASSERT_FALSE(e.empty);
      EXPECT_EQ(e.Width(), widths[i]);
      const int difference = width - widths[i];
      EXPECT_EQ(e.left, (c.format & DT_CENTER) ? 7 + (difference - (difference & 1)) / 2 : 7);
    }
    EXPECT_TRUE(BoxInRows(5 + cell * static_cast<int>(c.lines.size()), 200).empty);
  }
}

// Rectangles at the ends of the int range and texts of every kind of line
// draw only inside the image, never read outside the text, and return the
// height of their lines.
TEST_F(TextTest, DrawTextTakesAnyRectangle) {
  const int cell = 12;
  SelectObject(hdc, PlainFont(cell, 6));
  const LONG kMin = INT_MIN, kMax = INT_MAX;
  struct Case {
    RECT rect;
    UINT format;
  } cases[] = {
      {{20, 10, 10, 90}, DT_WORDBREAK},
      {{20, 10, 10, 90}, DT_WORDBREAK | DT_CENTER | DT_NOCLIP},
      {{kMin, kMin, kMax, kMax}, DT_WORDBREAK | DT_CENTER},
      {{kMax, kMax, kMin, kMin}, DT_WORDBREAK | DT_CENTER | DT_NOCLIP},
      {{kMax, 0, kMin, 100}, DT_WORDBREAK | DT_RIGHT | DT_NOCLIP},
      {{kMin, kMin, kMax, kMax}, DT_SINGLELINE | DT_VCENTER | DT_CENTER},
      {{kMax, kMax, kMin, kMin}, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOCLIP},
      {{kMax - 5, kMax - 5, kMax, kMax}, DT_WORDBREAK | DT_NOCLIP},
      {{kMin, kMin, kMin + 5, kMin + 5}, DT_RIGHT | DT_NOCLIP},
  };
  // Each text in a buffer of its own length, so that a read past either
  // end is seen by the address sanitizer.
  const std::string texts[] = {"a\n\nb", "aa bb cc", " ", "\r\n", "", "a\rb c\n"};
  for (const Case& c : cases) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(text) << " in " << c.rect.left << ", "
                                      << c.rect.top << ", " << c.rect.right << ", " << c.rect.bottom);
      std::unique_ptr<char[]> bytes(new char[text.size()]);
      std::copy(text.begin(), text.end(), bytes.get());
      RECT rect = c.rect;
      const int height = DrawTextA(hdc, bytes.get(), static_cast<int>(text.size()), &rect, c.format);
      if (!(c.format & DT_SINGLELINE)) {
        EXPECT_EQ(height % cell, 0);
      }
      if (c.rect.left > c.rect.right && !(c.format & DT_SINGLELINE)) {
        // One word a line: as many lines as words and line breaks make.
        int words = 0;
        for (size_t i = 0; i < text.size(); ++i)
          words += text[i] != ' ' && text[i] != '\n' && text[i] != '\r' &&
                   (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n' || text[i - 1] == '\r');
        EXPECT_GE(height / cell, std::max(words, 1));
      }
    }
  }
  // Nothing outside a rectangle turned inside out, without DT_NOCLIP.
  Clear();
  RECT rect = {20, 10, 10, 90};
  EXPECT_EQ(DrawTextA(hdc, "a\n\nb", -1, &rect, DT_WORDBREAK), 3 * cell);
  EXPECT_TRUE(Changed().empty);
}

// What DrawTextA returns: the height of the lines; a final line feed opens
// no new line, and an empty text is one line.
TEST_F(TextTest, DrawTextReturnsTheHeightOfItsLines) {
  SelectObject(hdc, PlainFont(10));
  struct Case {
    const char* text;
    int lines;
  } cases[] = {{"", 1}, {"a", 1}, {"a\n", 1}, {"\n", 1}, {"a\nb", 2},
               {"a\r\nb", 2}, {"a\rb", 2}, {"a\n\nb", 3}, {"\na\n\r\nb", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    RECT rect = {0, 0, 400, 200};
    EXPECT_EQ(DrawTextA(hdc, c.text, -1, &rect, DT_CENTER), 10 * c.lines);
  }
  // The count limits the text.
  RECT rect = {0, 0, 400, 200};
  EXPECT_EQ(DrawTextA(hdc, "a\nb\nc", 3, &rect, DT_CENTER), 20);
}

// DT_SINGLELINE | DT_VCENTER | DT_CENTER: one line in the middle of the
// rectangle both ways; the result is the offset of its bottom from the top.
TEST_F(TextTest, SingleLineCentresBothWays) {
  SelectObject(hdc, PlainFont(15, 9));
  const char* text = "\xC8\xF1\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xED\xEE: 10/20";  // "Использовано: 10/20"
  int width = BoxWidth(text);
  struct Case {
    RECT rect;
  } cases[] = {{{0, 0, 400, 200}}, {{31, 17, 31 + 251, 17 + 100}}, {{0, 0, 399, 199}}};
  for (const Case& c : cases) {
    RECT rect = c.rect;
    SCOPED_TRACE(testing::Message() << rect.left << "," << rect.top << "," << rect.right << ","
                                    << rect.bottom);
    Clear();
    int result = DrawTextA(hdc, text, -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    Extent e = OfColour(kBox);
    // Horizontally half the difference, rounded down; vertically half the
    // rectangle less half the cell, each rounded down, so a 15-row cell in
    // a 100-row rectangle starts at row 50 - 7 = 43, not 42.
    int dx = (rect.right - rect.left) - width, dy = (rect.bottom - rect.top) / 2 - 15 / 2;
    EXPECT_EQ(e.left, rect.left + dx / 2);
    EXPECT_EQ(e.top, rect.top + dy);
    EXPECT_EQ(e.Width(), width);
    EXPECT_EQ(e.Height(), 15);
    EXPECT_EQ(result, dy + 15);
  }
  // Rectangles of odd and even height around an odd (8 -> 7 rows) and an
  // even (12 rows) cell: the top row of the box, from the Windows build.
  SetTextJustification(hdc, 100, 100);
  struct Place {
    int height, width, rectHeight, top;
  } places[] = {{8, 4, 10, 2}, {8, 4, 11, 2}, {8, 4, 12, 3}, {8, 4, 39, 16}, {8, 4, 40, 17},
                {12, 6, 13, 0}, {12, 6, 14, 1}, {12, 6, 39, 13}, {12, 6, 40, 14}};
  for (const Place& p : places) {
    SelectObject(hdc, GameFont(p.height, p.width, false));
    if (!HasArialMetrics()) break;
    SCOPED_TRACE(testing::Message() << p.height << " in " << p.rectHeight);
    RECT r = {100, 30, 300, 30 + p.rectHeight};
    Clear();
    DrawTextA(hdc, "abc", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_EQ(OfColour(kBox).top, 30 + p.top);
  }
  SetTextJustification(hdc, 0, 0);
  SelectObject(hdc, PlainFont(15, 9));

  // A line feed is an ordinary character on a single line.
  RECT rect = {0, 0, 400, 200};
  Clear();
  DrawTextA(hdc, "ab\ncd", -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  EXPECT_EQ(OfColour(kBox).Height(), 15);
}

// A line wider than its rectangle is still centred, rounding to the left,
// and drawn only inside the rectangle.
TEST_F(TextTest, LineWiderThanTheRectangleIsCentredAndClipped) {
  SelectObject(hdc, PlainFont(12, 6));
  int width = BoxWidth("abcdefghijklmnop");
  ASSERT_GT(width, 42);
  for (int rectWidth : {41, 42}) {  // one of the differences is odd
    SCOPED_TRACE(rectWidth);
    RECT rect = {100, 50, 100 + rectWidth, 80};
    Clear();
    DrawTextA(hdc, "abcdefghijklmnop", -1, &rect, DT_CENTER);
    Extent e = Changed();
    EXPECT_EQ(e.left, 100);
    EXPECT_EQ(e.right, 100 + rectWidth);
    Clear();
    DrawTextA(hdc, "abcdefghijklmnop", -1, &rect, DT_CENTER | DT_NOCLIP);
    int difference = rectWidth - width;  // negative
    EXPECT_EQ(OfColour(kBox).left, 100 + (difference - (difference & 1)) / 2);
  }
}

// DrawTextA draws only inside its rectangle unless told DT_NOCLIP, on every
// side: a single line in a rectangle lower than its cell, lines that go on
// below the rectangle, a line that starts left of it (centred, too wide)
// and one that runs past its right edge; TextOutA has no rectangle.
TEST_F(TextTest, DrawTextStaysInsideItsRectangleOnEverySide) {
  SelectObject(hdc, PlainFont(16, 8));
  struct Case {
    const char* what;
    const char* text;
    RECT rect;
    UINT format;
  };
  const Case cases[] = {
      {"a line in a rectangle lower than its cell", "Ready", {50, 50, 200, 58},
       DT_SINGLELINE | DT_VCENTER | DT_CENTER},
      {"lines below the rectangle", "one\ntwo\nthree\nfour", {50, 40, 200, 70}, DT_CENTER},
      {"a centred line wider than the rectangle", "a line much wider than this", {120, 30, 160, 90},
       DT_CENTER},
      {"a line running past the right edge", "a line much wider than this", {120, 30, 160, 90}, 0},
  };
  for (const Case& c : cases) {
    for (bool noClip : {false, true}) {
      Clear();
      RECT rect = c.rect;
      DrawTextA(hdc, c.text, -1, &rect, c.format | (noClip ? DT_NOCLIP : 0));
      const Extent e = Changed();
      ASSERT_FALSE(e.empty) << c.what;
      const bool inside = e.left >= rect.left && e.top >= rect.top && e.right <= rect.right &&
                          e.bottom <= rect.bottom;
      EXPECT_EQ(inside, !noClip) << c.what << (noClip ? " with" : " without") << " DT_NOCLIP: drawn in "
                                 << e.left << ", " << e.top << " - " << e.right << ", " << e.bottom;
    }
  }
  // The same line with TextOutA is drawn whole.
  Clear();
  TextOutA(hdc, 120, 30, "a line much wider than this", 27);
  EXPECT_GT(Changed().right, 160);
}

// SetTextJustification spreads its extra pixels over the spaces, each
// getting extra / count and the first extra % count one more, for TextOutA
// and DrawTextA alike until it is changed.
TEST_F(TextTest, JustificationWidensTheSpaces) {
  SelectObject(hdc, GameFont(12, 6));
  const char* text = "a b c d";  // three spaces
  int plain = BoxWidth(text);
  struct Case {
    int extra, count;
    const char* text;
    int added;
  } cases[] = {
      {3, 3, "a b c d", 3},       {7, 3, "a b c d", 7},   {100, 100, "a b c d", 3},
      {100, 100, "abcd", 0},      {5, 3, "a b c", 4},     {6, 3, "a  b", 4},
      {0, 3, "a b c d", 0},       {9, 0, "a b c d", 0},   {-3, 3, "a b c d", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.extra << "/" << c.count << " " << c.text);
    SetTextJustification(hdc, 0, 0);
    int before = BoxWidth(c.text);
    SetTextJustification(hdc, c.extra, c.count);
    EXPECT_EQ(BoxWidth(c.text), before + c.added);
    EXPECT_EQ(BoxWidth(c.text), before + c.added);  // it stays in force
    RECT rect = {0, 0, 400, 200};
    Clear();
    DrawTextA(hdc, c.text, -1, &rect, DT_SINGLELINE);
    EXPECT_EQ(OfColour(kBox).Width(), before + c.added);
  }
  SetTextJustification(hdc, 0, 0);
  EXPECT_EQ(BoxWidth(text), plain);
}

// Code page 1251 to UTF-8: Cyrillic, Ё and ё, punctuation, and an output
// buffer too small for the last letter, which is dropped whole.
// The face each kind of request gets where the requested face is missing,
// as the Windows mapper chooses: the family by pitch and family (Arial for
// swiss, decorative and don't care, Times New Roman for roman, Courier New
// for modern and fixed pitch, each standing for its metric-compatible
// Liberation face), then the nearest weight and the slant; a face that is
// installed is taken by its name, in any case of letters.
TEST(FontMapping, EachRequestGetsTheFaceTheWindowsMapperChooses) {
  if (layer::FacesOfFamily("Liberation Sans").empty() || layer::FacesOfFamily("DejaVu Sans").empty())
    GTEST_SKIP() << "the faces below are those of Liberation and DejaVu";
  // The request's values the game itself never uses.
  constexpr int kDontCare = 0x00, kSwiss = 0x20, kFixedPitch = 1, kSemiBold = 600, kBlack = 900;
  struct Case {
    const char* face;
    int pitchAndFamily, weight;
    bool italic;
    const char* file;
  };
  const Case cases[] = {
      {"MyFont", FF_DECORATIVE | DEFAULT_PITCH, FW_THIN, true, "LiberationSans-Italic.ttf"},
      {"MyFont", FF_DECORATIVE | DEFAULT_PITCH, FW_THIN, false, "LiberationSans-Regular.ttf"},
      {"MyFont", kSwiss, FW_BOLD, false, "LiberationSans-Bold.ttf"},
      {"MyFont", kDontCare, kBlack, true, "LiberationSans-BoldItalic.ttf"},
      {"MyFont", FF_ROMAN, FW_NORMAL, false, "LiberationSerif-Regular.ttf"},
      {"MyFont", FF_ROMAN, kSemiBold, true, "LiberationSerif-BoldItalic.ttf"},
      {"MyFont", FF_MODERN, FW_NORMAL, false, "LiberationMono-Regular.ttf"},
      {"MyFont", kSwiss | kFixedPitch, FW_NORMAL, false, "LiberationMono-Regular.ttf"},
      {"", kDontCare, 0, false, "LiberationSans-Regular.ttf"},
      {"System", kDontCare, FW_NORMAL, false, "LiberationSans-Bold.ttf"},
      {"dejavu sans", FF_ROMAN, FW_BOLD, true, "DejaVuSans-BoldOblique.ttf"},
      {"DejaVu Sans", kDontCare, FW_NORMAL, false, "DejaVuSans.ttf"},
  };
  for (const Case& c : cases) {
    layer::FontRequest request;
    std::snprintf(request.face, sizeof request.face, "%s", c.face);
    request.pitchAndFamily = c.pitchAndFamily;
    request.weight = c.weight;
    request.italic = c.italic;
    request.charSet = RUSSIAN_CHARSET;
    layer::FaceCandidate chosen;
    ASSERT_TRUE(layer::ChooseFace(request, chosen)) << c.face;
    const std::string file = chosen.file.substr(chosen.file.find_last_of('/') + 1);
    EXPECT_EQ(file, c.file) << "\"" << c.face << "\", family " << c.pitchAndFamily << ", weight "
                            << c.weight << (c.italic ? ", italic" : "");
  }
}

TEST(Cp1251Test, ConvertsToUtf8) {
  struct Case {
    const char* cp1251;
    const char* utf8;
  } cases[] = {
      {"\xC0", "\xD0\x90"},                      // А
      {"\xFF", "\xD1\x8F"},                      // я
      {"\xA8", "\xD0\x81"},                      // Ё
      {"\xB8", "\xD1\x91"},                      // ё
      {"\xC3\xCE\xD2\xCE\xC2\xCE", "ГОТОВО"},
      {"\xB9 \x96 \x85", "№ – …"},
      {"Vardholm 1.0", "Vardholm 1.0"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[64];
    layer::Cp1251ToUtf8(c.cp1251, out, sizeof out);
    EXPECT_STREQ(out, c.utf8);
  }
  char small[6];
  layer::Cp1251ToUtf8("\xC0\xC1\xC2", small, sizeof small);  // 6 bytes of UTF-8, room for 5
  EXPECT_STREQ(small, "АБ");
}

// Cyrillic letters come out as distinct shapes, not a missing-glyph box.
TEST_F(TextTest, CyrillicLettersHaveTheirOwnGlyphs) {
  SelectObject(hdc, PlainFont(24, 12));
  const char* letters[] = {"\xC6", "\xD9", "\xDF", "\xE4", "\xB8"};  // Ж Щ Я д ё
  std::vector<std::vector<uint16_t>> shapes;
  for (const char* letter : letters) {
    Clear();
    TextOutA(hdc, 0, 0, letter, 1);
    std::vector<uint16_t> shape;
    for (int y = 0; y < 24; ++y) shape.insert(shape.end(), image.Row(y), image.Row(y) + 24);
    shapes.push_back(shape);
    EXPECT_FALSE(OfColour(RGB(0, 0, 0)).empty) << letter;
  }
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = i + 1; j < shapes.size(); ++j) EXPECT_NE(shapes[i], shapes[j]) << i << " " << j;
}

// Making, using and releasing the same font a thousand times, as every frame
// does, finds the one realization again and renders nothing new.
TEST_F(TextTest, RepeatedFontsReuseTheCache) {
  const char* message = "\xC2\xE0\xF0\xE4\xF5\xEE\xEB\xFC\xEC. \xC2\xEE\xFE\xFE\xF2\n - \xC5\xE9!";
  auto cycle = [&]() {
    HFONT font = CreateFontA(12, 6, 0, 0, FW_THIN, TRUE, TRUE, FALSE, RUSSIAN_CHARSET,
                             OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             FF_DECORATIVE | DEFAULT_PITCH, "MyFont");
    HGDIOBJ old = SelectObject(hdc, font);
    RECT rect = {0, 0, 400, 200};
    DrawTextA(hdc, message, -1, &rect, DT_CENTER);
    layer::FontRealization* used = layer::RealizeFont(*layer::ObjectFromHandle(font));
    SelectObject(hdc, old);
    DeleteObject(font);
    return used;
  };
  layer::FontRealization* first = cycle();
  layer::FontCacheStats before = layer::FontCacheStatistics();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(cycle(), first) << i;
  layer::FontCacheStats after = layer::FontCacheStatistics();
  EXPECT_EQ(after.realizations, before.realizations);
  EXPECT_EQ(after.coverageBytes, before.coverageBytes);
}

// The cache holds at most kFontCacheBytes: large faces drawn one after
// another (as dialogs of damaged or odd templates ask for) drop the ones
// used longest ago, never the one in use nor one used since; a font whose
// realization was dropped is realized again at its next use and draws as
// it drew before.
TEST_F(TextTest, FontCacheIsBoundedDroppingTheLeastRecentlyUsed) {
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  auto draw = [&](HFONT font) {
    SelectObject(hdc, font);
    Clear();
    RECT rect = {0, 0, 400, 200};
    DrawTextA(hdc, letters, -1, &rect, DT_SINGLELINE);
    return std::vector<uint16_t>(image.Pixels().begin(), image.Pixels().end());
  };
  HFONT game = GameFont(12, 6);
  const std::vector<uint16_t> gameText = draw(game);
  // Faces of about a megabyte of glyphs each, several times the bound in all.
  std::vector<HFONT> large;
  for (int i = 0; i < 24; ++i) large.push_back(PlainFont(150 + i));
  const std::vector<uint16_t> firstLarge = draw(large[0]);
  const size_t madeBefore = layer::FontCacheStatistics().made;
  for (HFONT font : large) {
    draw(font);
    draw(game);  // used between every two: never the oldest
    const layer::FontCacheStats stats = layer::FontCacheStatistics();
    EXPECT_LE(stats.bytes, layer::kFontCacheBytes);
  }
  const layer::FontCacheStats after = layer::FontCacheStatistics();
  EXPECT_EQ(after.made, madeBefore + large.size() - 1) << "the game's font was made again";
  EXPECT_LT(after.realizations, large.size()) << "no face was dropped";
  EXPECT_EQ(draw(game), gameText);
  // The first large face was dropped long ago: made again, drawn the same.
  EXPECT_EQ(draw(large[0]), firstLarge);
  EXPECT_EQ(layer::FontCacheStatistics().made, after.made + 1);
}

// With no font to be had every text is blank, and that is said on
// standard error once, naming the font looked for. A child process runs
// it, with fontconfig given a configuration of no fonts.
TEST(MissingFontTest, IsSaidOnceNamingTheFontLookedFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string config = ::testing::TempDir() + "vardholm-no-fonts.conf";
  EXPECT_EXIT(
      {
        FILE* file = std::fopen(config.c_str(), "w");
        std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", file);
        std::fclose(file);
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        layer::Image565 image;
        image.Resize(200, 50);
        HDC hdc = layer::AcquireContext(&image);
        for (int height : {15, 24}) {
          HFONT font = CreateFontA(height, 9, 0, 0, FW_THIN, TRUE, TRUE, FALSE, RUSSIAN_CHARSET,
                                   OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   FF_DECORATIVE | DEFAULT_PITCH, "MyFont");
          HGDIOBJ old = SelectObject(hdc, font);
          TextOutA(hdc, 0, 0, "\xC2\xE0\xF0", 3);
          SelectObject(hdc, old);
          DeleteObject(font);
        }
        TextOutA(hdc, 0, 20, "System", 6);
        std::exit(layer::ContextFromHandle(hdc) != nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "^vardholm: no text: fontconfig finds no font for \"MyFont\" nor its stand-in \"Arial\"[^\n]*\n$");
}

}  // namespace
