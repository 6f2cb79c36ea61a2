// The screen: exclusive full-screen mode at the desktop's size and 16 bits
// per pixel, a primary surface with one back buffer, and the presentation of
// each frame by one full-screen blit.
#pragma once

#include "platform/platform.h"

extern LPDIRECTDRAW directDraw;
extern LPDIRECTDRAWSURFACE primarySurface;
extern LPDIRECTDRAWSURFACE backBuffer;

bool InitDisplay(HWND hwnd);
// The back buffer's drawing context in its default state, or NULL.
HDC AcquireFrameDC();
// Gives the context back and copies the back buffer onto the screen.
void PresentFrame(HWND hwnd, HDC hdc);
