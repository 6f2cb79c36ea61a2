#include "display/display.h"

LPDIRECTDRAW directDraw;
LPDIRECTDRAWSURFACE primarySurface;
LPDIRECTDRAWSURFACE backBuffer;

// The state of the back buffer's context as GetDC handed it over. GetDC may
// give back a context that remembers what the previous frame selected, so the
// frame saves it first and restores it before giving the context back.
static int frameSavedState;
// The primary surface's clipper, for the surfaces made again.
static LPDIRECTDRAWCLIPPER screenClipper;

// The primary surface with its back buffer, at the display mode's size.
static bool MakeSurfaces() {
  primarySurface = NULL;
  backBuffer = NULL;
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  if (directDraw->CreateSurface(&desc, &primarySurface, NULL) != DD_OK) return false;

  DDSCAPS caps = {};
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  if (primarySurface->GetAttachedSurface(&caps, &backBuffer) != DD_OK) return false;

  if (screenClipper != NULL) primarySurface->SetClipper(screenClipper);
  return true;
}

bool InitDisplay(HWND hwnd) {
  if (DirectDrawCreate(NULL, &directDraw, NULL) != DD_OK) return false;
  if (directDraw->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK) {
    return false;
  }
  if (directDraw->SetDisplayMode(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 16) != DD_OK) {
    return false;
  }

  screenClipper = NULL;
  if (!MakeSurfaces()) return false;

  // Blits onto the screen leave alone what covers the main window, so the
  // About box stays visible while the frames go on. Without a clipper the
  // game still runs; only the box may be drawn over.
  LPDIRECTDRAWCLIPPER clipper;
  if (directDraw->CreateClipper(0, &clipper, NULL) == DD_OK) {
    clipper->SetHWnd(0, hwnd);
    primarySurface->SetClipper(clipper);
    screenClipper = clipper;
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

bool SetScreenSize(int width, int height) {
  const int oldWidth = GetSystemMetrics(SM_CXSCREEN), oldHeight = GetSystemMetrics(SM_CYSCREEN);
  if (width == oldWidth && height == oldHeight) return true;
  if (directDraw->SetDisplayMode(width, height, 16) != DD_OK) return false;
  // The mode took the surfaces' memory: they are made again at its size.
  if (backBuffer != NULL) backBuffer->Release();
  if (primarySurface != NULL) primarySurface->Release();
  if (MakeSurfaces()) return true;
  // Surfaces not to be had at that size: the screen goes back as it was.
  if (directDraw->SetDisplayMode(oldWidth, oldHeight, 16) == DD_OK) MakeSurfaces();
  return false;
}

HDC AcquireFrameDC() {
  HDC hdc;
  if (backBuffer == NULL || backBuffer->GetDC(&hdc) != DD_OK) return NULL;
  frameSavedState = SaveDC(hdc);
  return hdc;
}

void PresentFrame(HWND hwnd, HDC hdc) {
  if (hdc != NULL) {
    RestoreDC(hdc, frameSavedState);
    backBuffer->ReleaseDC(hdc);
  }
  if (primarySurface == NULL) return;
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
