// The display as the game takes it through our DirectDraw subset: exclusive
// full-screen access, a 16-bit mode, a primary surface with one back buffer,
// and a device context of each. Each step is checked; the first that does
// not answer DD_OK is kept with its result.
#pragma once

#include <cstdint>

#include "layer/core/win32.h"

// A window handle for the cooperative level (the headless layer needs none
// of its own).
inline HWND SomeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)); }

// The game's surface description: a primary surface with one back buffer.
inline DDSURFACEDESC ChainDescription() {
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  return desc;
}

struct FlipChain {
  enum Step { Create, Cooperate, Mode, Surface, Attached, PrimaryDC, BackDC, Done };
  LPDIRECTDRAW directDraw = nullptr;
  LPDIRECTDRAWSURFACE primary = nullptr;
  LPDIRECTDRAWSURFACE back = nullptr;
  Step failedAt = Done;
  HRESULT result = DD_OK;

  bool Check(Step step, HRESULT hr) {
    if (hr == DD_OK) return true;
    failedAt = step;
    result = hr;
    return false;
  }

  // The mode is the screen's size unless another is given.
  void Run(HWND hwnd = SomeWindow(), DWORD width = 0, DWORD height = 0, DWORD bits = 16,
           DDSURFACEDESC desc = ChainDescription()) {
    if (width == 0) width = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
    if (height == 0) height = static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
    if (!Check(Create, DirectDrawCreate(nullptr, &directDraw, nullptr))) return;
    if (!Check(Cooperate, directDraw->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) return;
    if (!Check(Mode, directDraw->SetDisplayMode(width, height, bits))) return;
    if (!Check(Surface, directDraw->CreateSurface(&desc, &primary, nullptr))) return;
    DDSCAPS caps = {DDSCAPS_BACKBUFFER};
    if (!Check(Attached, primary->GetAttachedSurface(&caps, &back))) return;
    HDC hdc = nullptr;
    if (!Check(PrimaryDC, primary->GetDC(&hdc))) return;
    primary->ReleaseDC(hdc);
    if (!Check(BackDC, back->GetDC(&hdc))) return;
    back->ReleaseDC(hdc);
  }
};
