#include "game/cannon.h"

#include <cmath>
#include <cstdint>

void DrawCannonball(HDC hdc, int x, int y) {
  for (int k = 0; k <= 5; ++k) {
    // Six discs, each smaller and lighter than the one before; the sixth has
    // an empty box and leaves no mark.
    HBRUSH brush = CreateSolidBrush(RGB(40 * k, 40 * k, 40 * k));
    HPEN pen = CreatePen(PS_NULL, 0, 0);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    Ellipse(hdc, x - 5 + k, y - 5 + k, x + 5 - k, y + 5 - k);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
}

POINT BarrelTip(int x, int y, int cx, int cy) {
  const int32_t dx = cx - x;
  const int32_t dy = cy - y;
  const int32_t lengthSquared = dx * dx + dy * dy;
  POINT tip = {x, y};
  // With the cursor on the muzzle there is no direction (0 / 0): the barrel
  // has no length.
  if (lengthSquared == 0) return tip;
  const float a = static_cast<float>(dx / std::sqrt(static_cast<double>(lengthSquared)) * 20.0);
  tip.x = x + static_cast<int32_t>(a);
  tip.y = y - static_cast<int32_t>(std::sqrt(400.0 - static_cast<double>(a) * a));
  return tip;
}

void DrawCannon(HDC hdc, int x, int y) {
  POINT cursor;
  GetCursorPos(&cursor);
  const POINT tip = BarrelTip(x, y, cursor.x, cursor.y);

  DrawCannonball(hdc, x, y);

  HBRUSH block = CreateSolidBrush(RGB(30, 30, 30));
  RECT blockRect = {x - 10, y, x + 10, y + 10};
  FillRect(hdc, &blockRect, block);

  HPEN barrel = CreatePen(PS_SOLID, 10, RGB(50, 50, 50));
  HGDIOBJ oldPen = SelectObject(hdc, barrel);
  MoveToEx(hdc, tip.x, tip.y, NULL);
  LineTo(hdc, x, y);
  SelectObject(hdc, oldPen);
  DeleteObject(barrel);
  DeleteObject(block);
}
