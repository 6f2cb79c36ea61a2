#include "display/frame.h"

#include <cstdio>

#include "display/display.h"
#include "game/asset_handles.h"
#include "game/ballistics.h"
#include "game/cannon.h"
#include "game/castle.h"
#include "game/game_state.h"
#include "game/layout.h"
#include "scenery/scenery.h"

char counterText[100];

static const COLORREF kSky = RGB(0, 190, 255);
static const COLORREF kHills = RGB(0, 100, 30);
static const COLORREF kPanel = RGB(234, 216, 186);
static const COLORREF kLabelGrey = RGB(200, 200, 200);
static const COLORREF kLabelHover = RGB(0, 200, 0);
// The hill fills stop at this colour, so it must match the default pen that draws the outline.
static const COLORREF kBlack = RGB(0, 0, 0);

// Draws a closed outline with two peaks and then fills it with the selected brush. At 1024 by 768
// the peaks are at (256, 468) and (768, 418), with the valley between them at (512, 568).
static void DrawHills(HDC hdc, int W, int H) {
  const POINT outline[7] = {{0, H - 200},           {W / 4, H - 300}, {W / 2, H - 200},
                            {3 * (W / 4), H - 350}, {W, H - 200},     {W, H},
                            {0, H}};
  const BYTE types[7] = {PT_MOVETO, PT_LINETO, PT_LINETO,
                         PT_LINETO, PT_LINETO, PT_LINETO,
                         PT_LINETO | PT_CLOSEFIGURE};
  PolyDraw(hdc, outline, types, 7);
  FloodFill(hdc, 200, H - 5, kBlack);
  FloodFill(hdc, W - 200, H - 5, kBlack);
}

static void DrawPartsCounter(HDC hdc, RECT* textRect) {
  std::snprintf(counterText, sizeof(counterText), partsCounterFormat, partsUsed, partsBudget);
  // From green with no part used to red with the budget spent.
  const int v = static_cast<int>(static_cast<double>(partsBudget - partsUsed) /
                                 static_cast<double>(partsBudget) * 255);
  SetBkColor(hdc, RGB(255 - v, v, 0));
  DrawTextA(hdc, counterText, -1, textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

bool frameHoldsBall = false;

// The brushes a frame makes and the objects it found selected, released
// and put back before the frame is shown.
struct FrameObjects {
  HGDIOBJ originalBrush = NULL;
  HGDIOBJ originalFont = NULL;
  HBRUSH hollow = NULL;
  HBRUSH panel = NULL;
  HBRUSH highlight = NULL;
};

// The sky, with the one-pixel black border of its outline, and the hills;
// the hollow brush is left selected for the outlines that follow.
static void DrawSkyAndHills(HDC hdc, int W, int H, FrameObjects& objects) {
  HBRUSH sky = CreateSolidBrush(kSky);
  objects.originalBrush = SelectObject(hdc, sky);
  Rectangle(hdc, 0, 0, W, H);

  HBRUSH hills = CreateSolidBrush(kHills);
  SelectObject(hdc, hills);
  DeleteObject(sky);
  DrawHills(hdc, W, H);

  LOGBRUSH hollowStyle = {BS_NULL, 0, 0};
  objects.hollow = CreateBrushIndirect(&hollowStyle);
  SelectObject(hdc, objects.hollow);
  DeleteObject(hills);
}

// The state's message across the top of the window, in the large italic
// font; in the introduction and the victory states it stands on a panel,
// and the panel's brush stays selected, so it fills the ready button and
// the palette too. The small font is left selected.
static void DrawStateMessage(HWND hwnd, HDC hdc, int W, FrameObjects& objects, RECT& textRect) {
  SetTextJustification(hdc, 100, 100);
  HFONT messageFont = CreateFontA(W / 80, (W / 80) / 2, 0, 0, FW_THIN, TRUE, TRUE, FALSE,
                                  RUSSIAN_CHARSET, OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, FF_DECORATIVE | DEFAULT_PITCH, "MyFont");
  objects.originalFont = SelectObject(hdc, messageFont);
  SetBkColor(hdc, kLabelGrey);
  GetClientRect(hwnd, &textRect);

  const bool panelState = GameState == Intro || GameState == Player1Won || GameState == Player2Won;
  if (panelState) {
    objects.panel = CreateSolidBrush(kPanel);
    SelectObject(hdc, objects.panel);
    Rectangle(hdc, textRect.left + 40, textRect.top, textRect.right - 40, textRect.bottom - 200);
  }
  DrawTextA(hdc, stateMessages[GameState], -1, &textRect, DT_CENTER);

  SelectObject(hdc, smallFont);
  DeleteObject(messageFont);
}

// The ready button, its label green while the pointer is over it.
static void DrawReadyButton(HDC hdc) {
  Rectangle(hdc, ReadyButton.x, ReadyButton.y, ReadyButton.x + kReadyButtonWidth,
            ReadyButton.y + kReadyButtonHeight);
  POINT cursor;
  GetCursorPos(&cursor);
  SetBkColor(hdc, OnReadyButton(cursor.x, cursor.y) ? kLabelHover : kLabelGrey);
  TextOutA(hdc, ReadyButton.x + kReadyLabelInset, ReadyButton.y + kReadyLabelInset, readyLabel,
           readyLabelLength);
}

static void DrawPalette(HDC hdc) {
  Rectangle(hdc, Palette.x, Palette.y, Palette.x + kPaletteSlots * kCellSize, Palette.y + kCellSize);
  for (int slot = 0; slot < kPaletteSlots; ++slot) {
    DrawIcon(hdc, Palette.x + kCellSize * slot, Palette.y, partIcons[slot]);
  }
}

// In a building turn: the building player's grid in the window colour, and
// the parts counter.
static void DrawBuildingArea(HDC hdc, RECT& textRect, FrameObjects& objects) {
  const Castle& building = GameState == Player1Builds ? castle1 : castle2;
  objects.highlight = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  SelectObject(hdc, objects.highlight);
  Rectangle(hdc, building.x, building.y, building.x + kCastleSize, building.y + kCastleSize);
  DrawPartsCounter(hdc, &textRect);
}

static void DrawCannons(HDC hdc) {
  const ScreenPoint left = LeftMuzzle(castle1), right = RightMuzzle(castle2);
  DrawCannon(hdc, left.x, left.y);
  DrawCannon(hdc, right.x, right.y);
}

static void ReleaseFrameObjects(HDC hdc, const FrameObjects& objects) {
  SelectObject(hdc, objects.originalBrush);
  SelectObject(hdc, objects.originalFont);
  DeleteObject(objects.hollow);
  if (objects.panel != NULL) DeleteObject(objects.panel);
  if (objects.highlight != NULL) DeleteObject(objects.highlight);
}

bool TickFrame(HWND hwnd) {
  SeedGameRandom(static_cast<uint32_t>(ClockSeconds()));
  HDC hdc = AcquireFrameDC();
  const int W = GetSystemMetrics(SM_CXSCREEN);
  const int H = GetSystemMetrics(SM_CYSCREEN);
  FrameObjects objects;
  RECT textRect;

  DrawSkyAndHills(hdc, W, H, objects);
  LayOut(W, H);
  DrawStateMessage(hwnd, hdc, W, objects, textRect);
  DrawReadyButton(hdc);
  if (GameState != Intro) {
    DrawPalette(hdc);
    AnimateScenery(hdc);
    if (GameState == Player1Builds || GameState == Player2Builds) DrawBuildingArea(hdc, textRect, objects);
    DrawCastle(castle1, hdc);
    DrawCastle(castle2, hdc);
    // The ball moves after the castles are drawn and before it is: a cell
    // it knocks out this tick is still in the picture.
    if (!frameHoldsBall) StepProjectile(projectile);
    DrawCannonball(hdc, projectile.x, projectile.y);
    DrawCannons(hdc);
  }

  ReleaseFrameObjects(hdc, objects);
  PresentFrame(hwnd, hdc);
  return true;
}
