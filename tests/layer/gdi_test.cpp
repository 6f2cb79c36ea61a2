// The GDI rasteriser of our layer: object and context pools, and the pixels of
// every shape the game draws. The pictures marked "measured on Windows GDI"
// were drawn by the Windows build of small test programs (under Wine, on a
// 16-bit DIB section) and copied here pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "layer/gdi/ellipse.h"
#include "layer/gdi/gdi_objects.h"
#include "layer/user/resources.h"
#include "canvas.h"
#include "pixels.h"

namespace {

using layer::Image565;
using layer::ToRgb565;

// Mid grey becomes 16, 32, 16 in the 5-6-5 bit fields of a 16-bit pixel, so a grey fill can't be
// confused with the black outline or the white ground when a picture is read back as characters.
const COLORREF kGrey = RGB(128, 128, 128);


std::vector<std::string> Blank(int w, int h) { return std::vector<std::string>(h, std::string(w, '.')); }

// Each call makes a new brush that takes a slot in the shared object pool, so the callers pass the
// handle to a Canvas through Own instead of dropping it. BS_NULL makes the brush paint nothing,
// which lets a shape show its outline alone.
HBRUSH HollowBrush() {
  LOGBRUSH lb = {BS_NULL, 0, 0};
  return CreateBrushIndirect(&lb);
}

// ---------------------------------------------------------------- contexts

TEST(GdiContext, StartsInTheDefaultStateEveryTime) {
  // The first context is left as dirty as possible: a brush selected, colours, mode, position and
  // justification changed, and one state still saved. The pool may hand the same slot out again,
  // so the second acquisition shows whether any of that survives a release.
  Image565 image;
  image.Resize(4, 4);
  HDC first = layer::AcquireContext(&image);
  ASSERT_NE(first, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  SelectObject(first, brush);
  SetBkColor(first, RGB(9, 9, 9));
  SetTextColor(first, RGB(200, 0, 0));
  SetBkMode(first, TRANSPARENT);
  MoveToEx(first, 3, 3, nullptr);
  SetTextJustification(first, 10, 5);
  SaveDC(first);
  layer::ReleaseContext(first);
  // The brush is deleted after the release, when no context should hold it any more. Deleting it
  // earlier would bring in the deferred deletion that another test covers.
  DeleteObject(brush);

  HDC hdc = layer::AcquireContext(&image);
  layer::DeviceContext* dc = layer::ContextFromHandle(hdc);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->state.pen, layer::StockPen());
  EXPECT_EQ(dc->state.brush, layer::StockBrush());
  EXPECT_EQ(dc->state.font, layer::StockSystemFont());
  EXPECT_EQ(dc->state.textColour, RGB(0, 0, 0));
  EXPECT_EQ(dc->state.backgroundColour, RGB(255, 255, 255));
  EXPECT_EQ(dc->state.backgroundMode, OPAQUE);
  EXPECT_EQ(dc->state.position.x, 0);
  EXPECT_EQ(dc->state.position.y, 0);
  EXPECT_EQ(dc->state.breakExtra, 0);
  EXPECT_EQ(dc->state.breakCount, 0);
  EXPECT_EQ(dc->savedCount, 0);
  // The SaveDC made before the release must not be reachable here. With a saved count of 0, even
  // the relative step -1 has no level to return to.
  EXPECT_FALSE(RestoreDC(hdc, -1));
  layer::ReleaseContext(hdc);
  // A released handle must stop resolving, so that code holding on to a stale context handle gets
  // null and not a slot that may later belong to someone else.
  EXPECT_EQ(layer::ContextFromHandle(hdc), nullptr);
}

TEST(GdiContext, StockObjects) {
  const layer::GdiObject* pen = layer::StockPen();
  EXPECT_EQ(pen->kind, layer::ObjectKind::Pen);
  EXPECT_EQ(pen->style, PS_SOLID);
  EXPECT_EQ(pen->width, 1);
  EXPECT_EQ(pen->colour, RGB(0, 0, 0));
  const layer::GdiObject* brush = layer::StockBrush();
  EXPECT_EQ(brush->kind, layer::ObjectKind::Brush);
  EXPECT_EQ(brush->style, BS_SOLID);
  EXPECT_EQ(brush->colour, RGB(255, 255, 255));
  const layer::GdiObject* font = layer::StockSystemFont();
  EXPECT_EQ(font->kind, layer::ObjectKind::Font);
  EXPECT_EQ(font->font.height, 16);
  EXPECT_EQ(font->font.weight, FW_BOLD);
  EXPECT_STREQ(font->font.face, "System");
  // Deleting a stock object is harmless.
  EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(layer::StockBrush())));
  // The delete reports success, yet the stock brush must still be a brush. Contexts start out with
  // it selected, so freeing its slot would spoil the default state of each later context.
  EXPECT_EQ(layer::StockBrush()->kind, layer::ObjectKind::Brush);
}

TEST(GdiContext, SaveAndRestoreRelativeAndAbsolute) {
  Canvas c(2, 2);
  layer::DeviceContext* dc = layer::ContextFromHandle(c.hdc);
  HBRUSH red = c.Own(CreateSolidBrush(RGB(255, 0, 0)));
  HPEN pen = c.Own(CreatePen(PS_SOLID, 3, RGB(0, 0, 255)));

  // SaveDC returns the depth of the stack after the push, and that number is the absolute level
  // RestoreDC accepts. Levels count from 1, which leaves 0 free to be refused below.
  EXPECT_EQ(SaveDC(c.hdc), 1);  // the default state
  SetBkColor(c.hdc, RGB(255, 0, 0));
  SelectObject(c.hdc, red);
  EXPECT_EQ(SaveDC(c.hdc), 2);  // red background, red brush
  SetBkColor(c.hdc, RGB(0, 255, 0));
  SelectObject(c.hdc, pen);
  MoveToEx(c.hdc, 1, 1, nullptr);
  EXPECT_EQ(SaveDC(c.hdc), 3);

  // With three saved states the valid arguments are 1 to 3 and -1 to -3. Zero and one step beyond
  // either end must fail, and they must leave the stack alone, because the next restore still
  // counts on three levels.
  EXPECT_FALSE(RestoreDC(c.hdc, 0));
  EXPECT_FALSE(RestoreDC(c.hdc, 4));
  EXPECT_FALSE(RestoreDC(c.hdc, -4));

  // A negative argument counts back from the top: with 3 saved, -2 means level 3 + 1 - 2 = 2.
  // Restoring a level also removes it and everything above it, so the saved count drops to 1.
  EXPECT_TRUE(RestoreDC(c.hdc, -2));  // back to level 2, dropping 2 and 3
  EXPECT_EQ(dc->state.backgroundColour, RGB(255, 0, 0));
  EXPECT_EQ(dc->state.brush, layer::ObjectFromHandle(red));
  // The blue pen and the move to (1, 1) both came after the second save, so level 2 still has the
  // stock pen and the position (0, 0). This shows that a saved state holds the pen, brush and
  // position as well as the colours.
  EXPECT_EQ(dc->state.pen, layer::StockPen());
  EXPECT_EQ(dc->state.position.x, 0);
  EXPECT_EQ(dc->savedCount, 1);

  // The new save takes level 2 again, the one just dropped. Restoring the absolute level 1 then
  // removes both remaining states, after which neither 1 nor -1 names a level.
  EXPECT_EQ(SaveDC(c.hdc), 2);
  EXPECT_TRUE(RestoreDC(c.hdc, 1));  // absolute: the default state
  EXPECT_EQ(dc->state.backgroundColour, RGB(255, 255, 255));
  EXPECT_EQ(dc->state.brush, layer::StockBrush());
  EXPECT_EQ(dc->savedCount, 0);
  EXPECT_FALSE(RestoreDC(c.hdc, 1));
  EXPECT_FALSE(RestoreDC(c.hdc, -1));
}

TEST(GdiContext, SettersReturnThePreviousValue) {
  Canvas c(2, 2);
  EXPECT_EQ(SetBkColor(c.hdc, RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkColor(c.hdc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetTextColor(c.hdc, RGB(7, 8, 9)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkMode(c.hdc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(c.hdc, OPAQUE), TRANSPARENT);
  POINT previous{};
  // A null pointer for the previous position is accepted. The call after it reads back (5, 6),
  // which proves that this one moved the position although it reported nothing.
  MoveToEx(c.hdc, 5, 6, nullptr);
  EXPECT_TRUE(MoveToEx(c.hdc, 1, 1, &previous));
  EXPECT_EQ(previous.x, 5);
  EXPECT_EQ(previous.y, 6);
  // A null context gives CLR_INVALID, a value that can't be mistaken for a previous colour.
  // Returning 0 would look like black.
  EXPECT_EQ(SetBkColor(nullptr, 0), CLR_INVALID);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

// ----------------------------------------------------------------- objects

TEST(GdiObjects, SelectReturnsThePreviousObjectOfItsKind) {
  // These three objects aren't handed to the Canvas, because the test deletes them itself and
  // checks each result. The handles returned by SelectObject must be the very addresses of the
  // stock objects, since callers keep them to restore the context later.
  Canvas c(2, 2);
  HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HFONT font = CreateFontA(12, 6, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, "MyFont");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(SelectObject(c.hdc, brush), reinterpret_cast<HGDIOBJ>(layer::StockBrush()));
  EXPECT_EQ(SelectObject(c.hdc, pen), reinterpret_cast<HGDIOBJ>(layer::StockPen()));
  EXPECT_EQ(SelectObject(c.hdc, font), reinterpret_cast<HGDIOBJ>(layer::StockSystemFont()));
  EXPECT_EQ(SelectObject(c.hdc, reinterpret_cast<HGDIOBJ>(layer::StockBrush())),
            reinterpret_cast<HGDIOBJ>(brush));
  // The address of a local integer is a valid pointer but no pool object. SelectObject has to tell
  // the two apart and return null without changing the selection.
  int notAnObject = 0;
  EXPECT_EQ(SelectObject(c.hdc, &notAnObject), nullptr);
  EXPECT_EQ(SelectObject(nullptr, pen), nullptr);
  // The pen and font are deselected first, so that the deletes below act on objects no context
  // holds. The brush was already replaced by the stock brush above.
  SelectObject(c.hdc, reinterpret_cast<HGDIOBJ>(layer::StockPen()));
  SelectObject(c.hdc, reinterpret_cast<HGDIOBJ>(layer::StockSystemFont()));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(font));
  // The slot was freed by the first delete, so the same handle must be refused now. Accepting it
  // twice could free an object that has since been given the slot.
  EXPECT_FALSE(DeleteObject(brush));  // already gone
  EXPECT_EQ(CreateBrushIndirect(nullptr), nullptr);
}

TEST(GdiObjects, ASelectedObjectOutlivesItsDeletionUntilDeselected) {
  Canvas c(4, 1);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(c.hdc, red);
  // Deletion of a selected object succeeds at once as far as the caller can tell, but the slot has
  // to stay intact until the context lets go of it. The drawing below depends on the colour still
  // being there.
  EXPECT_TRUE(DeleteObject(red));
  // Still drawing in red: the context never points at a freed slot.
  HPEN none = c.Own(CreatePen(PS_NULL, 0, 0));
  SelectObject(c.hdc, none);
  // With a null pen, Rectangle leaves out the right column and the bottom row, so (0, 0, 3, 2)
  // fills only x 0 and 1 of row 0. That is why a canvas one row high and two pixel checks are
  // enough.
  Rectangle(c.hdc, 0, 0, 3, 2);
  EXPECT_EQ(c.image.Row(0)[0], ToRgb565(RGB(255, 0, 0)));
  EXPECT_EQ(c.image.Row(0)[1], ToRgb565(RGB(255, 0, 0)));
  SelectObject(c.hdc, old);
}

TEST(GdiObjects, PoolSurvivesAHundredThousandCycles) {
  Canvas c(2, 2);
  // Four objects are made in each cycle while the pool holds 4,096 in all, three of them stock. A
  // leak of a single object per cycle would empty it after about four thousand cycles, long before
  // the loop ends.
  for (int i = 0; i < 100000; ++i) {
    HBRUSH brush = CreateSolidBrush(RGB(i & 255, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 10, RGB(50, 50, 50));
    HFONT font = CreateFontA(12, 6, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MyFont");
    LOGBRUSH lb = {BS_NULL, 0, 0};
    HBRUSH hollow = CreateBrushIndirect(&lb);
    ASSERT_TRUE(brush && pen && font && hollow) << "pool spent after " << i << " cycles";
    HGDIOBJ oldBrush = SelectObject(c.hdc, brush);
    HGDIOBJ oldPen = SelectObject(c.hdc, pen);
    HGDIOBJ oldFont = SelectObject(c.hdc, font);
    // Half the time deleted while still selected, as a frame may do.
    if (i & 1) {
      // On odd cycles the delete comes while the objects are selected, so their slots can be freed
      // only when the selections below replace them. Even cycles delete after deselecting. Both
      // orders have to give every slot back.
      DeleteObject(brush);
      DeleteObject(pen);
      DeleteObject(font);
    }
    // Selecting the hollow brush pushes the solid one out, and selecting the old brush then pushes
    // the hollow one out. By the time the hollow brush is deleted at the end of the cycle, the
    // context no longer holds it.
    SelectObject(c.hdc, hollow);
    SelectObject(c.hdc, oldBrush);
    SelectObject(c.hdc, oldPen);
    SelectObject(c.hdc, oldFont);
    if (!(i & 1)) {
      DeleteObject(brush);
      DeleteObject(pen);
      DeleteObject(font);
    }
    DeleteObject(hollow);
  }
  // Objects deleted while selected into a context that is then released.
  for (int i = 0; i < 10000; ++i) {
    // Here no later SelectObject comes to free the deleted brush, so ReleaseContext must do it.
    // Ten thousand rounds exceed the 4,096 objects, and also the 32 contexts, so a leak of either
    // kind stops the loop at one of the assertions. The image can stay without a size because
    // nothing is drawn.
    Image565 image;
    HDC hdc = layer::AcquireContext(&image);
    ASSERT_NE(hdc, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    ASSERT_NE(brush, nullptr) << "pool spent after " << i << " contexts";
    SelectObject(hdc, brush);
    DeleteObject(brush);
    layer::ReleaseContext(hdc);
  }
}

// ------------------------------------------------------------------ colour

TEST(GdiColour, SixteenBitQuantisation) {
  // The expected values follow from cutting each channel to 5, 6 or 5 bits and widening it again
  // by repeating its top bits. For RGB(50, 50, 50), red gives 50 >> 3 = 6 and then 48 | 1 = 49,
  // while green gives 50 >> 2 = 12 and then 48 | 0 = 48. RGB(7, 3, 7) loses all its bits and turns
  // black.
  struct Case {
    COLORREF in, out;
  } cases[] = {
      {RGB(0, 100, 30), RGB(0, 101, 24)},    {RGB(0, 190, 255), RGB(0, 190, 255)},
      {RGB(50, 50, 50), RGB(49, 48, 49)},    {RGB(255, 255, 255), RGB(255, 255, 255)},
      {RGB(200, 200, 200), RGB(206, 203, 206)}, {RGB(7, 3, 7), RGB(0, 0, 0)},
  };
  for (const Case& k : cases) {
    Canvas c(1, 1);
    HBRUSH brush = c.Own(CreateSolidBrush(k.in));
    RECT r = {0, 0, 1, 1};
    FillRect(c.hdc, &r, brush);
    EXPECT_EQ(PixelOf(c.hdc, 0, 0), k.out) << std::hex << k.in;
  }
}

// -------------------------------------------------------------- rectangles

const std::map<uint16_t, char> kGreyLegend = {{ToRgb565(kGrey), 'o'}};

// The two tools of a shape are switched off one at a time. PenAndBrush keeps the context's default
// black pen with a grey brush, NullBrush leaves only that outline, and NullPen leaves only the
// grey fill, which shows exactly which pixels each tool owns.
enum class Tool { PenAndBrush, NullBrush, NullPen };

TEST(GdiRectangle, EdgesAndFill) {
  struct Case {
    const char* name;
    Tool tool;
    // The corners are passed to Rectangle unsorted. For 1, 1, 6, 5 the outline runs on columns 1
    // and 5 and rows 1 and 4, since right and bottom are exclusive. The null pen then loses one
    // more column and row and fills columns 1 to 4 and rows 1 to 3.
    int l, t, r, b;
    std::vector<std::string> picture;
  } cases[] = {
      {"outline on l, r-1, t, b-1", Tool::PenAndBrush, 1, 1, 6, 5,
       {"........", ".#####..", ".#ooo#..", ".#ooo#..", ".#####..", "........"}},
      {"reversed corners", Tool::PenAndBrush, 6, 5, 1, 1,
       {"........", ".#####..", ".#ooo#..", ".#ooo#..", ".#####..", "........"}},
      {"hollow brush", Tool::NullBrush, 1, 1, 6, 5,
       {"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}},
      {"null pen fills less the right column and bottom row", Tool::NullPen, 1, 1, 6, 5,
       {"........", ".oooo...", ".oooo...", ".oooo...", "........", "........"}},
      {"one pixel wide is a line", Tool::PenAndBrush, 2, 1, 3, 5,
       {"........", "..#.....", "..#.....", "..#.....", "..#.....", "........"}},
      {"one pixel high is a line", Tool::PenAndBrush, 1, 2, 5, 3,
       {"........", "........", ".####...", "........", "........", "........"}},
      {"one pixel square leaves no mark", Tool::PenAndBrush, 2, 2, 3, 3, Blank(8, 6)},
      {"two pixel square is all outline", Tool::PenAndBrush, 2, 2, 4, 4,
       {"........", "........", "..##....", "..##....", "........", "........"}},
      {"two pixel square, null pen", Tool::NullPen, 2, 2, 4, 4,
       {"........", "........", "..o.....", "........", "........", "........"}},
      {"empty", Tool::PenAndBrush, 2, 2, 2, 5, Blank(8, 6)},
      {"clipped at the top left", Tool::NullBrush, -2, -2, 4, 3,
       {"...#....", "...#....", "####....", "........", "........", "........"}},
      {"clipped at the bottom right", Tool::PenAndBrush, 5, 3, 12, 12,
       {"........", "........", "........", ".....###", ".....#oo", ".....#oo"}},
  };
  for (const Case& k : cases) {
    // Each case gets its own canvas, so pixels and selections from one case can't show up in the
    // next. The default pen stays selected unless the case asks for the null pen.
    Canvas c(8, 6);
    HBRUSH grey = c.Own(CreateSolidBrush(kGrey));
    HBRUSH hollow = c.Own(HollowBrush());
    HPEN none = c.Own(CreatePen(PS_NULL, 0, 0));
    SelectObject(c.hdc, k.tool == Tool::NullBrush ? hollow : grey);
    if (k.tool == Tool::NullPen) SelectObject(c.hdc, none);
    EXPECT_TRUE(Rectangle(c.hdc, k.l, k.t, k.r, k.b));
    EXPECT_EQ(c.Picture(kGreyLegend), k.picture) << k.name;
  }
}

TEST(GdiRectangle, WidePenIsCentredWithRoundCorners) {
  // Rectangle(5, 5, 15, 12), pen 3 wide, measured on Windows GDI (origin 3, 3).
  const std::vector<std::string> expected = {
      "..............", "..##########..", ".############.", ".############.",
      ".###oooooo###.", ".###oooooo###.", ".###oooooo###.", ".############.",
      ".############.", "..##########..", "..............",
  };
  Canvas c(14, 11);
  HPEN pen = c.Own(CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
  HBRUSH grey = c.Own(CreateSolidBrush(kGrey));
  SelectObject(c.hdc, pen);
  SelectObject(c.hdc, grey);
  // The measured rectangle is moved by the origin (3, 3), giving (2, 2, 12, 9). Its outline lies
  // on columns 2 and 11 and rows 2 and 8, and a pen of 3 covers one pixel to either side. That
  // leaves columns 4 to 9 and rows 4 to 6 for the brush.
  Rectangle(c.hdc, 2, 2, 12, 9);
  EXPECT_EQ(c.Picture(kGreyLegend), expected);
}

// FillRect doesn't sort its corners the way Rectangle does. The reversed {4, 3, 1, 1} covers
// columns 2 to 4 and rows 2 to 3, so the smaller edge is now left out and the larger one included.
// Sorting the corners first would shift the result by one pixel up and to the left.
TEST(GdiFillRect, LeftTopInclusiveRightBottomExclusive) {
  struct Case {
    const char* name;
    RECT rect;
    std::vector<std::string> picture;
  } cases[] = {
      {"plain", {1, 1, 4, 3}, {"......", ".ooo..", ".ooo..", "......", "......"}},
      {"reversed covers (right, left]", {4, 3, 1, 1}, {"......", "......", "..ooo.", "..ooo.", "......"}},
      {"empty", {2, 2, 2, 5}, Blank(6, 5)},
      {"clipped", {-3, 3, 20, 20}, {"......", "......", "......", "oooooo", "oooooo"}},
  };
  for (const Case& k : cases) {
    Canvas c(6, 5);
    HBRUSH grey = c.Own(CreateSolidBrush(kGrey));
    EXPECT_TRUE(FillRect(c.hdc, &k.rect, grey));
    EXPECT_EQ(c.Picture(kGreyLegend), k.picture) << k.name;
  }
  // No pen is used, and a hollow brush paints nothing.
  Canvas c(3, 3, 0);
  // The ground is black and the selected pen red, so any outline drawn by FillRect, or any paint
  // from the hollow brush, would break the solid black picture.
  HPEN red = c.Own(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  SelectObject(c.hdc, red);
  HBRUSH hollow = c.Own(HollowBrush());
  RECT all = {0, 0, 3, 3};
  FillRect(c.hdc, &all, hollow);
  EXPECT_EQ(c.Picture(), (std::vector<std::string>{"###", "###", "###"}));
}

TEST(GdiPools, AFullPoolGivesNullHandlesAndSaysSoOnce) {
  // Objects: brushes, pens and fonts share the 4,096 (three of them stock).
  testing::internal::CaptureStderr();
  std::vector<HGDIOBJ> made;
  for (;;) {
    // The three kinds take turns so that the limit is reached with a mixture. If each kind had a
    // pool of its own, the loop would go past 4,093 objects and stop at the assertion below.
    HGDIOBJ object = made.size() % 3 == 0   ? reinterpret_cast<HGDIOBJ>(CreateSolidBrush(RGB(1, 2, 3)))
                     : made.size() % 3 == 1 ? reinterpret_cast<HGDIOBJ>(CreatePen(PS_SOLID, 1, 0))
                                            : reinterpret_cast<HGDIOBJ>(CreateFontA(
                                                  -12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
    if (object == nullptr) break;
    made.push_back(object);
    ASSERT_LE(made.size(), 4096u - 3) << "more objects than the pool holds";
  }
  // The lower bound is loose because objects that were made elsewhere and are still alive also
  // take slots. The upper bound of 4,096 less the three stock objects is exact.
  EXPECT_GT(made.size(), 4000u) << "the pool held far fewer than its 4,096";
  EXPECT_EQ(CreatePen(PS_SOLID, 1, 0), nullptr) << "still full";
  EXPECT_EQ(CreateSolidBrush(0), nullptr);
  const std::string objectsSaid = testing::internal::GetCapturedStderr();
  // Three creations have failed by now: the one that ended the loop and the two after it. A single
  // line break in the captured text means that only one of them was reported, so a program that
  // keeps asking doesn't flood its error output.
  EXPECT_EQ(std::count(objectsSaid.begin(), objectsSaid.end(), '\n'), 1) << objectsSaid;
  EXPECT_NE(objectsSaid.find("4096"), std::string::npos) << objectsSaid;
  // One freed makes room for one.
  ASSERT_TRUE(DeleteObject(made.back()));
  made.back() = CreateSolidBrush(0);
  EXPECT_NE(made.back(), nullptr);
  // The whole pool is given back here, because the tests in this program share it and a later one
  // could otherwise get no brush or pen.
  for (HGDIOBJ object : made) DeleteObject(object);

  // Contexts: 32.
  Image565 image;
  image.Resize(4, 4);
  testing::internal::CaptureStderr();
  std::vector<HDC> contexts;
  // The contexts are all opened on the same image, which is allowed. The loop ends at the first
  // null handle, and the assertion inside stops it should the pool hand out more than 32.
  for (HDC dc; (dc = layer::AcquireContext(&image)) != nullptr;) {
    contexts.push_back(dc);
    ASSERT_LE(contexts.size(), 32u);
  }
  EXPECT_EQ(layer::AcquireContext(&image), nullptr);
  const std::string contextsSaid = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(contextsSaid.begin(), contextsSaid.end(), '\n'), 1) << contextsSaid;
  EXPECT_NE(contextsSaid.find("32"), std::string::npos) << contextsSaid;
  // One release must make room for exactly the next request, just as with the objects. The new
  // handle replaces the released one in the list, so the clean-up below releases each live context
  // once.
  layer::ReleaseContext(contexts.back());
  contexts.back() = layer::AcquireContext(&image);
  EXPECT_NE(contexts.back(), nullptr);
  for (HDC dc : contexts) layer::ReleaseContext(dc);
}

// ---------------------------------------------------------------- ellipses

TEST(GdiEllipse, SmallDiscsWithANullPen) {
  // Measured on Windows GDI: Ellipse with a null pen and a black brush, the
  // box's top left at (1, 1).
  struct Case {
    // The box size of the disc. The picture has a margin of one pixel all round, so a disc that
    // spills over its box shows up. Small boxes needn't be filled to their edges: 2 x 2 marks one
    // pixel, and 3 x 8 leaves its first and last rows empty.
    int w, h;
    std::vector<std::string> picture;
  } cases[] = {
      {10, 10, {"............", "....####....", "...######...", "..########..", ".##########.",
                ".##########.", ".##########.", ".##########.", "..########..", "...######...",
                "....####....", "............"}},
      {8, 8, {"..........", "...####...", "..######..", ".########.", ".########.", ".########.",
              ".########.", "..######..", "...####...", ".........."}},
      {6, 6, {"........", "...##...", "..####..", ".######.", ".######.", "..####..", "...##...",
              "........"}},
      {4, 4, {"......", "..##..", ".####.", ".####.", "..##..", "......"}},
      {3, 3, {".....", "..#..", ".###.", "..#..", "....."}},
      {2, 2, {"....", ".#..", "....", "...."}},
      {1, 1, Blank(3, 3)},
      {0, 0, Blank(3, 3)},
      {7, 3, {".........", "..#####..", ".#######.", "..#####..", "........."}},
      {3, 8, {".....", ".....", "..#..", ".###.", ".###.", ".###.", ".###.", "..#..", ".....",
              "....."}},
  };
  for (const Case& k : cases) {
    const int cw = static_cast<int>(k.picture[0].size()), ch = static_cast<int>(k.picture.size());
    Canvas c(cw, ch);
    HPEN none = c.Own(CreatePen(PS_NULL, 0, 0));
    HBRUSH black = c.Own(CreateSolidBrush(RGB(0, 0, 0)));
    SelectObject(c.hdc, none);
    SelectObject(c.hdc, black);
    EXPECT_TRUE(Ellipse(c.hdc, 1, 1, 1 + k.w, 1 + k.h));
    EXPECT_EQ(c.Picture(), k.picture) << k.w << " x " << k.h;
    // Reversed corners give the same disc.
    std::fill(c.image.Pixels().begin(), c.image.Pixels().end(), kWhite);
    // The canvas has just been wiped to white, so this picture comes from the reversed call alone.
    // Without the wipe, a call that drew nothing would still pass on the old pixels.
    Ellipse(c.hdc, 1 + k.w, 1 + k.h, 1, 1);
    EXPECT_EQ(c.Picture(), k.picture) << k.w << " x " << k.h << " reversed";
  }
}

TEST(GdiEllipse, CannonballShades) {
  // Six discs from 10 x 10 down to an empty box, greys 0, 40, ..., 200 with
  // null pens, centred at (6, 6); measured on Windows GDI. The last disc
  // leaves no mark.
  const std::vector<std::string> expected = {
      "............", "....####....", "...#1111#...", "..#112211#..",
      ".#11233211#.", ".#12343321#.", ".#12333321#.", ".#11233211#.",
      "..#112211#..", "...#1111#...", "....####....", "............",
  };
  std::map<uint16_t, char> legend;
  // The five greys stay distinct after the cut to 16 bits, because 40 * k >> 3 gives 5, 10, 15, 20
  // and 25. The first disc is black and needs no entry, and the digit 5 is in the legend only so
  // that a mark left by the empty last disc would be recognised.
  for (int k = 1; k <= 5; ++k) legend[ToRgb565(RGB(40 * k, 40 * k, 40 * k))] = static_cast<char>('0' + k);
  Canvas c(12, 12);
  for (int k = 0; k < 6; ++k) {
    HBRUSH brush = c.Own(CreateSolidBrush(RGB(40 * k, 40 * k, 40 * k)));
    HPEN none = c.Own(CreatePen(PS_NULL, 0, 0));
    HGDIOBJ oldBrush = SelectObject(c.hdc, brush);
    HGDIOBJ oldPen = SelectObject(c.hdc, none);
    // Each step moves all four sides in by one: k = 0 gives the box (1, 1, 11, 11), k = 4 gives
    // (5, 5, 7, 7) and k = 5 the empty (6, 6, 6, 6). The 2 x 2 box marks only its top left pixel,
    // which is why the single 4 sits at (5, 5) and not in the middle.
    Ellipse(c.hdc, 6 - 5 + k, 6 - 5 + k, 6 + 5 - k, 6 + 5 - k);
    SelectObject(c.hdc, oldBrush);
    SelectObject(c.hdc, oldPen);
  }
  EXPECT_EQ(c.Picture(legend), expected);
}

// The rows of a filled ellipse as drawn, [from, to) from the box's left
// (an empty row as {-1, -1}).
std::vector<std::pair<int, int>> EllipseRuns(int w, int h) {
  // The canvas is exactly as large as the box and the disc starts at (0, 0), so column and row
  // numbers are box coordinates. The discs are read back from pixels, which makes this work the
  // same whether Ellipse used the table or the formula.
  Canvas c(w, h);
  HPEN none = c.Own(CreatePen(PS_NULL, 0, 0));
  HBRUSH black = c.Own(CreateSolidBrush(RGB(0, 0, 0)));
  SelectObject(c.hdc, none);
  SelectObject(c.hdc, black);
  Ellipse(c.hdc, 0, 0, w, h);
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < h; ++y) {
    int from = -1, to = -1;
    for (int x = 0; x < w; ++x) {
      if (c.image.Row(y)[x] != 0) continue;
      // At the second and later black pixels of a row, the end so far must equal the current
      // column. A gap in the row would make them differ. The runs are then fully described by one
      // pair of numbers per row.
      EXPECT_TRUE(from < 0 || to == x) << w << " x " << h << " row " << y << ": one run";
      if (from < 0) from = x;
      to = x + 1;
    }
    runs.push_back({from, to});
  }
  return runs;
}

TEST(GdiEllipse, TheFormulaForLargeBoxesApproachesTheMeasuredTable) {
  // Boxes up to 14 x 14 are drawn from the table measured on Windows GDI.
  // The formula that draws larger ones, a pixel's centre within the
  // ellipse of half axes (w - 1/4) / 2 and (h - 1/4) / 2, two per cent
  // wide, is the fit to the table's boxes of 9 to 14 a side: it leaves the
  // same rows empty and puts every row's ends within one pixel of the
  // measured ones, and 31 of those 36 boxes come out identical.
  int identical = 0;
  // Sides 9 to 14 in both directions give the 36 boxes in which the table and the formula can be
  // compared.
  for (int w = 9; w <= 14; ++w) {
    for (int h = 9; h <= 14; ++h) {
      const auto measured = EllipseRuns(w, h);
      bool same = true;
      for (int row = 0; row < h; ++row) {
        int from = -1, to = -1;
        // The formula is called directly because Ellipse itself would take these sizes from the
        // table. It reports an empty row through its result, which is compared with the -1 that
        // EllipseRuns leaves in such a row.
        const bool filled = layer::ComputedEllipseRow(w, h, row, from, to);
        ASSERT_EQ(filled, measured[row].first >= 0) << w << " x " << h << " row " << row;
        if (!filled) continue;
        EXPECT_LE(std::abs(from - measured[row].first), 1) << w << " x " << h << " row " << row;
        EXPECT_LE(std::abs(to - measured[row].second), 1) << w << " x " << h << " row " << row;
        // One differing end in any row makes the whole box count as not identical, even though the
        // checks above accept a distance of one pixel. A change to the formula can therefore pass
        // those checks and still fail the total of 31.
        same = same && from == measured[row].first && to == measured[row].second;
      }
      identical += same;
    }
  }
  EXPECT_GE(identical, 31);
}

TEST(GdiEllipse, LargeBoxesFollowGdisShapeRules) {
  // Any box is drawn: symmetric left to right and top to bottom, inside the
  // box and touching its four sides, each row one run, the runs widening
  // to the middle row and narrowing after it.
  const std::pair<int, int> boxes[] = {{15, 15}, {16, 15}, {15, 4}, {3, 40}, {41, 23},
                                       {200, 9}, {9, 200}, {640, 480}, {1000, 1001}};
  for (auto [w, h] : boxes) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const auto runs = EllipseRuns(w, h);
    int widest = 0;
    for (int row = 0; row < h; ++row) {
      const auto [from, to] = runs[row];
      // An empty row would be {-1, -1}, which the symmetry and width checks can't use, so the test
      // stops here. Measured small boxes may have empty rows, but the larger computed ones may
      // not.
      ASSERT_GE(from, 0) << "row " << row << " is empty";
      EXPECT_EQ(from, w - to) << "row " << row << " is symmetric";
      EXPECT_EQ(runs[row], runs[h - 1 - row]) << "row " << row << " mirrors its twin";
      const int width = to - from;
      // Only the upper half, including the middle row of an odd height, is checked for widening:
      // rows 0 to 7 of 15, or 0 to 239 of 480. The lower half needs no check of its own, as each
      // row has already been compared with its mirror image.
      if (row <= (h - 1) / 2) {
        EXPECT_GE(width, widest) << "row " << row << " widens towards the middle";
      }
      widest = std::max(widest, width);
    }
    EXPECT_EQ(widest, w) << "the middle touches the sides";
    EXPECT_LT(runs[0].second - runs[0].first, w) << "the top row is inset";
  }
  // Outlined, with a brush: a rim of the pen around the brush.
  Canvas o(40, 30);
  HBRUSH grey = o.Own(CreateSolidBrush(kGrey));
  SelectObject(o.hdc, grey);
  Ellipse(o.hdc, 5, 5, 35, 25);
  const auto picture = o.Picture(kGreyLegend);
  // The box spans columns 5 to 34, so its widest row has one pen pixel at each end and 28 brush
  // pixels between them, with five empty columns on either side. Row 15 is one of the two middle
  // rows of the box, which spans rows 5 to 24.
  EXPECT_EQ(picture[15], std::string(5, '.') + "#" + std::string(28, 'o') + "#" + std::string(5, '.'))
      << "the middle row";
  EXPECT_EQ(picture[4], std::string(40, '.'));
}

TEST(GdiEllipse, ClippedAndOutlined) {
  Canvas c(8, 8);
  HPEN none = c.Own(CreatePen(PS_NULL, 0, 0));
  HBRUSH black = c.Own(CreateSolidBrush(RGB(0, 0, 0)));
  SelectObject(c.hdc, none);
  SelectObject(c.hdc, black);
  // The box is 8 wide and 10 high, and the canvas shows only its columns 3 to 7 and rows 4 to 9.
  // The shape has to be worked out from the whole box and clipped afterwards. Shrinking the box to
  // the visible part would give a smaller, complete disc.
  Ellipse(c.hdc, -3, -4, 5, 6);  // measured on Windows GDI
  EXPECT_EQ(c.Picture(), (std::vector<std::string>{"#####...", "#####...", "#####...", "####....",
                                                  "####....", "###.....", "........", "........"}));
  // With the default pen: the same disc, its rim in the pen (measured).
  Canvas o(8, 8);
  HBRUSH grey = o.Own(CreateSolidBrush(kGrey));
  SelectObject(o.hdc, grey);
  Ellipse(o.hdc, 1, 1, 7, 7);
  EXPECT_EQ(o.Picture(kGreyLegend),
            (std::vector<std::string>{"........", "...##...", "..#oo#..", ".#oooo#.", ".#oooo#.",
                                      "..#oo#..", "...##...", "........"}));
}

// ------------------------------------------------------------------- lines

TEST(GdiLine, OnePixelLinesLeaveOutTheLastPoint) {
  // Measured on Windows GDI: the minor coordinate rounds to nearest, a tie
  // to the smaller value, whichever way the line runs.
  struct Case {
    // For (1, 1) to (7, 4) the height at x = 2 is 1.5, a tie that goes to 1, and at x = 4 it is
    // 2.5 and goes to 2. Drawn backwards the ties fall the same way, so the two pictures differ
    // only in which end point is left out. The steep case (2, 0) to (3, 5) rounds x instead: 2.4
    // gives 2 and 2.6 gives 3.
    int x0, y0, x1, y1;
    std::vector<std::string> picture;
  } cases[] = {
      {1, 1, 7, 4, {".........", ".##......", "...##....", ".....##..", ".........", "........."}},
      {7, 4, 1, 1, {".........", "..#......", "...##....", ".....##..", ".......#.", "........."}},
      {1, 4, 7, 1, {".........", "......#..", "....##...", "..##.....", ".#.......", "........."}},
      {2, 0, 3, 5, {"..#......", "..#......", "..#......", "...#.....", "...#.....", "........."}},
      {3, 3, 3, 3, Blank(9, 6)},
  };
  for (const Case& k : cases) {
    Canvas c(9, 6);
    MoveToEx(c.hdc, k.x0, k.y0, nullptr);
    EXPECT_TRUE(LineTo(c.hdc, k.x1, k.y1));
    EXPECT_EQ(c.Picture(), k.picture) << k.x0 << "," << k.y0 << " -> " << k.x1 << "," << k.y1;
    POINT at{};
    // The position is read through MoveToEx, which hands back the old one. It must be the line's
    // end even though that pixel wasn't drawn, and even for a line without length, so that a
    // following LineTo continues from there and draws the shared point.
    MoveToEx(c.hdc, 0, 0, &at);
    EXPECT_EQ(at.x, k.x1);
    EXPECT_EQ(at.y, k.y1);
  }
}

TEST(GdiLine, WidePenHasRoundEnds) {
  // A 10-pixel barrel pen, measured on Windows GDI.
  struct Case {
    const char* name;
    // The pen width, then the two end points. In the 3-4-5 case the line runs by (16, 12), a
    // length of 20, so half of the width 10 taken at right angles is the offset (-3, 4). The edges
    // of the stroke then go through whole pixel positions, where rounding decides which pixels
    // belong to it.
    int w, x0, y0, x1, y1;
    std::vector<std::string> picture;
  } cases[] = {
      {"a dot where the line has no length", 10, 6, 6, 6, 6,
       {"............", "....####....", "...######...", "..########..", ".##########.",
        ".##########.", ".##########.", ".##########.", "..########..", "...######...",
        "....####....", "............"}},
      {"slanted, tip to muzzle", 10, 6, 6, 17, 22,
       {".......................", "....####...............", "...######..............",
        "..########.............", ".###########...........", ".############..........",
        ".#############.........", ".#############.........", "..#############........",
        "..##############.......", "...#############.......", "....#############......",
        ".....#############.....", ".....#############.....", "......#############....",
        ".......#############...", ".......#############...", "........#############..",
        ".........#############.", ".........#############.", "..........############.",
        "...........###########.", "...........###########.", "............##########.",
        ".............########..", "..............######...", "...............####....",
        "......................."}},
      {"a 3-4-5 slope, whose half widths are whole", 10, 7, 6, 23, 18,
       {"..............................", ".....####.....................",
        "....######.##.................", "...###########................",
        "..#############...............", "..###############.............",
        "..################............", "..#################...........",
        "...##################.........", "....##################........",
        "....###################.......", "......###################.....",
        ".......###################....", "........###################...",
        "..........#################...", "...........################...",
        "............################..", "..............##############..",
        "...............#############..", "................############..",
        "..................#########...", "...................#######....",
        ".....................####.....", ".............................."}},
      {"three pixels, nearly level", 3, 23, 3, 4, 8,
       {"..........................", "..........................",
        ".......................#..", "....................#####.",
        "................########..", "............############..",
        "........#############.....", "....#############.........",
        "...##########.............", "....#####.................",
        ".........................."}},
  };
  for (const Case& k : cases) {
    // A wide line must look the same from either end, unlike a one-pixel line, which leaves out
    // its last point. Both directions are therefore held against the one measured picture.
    for (int reversed = 0; reversed < 2; ++reversed) {
      const int cw = static_cast<int>(k.picture[0].size()), ch = static_cast<int>(k.picture.size());
      Canvas c(cw, ch);
      HPEN pen = c.Own(CreatePen(PS_SOLID, k.w, RGB(50, 50, 50)));
      HGDIOBJ old = SelectObject(c.hdc, pen);
      if (reversed) {
        MoveToEx(c.hdc, k.x1, k.y1, nullptr);
        LineTo(c.hdc, k.x0, k.y0);
      } else {
        MoveToEx(c.hdc, k.x0, k.y0, nullptr);
        LineTo(c.hdc, k.x1, k.y1);
      }
      SelectObject(c.hdc, old);
      EXPECT_EQ(c.Picture({{ToRgb565(RGB(50, 50, 50)), '#'}}), k.picture)
          << k.name << (reversed ? ", drawn the other way" : "");
    }
  }
}

TEST(GdiLine, NullPenAndNoTargetOnlyMove) {
  Canvas c(4, 4);
  HPEN none = c.Own(CreatePen(PS_NULL, 0, 0));
  SelectObject(c.hdc, none);
  MoveToEx(c.hdc, 0, 0, nullptr);
  EXPECT_TRUE(LineTo(c.hdc, 3, 3));
  EXPECT_EQ(c.Picture(), Blank(4, 4));

  // A context without an image can be acquired and drawn on. The shape calls still report success
  // since there is simply nothing to paint, while FloodFill returns FALSE because it has no seed
  // pixel to start from.
  HDC nowhere = layer::AcquireContext(nullptr);
  ASSERT_NE(nowhere, nullptr);
  EXPECT_TRUE(LineTo(nowhere, 5, 5));
  EXPECT_TRUE(Rectangle(nowhere, 0, 0, 9, 9));
  EXPECT_TRUE(Ellipse(nowhere, 0, 0, 9, 9));
  RECT r = {0, 0, 3, 3};
  EXPECT_TRUE(FillRect(nowhere, &r, reinterpret_cast<HBRUSH>(layer::StockBrush())));
  EXPECT_FALSE(FloodFill(nowhere, 1, 1, 0));
  layer::ReleaseContext(nowhere);
}

TEST(GdiPolyDraw, ClosedFigureAndOpenFigure) {
  // Measured on Windows GDI: PT_MOVETO, three PT_LINETO, then PT_LINETO |
  // PT_CLOSEFIGURE, which closes back to the figure's start.
  const std::vector<std::string> expected = {
      "..............................", "...###........................",
      "...#..#####...................", "...#.......#####..............",
      "...#............###...........", "...#.............#............",
      "..#.............#.............", "..#............#..............",
      "..#............#..............", "..#...........#...............",
      "..#..........#................", "..#.........#.................",
      "..#........#..................", "..#.......#...................",
      "..#.......#...................", "..#......#....................",
      ".#......##....................", ".#........##..................",
      ".#..........##................", ".#............##..............",
      ".#..............##............", ".###..............##..........",
      "....######..........##........", "..........#####.......##......",
      "...............#####....##....", "....................########..",
      "..........................###.", "..............................",
  };
  Canvas c(30, 28);
  // The last point, (1, 21), isn't the first one repeated. The long left edge back up to (3, 1)
  // comes from the PT_CLOSEFIGURE flag alone and would be missing without it.
  const POINT points[] = {{3, 1}, {18, 4}, {8, 16}, {28, 26}, {1, 21}};
  const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  EXPECT_TRUE(PolyDraw(c.hdc, points, types, 5));
  EXPECT_EQ(c.Picture(), expected);

  // A second, open figure ends short of its last point.
  Canvas o(8, 8);
  // The second PT_MOVETO lifts the pen, so (5, 1) and (6, 2) stay unconnected. Neither figure is
  // closed, and each loses its last point as with LineTo: the first covers columns 1 to 4, the
  // second rows 2 to 6.
  const POINT open[] = {{1, 1}, {5, 1}, {6, 2}, {6, 7}};
  const BYTE openTypes[] = {PT_MOVETO, PT_LINETO, PT_MOVETO, PT_LINETO};
  EXPECT_TRUE(PolyDraw(o.hdc, open, openTypes, 4));
  EXPECT_EQ(o.Picture(), (std::vector<std::string>{"........", ".####...", "......#.", "......#.",
                                                  "......#.", "......#.", "......#.", "........"}));
  // Only straight segments are accepted. A curve type makes the whole call return FALSE.
  const BYTE bad[] = {PT_MOVETO, PT_BEZIERTO};
  EXPECT_FALSE(PolyDraw(o.hdc, open, bad, 2));
}

// --------------------------------------------------------------- flood fill

struct FloodCase {
  const char* name;
  std::vector<std::string> before;
  int x, y;
  BOOL result;
  std::vector<std::string> after;
  // Black unless a case gives its own. The case with RGB(6, 2, 7) relies on that colour also
  // becoming black in 16 bits, since 6 >> 3, 2 >> 2 and 7 >> 3 are all 0, so the fill stops at the
  // same ring.
  COLORREF border = RGB(0, 0, 0);
};

TEST(GdiFloodFill, FillsFourConnectedUpToTheBorder) {
  const COLORREF hill = RGB(0, 100, 30);
  // 'n' is a near-black (5, 3, 6), black on a 16-bit display; 'r' is a dark
  // red (8, 0, 0), which is not; 'o' is the fill colour already there.
  const std::map<char, COLORREF> legend = {{'n', RGB(5, 3, 6)}, {'r', RGB(8, 0, 0)}, {'o', hill}};
  // The fill is bounded by the border colour alone. It runs over pixels of any other colour,
  // including those that already have the fill colour. In the chequered case a fill that took its
  // own colour as a sign of finished work would be stuck at the seed, with such pixels on all
  // sides of it.
  const FloodCase cases[] = {
      {"a diagonal is a wall to a four-connected fill",
       {"#.........", ".#........", "..#.......", "...#......", "....#.....", ".....#...."}, 0, 5, TRUE,
       {"#.........", "o#........", "oo#.......", "ooo#......", "oooo#.....", "ooooo#...."}},
      {"a closed ring keeps the fill in",
       {"..........", "..######..", "..#....#..", "..#.##.#..", "..#....#..", "..######.."}, 3, 2, TRUE,
       {"..........", "..######..", "..#oooo#..", "..#o##o#..", "..#oooo#..", "..######.."}},
      {"the border is compared as 16-bit colour",
       {"...n......", "...n..r...", "...n..r...", "...n..r...", "...n..r...", "...n..r..."}, 8, 2, TRUE,
       {"...noooooo", "...noooooo", "...noooooo", "...noooooo", "...noooooo", "...noooooo"}},
      {"pixels already of the fill colour are filled over",
       {"o.o.o.o.o.", ".o.o.o.o.o", "##########", "o.o.o.o.o.", "..........", "oooooooooo"}, 1, 0, TRUE,
       {"oooooooooo", "oooooooooo", "##########", "o.o.o.o.o.", "..........", "oooooooooo"}},
      {"the border argument is a 16-bit colour too",
       {"..........", "..######..", "..#....#..", "..#.##.#..", "..#....#..", "..######.."}, 3, 2, TRUE,
       {"..........", "..######..", "..#oooo#..", "..#o##o#..", "..#oooo#..", "..######.."},
       RGB(6, 2, 7)},
      {"a seed on the border fills nothing",
       {"..#.......", "..#.......", "..#.......", "..#.......", "..#.......", "..#......."}, 2, 3, FALSE,
       {"..#.......", "..#.......", "..#.......", "..#.......", "..#.......", "..#......."}},
  };
  for (const FloodCase& k : cases) {
    Canvas c(10, 6);
    c.Paint(k.before, legend);
    HBRUSH brush = c.Own(CreateSolidBrush(hill));
    HGDIOBJ old = SelectObject(c.hdc, brush);
    EXPECT_EQ(FloodFill(c.hdc, k.x, k.y, k.border), k.result) << k.name;
    // The expected picture is painted through the same legend and the raw pixels are compared. The
    // near-black 'n' and '#' are the same 16-bit value, so a comparison by characters could not
    // tell which one was meant.
    Canvas expected(10, 6);
    expected.Paint(k.after, legend);
    EXPECT_EQ(c.image.Pixels(), expected.image.Pixels()) << k.name;
    SelectObject(c.hdc, old);
  }
  Canvas c(4, 4);
  // A seed outside the image must be refused before any pixel is read. The column -1 and the row 4
  // of an image with rows 0 to 3 are the first positions beyond the left and bottom edges.
  EXPECT_FALSE(FloodFill(c.hdc, -1, 0, 0));
  EXPECT_FALSE(FloodFill(c.hdc, 0, 4, 0));
}

TEST(GdiFloodFill, ARepeatedFillSeesWhatChangedSinceTheFirst) {
  // Two rooms; the left one is filled in hill green from (1, 1), something
  // happens, and a second fill follows: it works on the picture as it is
  // then, not as the first fill left it.
  const COLORREF hill = RGB(0, 100, 30), red = RGB(255, 0, 0);
  const std::map<char, COLORREF> legend = {{'o', hill}, {'r', red}};
  const std::vector<std::string> rooms = {"....#.....", "....#.....", "....#.....", "....#....."};
  struct Repeat {
    const char* name;
    // What happens to the canvas between the two fills. Some cases draw through the context and
    // others write into the image's memory, where no drawing call could take note of the change,
    // so a fill that relied on remembered results must still notice it.
    std::function<void(Canvas&)> between;
    int x, y;
    // The brush colour and the border of the second fill. With red as the border, the black wall
    // is just another colour to paint over, and as the picture has no red pixel in it, the fill
    // covers both rooms and the wall.
    COLORREF colour, border;
    std::vector<std::string> after;
  };
  const Repeat cases[] = {
      {"nothing in between, another seed in the same room", [](Canvas&) {}, 3, 3, hill, RGB(0, 0, 0),
       {"oooo#.....", "oooo#.....", "oooo#.....", "oooo#....."}},
      {"a pixel drawn in the room",
       [](Canvas& c) {
         RECT pixel = {2, 2, 3, 3};
         HBRUSH white = c.Own(CreateSolidBrush(RGB(255, 255, 255)));
         FillRect(c.hdc, &pixel, white);
       },
       1, 1, hill, RGB(0, 0, 0), {"oooo#.....", "oooo#.....", "oooo#.....", "oooo#....."}},
      {"a pixel written straight into the image",
       [](Canvas& c) { c.image.Pixels()[2 * 10 + 2] = kWhite; }, 1, 1, hill, RGB(0, 0, 0),
       {"oooo#.....", "oooo#.....", "oooo#.....", "oooo#....."}},
      {"another colour", [](Canvas&) {}, 1, 1, red, RGB(0, 0, 0),
       {"rrrr#.....", "rrrr#.....", "rrrr#.....", "rrrr#....."}},
      {"another border: the wall is no border now", [](Canvas&) {}, 1, 1, red, red,
       {"rrrrrrrrrr", "rrrrrrrrrr", "rrrrrrrrrr", "rrrrrrrrrr"}},
      {"a seed in the other room", [](Canvas&) {}, 7, 1, hill, RGB(0, 0, 0),
       {"oooo#ooooo", "oooo#ooooo", "oooo#ooooo", "oooo#ooooo"}},
      {"the wall taken down", [](Canvas& c) { c.image.Row(1)[4] = kWhite; }, 1, 1, hill, RGB(0, 0, 0),
       {"oooo#ooooo", "oooooooooo", "oooo#ooooo", "oooo#ooooo"}},
  };
  for (const Repeat& k : cases) {
    Canvas c(10, 4);
    c.Paint(rooms, legend);
    HBRUSH first = c.Own(CreateSolidBrush(hill)), second = c.Own(CreateSolidBrush(k.colour));
    HGDIOBJ old = SelectObject(c.hdc, first);
    // The first fill turns the left room green, so the second one starts from a seed that in most
    // cases already has the fill colour. It must report TRUE all the same, even when there is
    // nothing left to change.
    ASSERT_TRUE(FloodFill(c.hdc, 1, 1, RGB(0, 0, 0)));
    k.between(c);
    SelectObject(c.hdc, second);
    EXPECT_TRUE(FloodFill(c.hdc, k.x, k.y, k.border)) << k.name;
    EXPECT_EQ(c.Picture({{ToRgb565(hill), 'o'}, {ToRgb565(red), 'r'}}), k.after) << k.name;
    SelectObject(c.hdc, old);
  }
  // The same picture in another image is filled there too.
  Canvas a(10, 4), b(10, 4);
  a.Paint(rooms);
  b.Paint(rooms);
  HBRUSH brush = a.Own(CreateSolidBrush(hill));
  SelectObject(a.hdc, brush);
  SelectObject(b.hdc, brush);
  ASSERT_TRUE(FloodFill(a.hdc, 1, 1, RGB(0, 0, 0)));
  // Both images held the same picture before their fills. The second has to be painted in its own
  // memory, and a result remembered from the first image must not be taken to mean that the work
  // is done.
  ASSERT_TRUE(FloodFill(b.hdc, 1, 1, RGB(0, 0, 0)));
  EXPECT_EQ(b.image.Pixels(), a.image.Pixels());
  // One brush is selected in both contexts but belongs to canvas a. Putting the stock brush back
  // in each means that neither context still holds it when the canvases go away.
  SelectObject(a.hdc, layer::StockBrush());
  SelectObject(b.hdc, layer::StockBrush());
}

// The frame's recipe for the hills, scaled to W x H: the sky rectangle with
// its black border in the selected brush, and the closed hill outline with
// the higher hill's top `peak` rows above the bottom.
void SkyAndHillOutline(HDC hdc, int W, int H, int peak = 35) {
  // The rectangle covers the whole image and so wipes the previous frame. It uses the selected
  // brush, so the sky brush has to be selected before the call.
  Rectangle(hdc, 0, 0, W, H);
  // At 64 x 48 the outline goes from (0, 28) up to the lower hill at (16, 18), down to (32, 28),
  // up to (48, 13) and down to (64, 28). The points at x = W and y = H lie just outside the image,
  // so on the right and at the bottom it is the rectangle's black border that holds the fill in.
  const POINT points[] = {{0, H - 20}, {W / 4, H - 30}, {W / 2, H - 20}, {3 * (W / 4), H - peak},
                          {W, H - 20}, {W, H},          {0, H}};
  // The values are PT_MOVETO (6), PT_LINETO (2) and PT_LINETO with PT_CLOSEFIGURE (3), which
  // closes the outline up the left side.
  const BYTE types[] = {6, 2, 2, 2, 2, 2, 3};
  PolyDraw(hdc, points, types, 7);
}

TEST(GdiFloodFill, FramesOfHillsFillAsIfEachWereTheFirst) {
  // The frame's hills drawn again and again, the outline sometimes moved or
  // broken: each fill must leave what a fill on a fresh image leaves,
  // whether or not the picture before it is one filled before. The pictures
  // are compared after each of the two fills.
  const int W = 64, H = 48;
  struct Frame {
    int peak;  // the higher hill's top
    bool gap;  // a hole in the outline: the fill runs out into the sky
  };
  // The order matters: the same frame twice, a moved peak, a return to the earlier picture, then
  // the gap twice, and closed again. Each step gives a fill that remembers earlier pictures a
  // different chance to use the wrong one.
  const Frame frames[] = {{35, false}, {35, false}, {34, false}, {35, false}, {35, true}, {35, true}, {35, false}};
  Canvas c(W, H);
  HBRUSH sky = c.Own(CreateSolidBrush(RGB(0, 190, 255))), hill = c.Own(CreateSolidBrush(RGB(0, 100, 30)));
  auto outline = [&](Canvas& canvas, const Frame& f) {
    SelectObject(canvas.hdc, sky);
    SkyAndHillOutline(canvas.hdc, W, H, f.peak);
    if (f.gap) {
      // The hole covers columns 31 to 33 and rows 27 to 28 around the valley at (32, 28). It
      // paints over the three outline pixels there in the sky colour, which is enough for a
      // four-connected fill to get out.
      RECT hole = {W / 2 - 1, H - 21, W / 2 + 2, H - 19};
      FillRect(canvas.hdc, &hole, sky);
    }
    SelectObject(canvas.hdc, hill);
  };
  int frame = 0;
  for (const Frame& f : frames) {
    // The canvas c lives through all the frames, while this one is new each time and has no past.
    // Any difference between them after the same calls must come from what was drawn on c before.
    Canvas fresh(W, H);
    outline(c, f);
    outline(fresh, f);
    for (Canvas* each : {&c, &fresh}) EXPECT_TRUE(FloodFill(each->hdc, 20, H - 5, RGB(0, 0, 0)));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(PixelOf(c.hdc, x, y), PixelOf(fresh.hdc, x, y)) << "frame " << frame << " at " << x << ", " << y;
    // With the outline closed, this seed lies in the region the first fill has already covered,
    // because the two hills join below the valley. The call must succeed and leave the picture as
    // it is.
    for (Canvas* each : {&c, &fresh}) EXPECT_TRUE(FloodFill(each->hdc, W - 20, H - 5, RGB(0, 0, 0)));
    EXPECT_EQ(c.image.Pixels(), fresh.image.Pixels()) << "frame " << frame;
    ++frame;
  }
}

TEST(GdiFloodFill, HillsUnderTheOutlineAsTheFrameDrawsThem) {
  // The frame's recipe at 64 x 48: a sky rectangle with its black border, the
  // closed hill outline, and two fills bounded by black.
  const int W = 64, H = 48;
  Canvas c(W, H);
  HBRUSH sky = c.Own(CreateSolidBrush(RGB(0, 190, 255)));
  SelectObject(c.hdc, sky);
  SkyAndHillOutline(c.hdc, W, H);
  HBRUSH hill = c.Own(CreateSolidBrush(RGB(0, 100, 30)));
  SelectObject(c.hdc, hill);
  EXPECT_TRUE(FloodFill(c.hdc, 20, H - 5, RGB(0, 0, 0)));
  EXPECT_TRUE(FloodFill(c.hdc, W - 20, H - 5, RGB(0, 0, 0)));  // already filled: nothing new
  const uint16_t skyPixel = ToRgb565(RGB(0, 190, 255)), hillPixel = ToRgb565(RGB(0, 100, 30));
  // Each column: border at the top, sky, the black outline, hill down to the
  // black bottom row; nothing leaks above the outline.
  for (int x = 1; x < W - 1; ++x) {
    // The scan goes down a column from just below the top border. The columns 0 and W - 1 are left
    // out of the loop because the rectangle's border makes them black from top to bottom.
    int y = 1;
    while (y < H - 1 && c.image.Row(y)[x] == skyPixel) ++y;
    // Reaching the bottom row here would mean that no outline was found in the column. The first
    // pixel that isn't sky must then be black: a hill pixel there would show that the fill had
    // leaked through.
    ASSERT_LT(y, H - 1) << x;
    EXPECT_EQ(c.image.Row(y)[x], 0) << x << "," << y;
    while (y < H - 1 && c.image.Row(y)[x] == 0) ++y;
    for (; y < H - 1; ++y) EXPECT_EQ(c.image.Row(y)[x], hillPixel) << x << "," << y;
    EXPECT_EQ(c.image.Row(H - 1)[x], 0) << x;
    EXPECT_EQ(c.image.Row(0)[x], 0) << x;
  }
}

// -------------------------------------------------------------------- icons

TEST(GdiDrawIcon, AndMaskThenXorColourClippedAtTheEdges) {
  // Quadrants of the icon: top left keeps the destination (mask 1, colour 0),
  // top right paints red (mask 0), bottom left inverts (mask 1, white),
  // bottom right clears to black (mask 0, colour 0).
  layer::IconImage icon;
  icon.width = icon.height = 32;
  icon.andMask.resize(32 * 32);
  icon.xorColour.resize(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The quadrants cover all four combinations of mask and colour. The destination is first
      // kept (mask 1) or cleared (mask 0), and the colour is then combined with it by exclusive
      // or, so white over a kept pixel flips its bits and black leaves it alone.
      const bool right = x >= 16, bottom = y >= 16;
      icon.andMask[y * 32 + x] = right ? 0 : 1;
      icon.xorColour[y * 32 + x] =
          right ? (bottom ? RGB(0, 0, 0) : RGB(255, 0, 0)) : (bottom ? RGB(255, 255, 255) : 0);
    }
  // The drawn form is made once both arrays are filled in, and before the icon's first use by
  // DrawIcon.
  layer::MakeDrawnImage(icon);
  const uint16_t ground = ToRgb565(RGB(0, 100, 30));
  Canvas c(40, 40, ground);
  // Canvas pixel (x, y) shows icon pixel (x + 4, y - 20). The four left columns and the twelve
  // bottom rows of the icon fall outside the canvas, so the start must be clipped in the icon as
  // well as on the canvas, or the quadrants would appear shifted.
  EXPECT_TRUE(DrawIcon(c.hdc, -4, 20, layer::IconHandle(&icon)));  // rows 20..39 show icon rows 0..19
  auto at = [&](int x, int y) { return c.image.Row(y)[x]; };
  EXPECT_EQ(at(0, 20), ground);                                   // icon (4, 0): kept
  EXPECT_EQ(at(11, 35), ground);                                  // icon (15, 15)
  EXPECT_EQ(at(12, 20), ToRgb565(RGB(255, 0, 0)));                // icon (16, 0): red
  EXPECT_EQ(at(27, 35), ToRgb565(RGB(255, 0, 0)));                // icon (31, 15)
  // All 16 bits of the ground are flipped, because white is 0xFFFF in this format. The cast brings
  // the result, which C++ computes as an int, back to the pixel type.
  EXPECT_EQ(at(0, 36), static_cast<uint16_t>(ground ^ 0xFFFF));   // icon (4, 16): inverted
  EXPECT_EQ(at(12, 39), 0);                                       // icon (16, 19): black
  EXPECT_EQ(at(28, 30), ground);                                  // right of the icon
  EXPECT_EQ(at(5, 19), ground);                                   // above it
  EXPECT_FALSE(DrawIcon(c.hdc, 0, 0, nullptr));
  EXPECT_EQ(at(0, 0), ground);
  // An icon that lies wholly outside is still a success, unlike a null handle. At (-32, -32) its
  // last row and column fall on -1, so not even the corner pixel (0, 0) is touched.
  EXPECT_TRUE(DrawIcon(c.hdc, 40, 40, layer::IconHandle(&icon)));  // wholly outside
  EXPECT_TRUE(DrawIcon(c.hdc, -32, -32, layer::IconHandle(&icon)));
}

TEST(GdiDrawIcon, ASmallImageIsStretchedToThirtyTwo) {
  // A 16 x 16 image: black where x < y, kept elsewhere; each of its pixels
  // covers 2 x 2 on the screen.
  layer::IconImage icon;
  icon.width = icon.height = 16;
  icon.andMask.resize(16 * 16);
  // The colour is zero everywhere, so the mask alone decides: 0 gives black and 1 leaves the white
  // ground as it was.
  icon.xorColour.assign(16 * 16, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) icon.andMask[y * 16 + x] = x < y ? 0 : 1;
  layer::MakeDrawnImage(icon);
  Canvas c(34, 34);
  EXPECT_TRUE(DrawIcon(c.hdc, 1, 1, layer::IconHandle(&icon)));
  for (int y = 0; y < 34; ++y)
    for (int x = 0; x < 34; ++x) {
      const bool inside = x >= 1 && y >= 1 && x < 33 && y < 33;
      // Taking off the offset of 1 and halving gives the icon pixel. Canvas pixel (2, 4) comes
      // from icon pixel (0, 1), where x < y, and is black, while (2, 2) comes from (0, 0) and
      // stays white. The ring outside the 32 x 32 area must be untouched.
      const bool black = inside && (x - 1) / 2 < (y - 1) / 2;
      EXPECT_EQ(c.image.Row(y)[x], black ? 0 : kWhite) << x << "," << y;
    }
}

}  // namespace
