/*
 * Routes each left click by GameState and moves the match from state to state. Building clicks go
 * to the palette, the ready button and the grid in turn; shooting clicks fire, and FireShot passes
 * the turn itself. PressReadyButton returns true just when it changed the state.
 */
#include "game/flow.h"

#include "game/asset_handles.h"
#include "game/castle.h"
#include "game/firing.h"
#include "game/game_state.h"
#include "game/layout.h"

void OnLeftClick(HWND hwnd, LPARAM lParam) {
  POINT point;
  point.x = LOWORD(lParam);
  point.y = HIWORD(lParam);
  // Set before the switch because the aiming areas read it; a width of 1024 gives 80.
  aimMargin = AimMarginFor(GetSystemMetrics(SM_CXSCREEN));
  ClientToScreen(hwnd, &point);
  const int x = point.x;
  const int y = point.y;

  switch (GameState) {
    case Intro:
    case Player1Won:
    case Player2Won:
      PressReadyButton(x, y);
      break;
    case Player1Builds:
      PickPalettePart(x, y);
      PressReadyButton(x, y);
      EditCell(castle1, x, y);
      break;
    case Player2Builds: {
      PickPalettePart(x, y);
      if (PressReadyButton(x, y)) {
        RECT area = Player1AimArea();
        ClipCursor(&area);
      }
      EditCell(castle2, x, y);
      break;
    }
    case Player1Shoots:
      FireShot(1);
      break;
    case Player2Shoots:
      FireShot(2);
      break;
  }
}

bool PressReadyButton(int x, int y) {
  if (!OnReadyButton(x, y)) return false;
  switch (GameState) {
    case Player1Won:
    case Player2Won:
      for (int i = 0; i < kGridCells * kGridCells; ++i) {
        castle1.cells[i] = Empty;
        castle2.cells[i] = Empty;
      }
      GameState = Intro;
      return true;
    case Player1Builds:
      if (partsUsed < partsBudget) return false;
      // Equals the number of filled cells, so the hit points run out with the castle's last cell.
      hitPoints1 = partsUsed;
      break;
    case Player2Builds:
      if (partsUsed < partsBudget) return false;
      hitPoints2 = partsUsed;
      break;
    case Intro:
      break;
    default:
      return false;
  }
  // Relies on the enum's order: Intro, both building states, then Player1Shoots.
  GameState = static_cast<uint8_t>(GameState + 1);
  partsUsed = 0;
  if (GameState == Player1Shoots) SetCursor(aimCursor);
  return true;
}
