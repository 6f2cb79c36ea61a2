#include "display/display.h"

LPDIRECTDRAW directDraw;
LPDIRECTDRAWSURFACE primarySurface;
LPDIRECTDRAWSURFACE backBuffer;

// The state of the back buffer's context as GetDC handed it over. GetDC may
// give back a context that remembers what the previous frame selected, so the
// frame saves it first and restores it before giving the context back.
static int frameSavedState;

bool InitDisplay(HWND hwnd) {
  if (DirectDrawCreate(NULL, &directDraw, NULL) != DD_OK) return false;
  if (directDraw->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK) {
    return false;
  }
  if (directDraw->SetDisplayMode(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 16) != DD_OK) {
    return false;
  }

  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  if (directDraw->CreateSurface(&desc, &primarySurface, NULL) != DD_OK) return false;

  DDSCAPS caps = {};
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  if (primarySurface->GetAttachedSurface(&caps, &backBuffer) != DD_OK) return false;

  // Blits onto the screen leave alone what covers the main window, so the
  // About box stays visible while the frames go on. Without a clipper the
  // game still runs; only the box may be drawn over.
  LPDIRECTDRAWCLIPPER clipper;
  if (directDraw->CreateClipper(0, &clipper, NULL) == DD_OK) {
    clipper->SetHWnd(0, hwnd);
    primarySurface->SetClipper(clipper);
  }

  HDC hdc;
  if (primarySurface->GetDC(&hdc) == DD_OK) {
    SetBkColor(hdc, RGB(0, 0, 255));
    SetTextColor(hdc, RGB(255, 255, 0));
    TextOutA(hdc, 0, 100, "Front buffer (F12 to quit)", 26);
    primarySurface->ReleaseDC(hdc);
  }
  return true;
}

HDC AcquireFrameDC() {
  HDC hdc;
  if (backBuffer->GetDC(&hdc) != DD_OK) return NULL;
  frameSavedState = SaveDC(hdc);
  return hdc;
}

void PresentFrame(HWND hwnd, HDC hdc) {
  if (hdc != NULL) {
    RestoreDC(hdc, frameSavedState);
    backBuffer->ReleaseDC(hdc);
  }
  RECT rect;
  GetWindowRect(hwnd, &rect);
  // Blt rather than BltFast: only Blt goes through the screen's clipper.
  HRESULT result = primarySurface->Blt(&rect, backBuffer, &rect, 0, NULL);
  while (result == DDERR_WASSTILLDRAWING) {
    result = primarySurface->Blt(&rect, backBuffer, &rect, 0, NULL);
  }
  if (result == DDERR_SURFACELOST) {
    // The frame is dropped; the next tick draws and presents a whole one.
    primarySurface->Restore();
  }
}
