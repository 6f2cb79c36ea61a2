/*
 * Turns clicks into changes of a castle's grid and draws the grid. A palette click leaves its
 * choice in selectedPart, which later calls of EditCell place while partsUsed keeps count.
 */
#include "game/castle.h"

#include "game/asset_handles.h"

void PickPalettePart(int x, int y) {
  if (!(Palette.x < x && x < Palette.x + 160 && Palette.y < y && y < Palette.y + 32)) return;
  selectedPart = static_cast<PartKind>((x - Palette.x) / 32);
}

void EditCell(Castle& castle, int x, int y) {
  if (!(castle.x < x && x < castle.x + 256 && castle.y < y && y < castle.y + 256)) return;
  const int column = (x - castle.x) / 32;
  const int row = (y - castle.y) / 32;
  // Cells run column by column: 70 right and 40 down gives column 2, row 1, cell 17.
  PartKind& cell = castle.cells[column * 8 + row];
  if (cell == selectedPart) return;
  if (selectedPart == Empty) {
    cell = Empty;
    --partsUsed;
  } else if (partsUsed < partsBudget || cell != Empty) {
    // Swapping one part for another costs nothing, so it works even with the budget spent.
    if (cell == Empty) ++partsUsed;
    cell = selectedPart;
  }
}

void DrawCastle(const Castle& castle, HDC hdc) {
  for (int column = 0; column < 8; ++column) {
    for (int row = 0; row < 8; ++row) {
      const PartKind part = castle.cells[column * 8 + row];
      if (part == Empty) continue;  // no icon: nothing to draw
      DrawIcon(hdc, castle.x + 32 * column, castle.y + 32 * row, partIcons[part]);
    }
  }
}
