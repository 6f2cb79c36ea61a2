// contact_sheet: every icon and the cursor of the program at 4x on the sky
// colour, in one PNG, in id order. Each picture is drawn through DrawIcon
// exactly as the game draws it, then enlarged.
//
//   contact_sheet OUTPUT.png
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "layer/gdi/gdi_objects.h"
#include "layer/user/resources.h"
#include "resource.h"

namespace {

constexpr int kScale = 4;
constexpr int kPicture = 32;
constexpr int kGap = 8;                       // around each picture, in screen pixels
constexpr int kCell = kPicture * kScale + 2 * kGap;
constexpr int kLabel = 12;                    // the id's digits under the picture
constexpr int kColumns = 4;
const COLORREF kSky = RGB(0, 190, 255);

// An 8-bit RGB PNG, written by libpng.
bool WritePng(const char* path, int width, int height, const std::vector<unsigned char>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, rgb.data(), width * 3, nullptr) != 0;
}

// Digits 0-9 as 3 x 5 bitmaps, rows top-down, bit 2 the left column.
const unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

void DrawNumber(std::vector<unsigned char>& rgb, int width, int x, int y, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  for (const char* p = text; *p != '\0'; ++p, x += 8) {
    const unsigned char* glyph = kDigits[*p - '0'];
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < 6; ++col)
        if (glyph[row / 2] & (4 >> (col / 2))) {
          unsigned char* px = &rgb[(static_cast<size_t>(y + row) * width + x + col) * 3];
          px[0] = px[1] = px[2] = 0;
        }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: contact_sheet OUTPUT.png\n");
    return 2;
  }
  // Every icon by id, then the cursor.
  std::vector<const layer::IconImage*> pictures;
  for (int id : kIconIds) pictures.push_back(layer::FindIconResource(nullptr, id));
  pictures.push_back(layer::FindCursorResource(nullptr, IDC_AIM));
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i] == nullptr) {
      std::fprintf(stderr, "contact_sheet: picture %zu is missing\n", i);
      return 1;
    }
  }

  const int rows = static_cast<int>((pictures.size() + kColumns - 1) / kColumns);
  const int width = kColumns * kCell;
  const int height = rows * (kCell + kLabel);
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = GetRValue(kSky);
    rgb[i + 1] = GetGValue(kSky);
    rgb[i + 2] = GetBValue(kSky);
  }

  layer::Image565 tile;
  tile.Resize(kPicture, kPicture);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const layer::IconImage* picture = pictures[i];
    const uint16_t sky = layer::ToRgb565(kSky);
    for (uint16_t& p : tile.Pixels()) p = sky;
    // A cursor is drawn as an icon so that its own mask shows here.
    layer::IconImage asIcon;
    const layer::IconImage* drawn = picture;
    if (picture->isCursor) {
      asIcon = *picture;
      asIcon.isCursor = false;
      drawn = &asIcon;
    }
    HDC hdc = layer::AcquireContext(&tile);
    DrawIcon(hdc, 0, 0, layer::IconHandle(drawn));
    layer::ReleaseContext(hdc);

    const int ox = static_cast<int>(i % kColumns) * kCell + kGap;
    const int oy = static_cast<int>(i / kColumns) * (kCell + kLabel) + kGap;
    for (int y = 0; y < kPicture * kScale; ++y) {
      for (int x = 0; x < kPicture * kScale; ++x) {
        const COLORREF c = layer::FromRgb565(tile.Row(y / kScale)[x / kScale]);
        unsigned char* px = &rgb[(static_cast<size_t>(oy + y) * width + ox + x) * 3];
        px[0] = GetRValue(c);
        px[1] = GetGValue(c);
        px[2] = GetBValue(c);
      }
    }
    DrawNumber(rgb, width, ox, oy + kPicture * kScale + 4, picture->resourceId);
  }
  if (!WritePng(argv[1], width, height, rgb)) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
