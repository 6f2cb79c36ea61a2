// Measures the pixels GDI fills for an ellipse in every box up to 14 x 14
// (null pen, solid brush) and prints them as the table the layer's
// ellipse.cpp holds: per row, how far the row's run stays in from the box's
// left and right columns, E for an empty row. A Windows program: run it
// with ./measure.sh, which builds it with mingw-w64 and runs it under Wine.
#include <windows.h>

#include <cstdio>

int main() {
  constexpr int kMeasured = 15;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, bitmap);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  const RECT all = {0, 0, 32, 32};
  std::printf("const uint8_t kEllipseInsets[kMeasured * kMeasured][14][2] = {  // [w * 15 + h]\n");
  for (int w = 0; w < kMeasured; ++w)
    for (int h = 0; h < kMeasured; ++h) {
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      Ellipse(dc, 1, 1, 1 + w, 1 + h);
      std::printf("    {");
      for (int row = 0; row < 14; ++row) {
        int from = -1, to = -1;
        for (int x = 0; x < w && row < h; ++x)
          if (GetPixel(dc, 1 + x, 1 + row) == RGB(0, 0, 0)) {
            if (from < 0) from = x;
            to = x + 1;
          }
        if (from < 0) std::printf("{E,E}");
        else std::printf("{%d,%d}", from, w - to);
        std::printf(row < 13 ? "," : "");
      }
      std::printf("},  // %d x %d\n", w, h);
    }
  std::printf("};\n");
  DeleteDC(dc);
  DeleteObject(bitmap);
  return 0;
}
