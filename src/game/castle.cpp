/*
 * Turns clicks into castle cells: a palette click sets selectedPart, later clicks in a grid write
 * it, and DrawCastle shows each filled cell by its part's icon.
 */
#include "game/castle.h"

#include "game/asset_handles.h"
#include "game/layout.h"

void PickPalettePart(int x, int y) {
  if (!(Palette.x < x && x < Palette.x + kPaletteSlots * kCellSize && Palette.y < y &&
        y < Palette.y + kCellSize)) {
    return;
  }
  // Slot numbers are PartKind values: 70 pixels in gives 70 / 32 = 2, Tower, and slot 0 picks
  // Empty, the eraser.
  selectedPart = static_cast<PartKind>((x - Palette.x) / kCellSize);
}

void EditCell(Castle& castle, int x, int y) {
  if (!(castle.x < x && x < castle.x + kCastleSize && castle.y < y && y < castle.y + kCastleSize)) {
    return;
  }
  const int column = (x - castle.x) / kCellSize;
  const int row = (y - castle.y) / kCellSize;
  PartKind& cell = castle.cells[column * kGridCells + row];
  // Without this return, erasing an empty cell would lower partsUsed.
  if (cell == selectedPart) return;
  if (selectedPart == Empty) {
    cell = Empty;
    --partsUsed;
  } else if (partsUsed < partsBudget || cell != Empty) {
    // Replacing a part is free, even with the budget spent.
    if (cell == Empty) ++partsUsed;
    cell = selectedPart;
  }
}

void DrawCastle(const Castle& castle, HDC hdc) {
  for (int column = 0; column < kGridCells; ++column) {
    for (int row = 0; row < kGridCells; ++row) {
      const PartKind part = castle.cells[column * kGridCells + row];
      if (part == Empty) continue;  // no icon: nothing to draw
      DrawIcon(hdc, castle.x + kCellSize * column, castle.y + kCellSize * row, partIcons[part]);
    }
  }
}
