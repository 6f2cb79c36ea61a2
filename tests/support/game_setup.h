// A clean game on the headless backend: every global of the game back to how
// the program starts, the layer reset, and the layout of the first frame.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "app/load_assets.h"
#include "app/shell.h"
#include "display/display.h"
#include "display/frame.h"
#include "game/asset_handles.h"
#include "game/game_state.h"
#include "game/layout.h"
#include "layer/headless/headless.h"
#include "layer/user/dialog.h"
#include "layer/user/window.h"
#include "resource.h"
#include "scenery/scenery.h"

inline void ResetGame(int width, int height) {
  headless::Install(width, height);
  ResetGameState();
  ResetScenery();
}

// The positions every frame writes, without drawing one.
inline void SetLayout(int width, int height) { LayOut(width, height); }

// The game's start-up without the timer (StartGame): its window with the
// assets loaded and the display taken; nullptr if either failed.
inline HWND StartGameWindow() {
  return StartGame(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), SW_SHOWNORMAL);
}

inline LPARAM ClickAt(int x, int y) { return MAKELPARAM(x, y); }

// Writes the screen as a binary PPM, to look at when a probe fails.
inline bool DumpScreen(const std::string& path) {
  const layer::Image565& screen = headless::Screen();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", screen.width, screen.height);
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const COLORREF c = layer::FromRgb565(screen.Row(y)[x]);
      const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      std::fwrite(rgb, 1, 3, file);
    }
  }
  return std::fclose(file) == 0;
}
