// The screen: exclusive full-screen mode at the desktop's size and 16 bits
// per pixel, a primary surface with one back buffer, and the presentation of
// each frame by one full-screen blit.
#pragma once

#include "platform/platform.h"

extern LPDIRECTDRAW directDraw;
extern LPDIRECTDRAWSURFACE primarySurface;
extern LPDIRECTDRAWSURFACE backBuffer;

bool InitDisplay(HWND hwnd);
// Sets the display mode to width x height and makes the surfaces again at
// that size (a match on two machines is played at the host's screen size);
// false, the screen as it was, when the display cannot show it.
bool SetScreenSize(int width, int height);
// The back buffer's drawing context in its default state, or NULL.
HDC AcquireFrameDC();
// Gives the context back and copies the back buffer onto the screen.
void PresentFrame(HWND hwnd, HDC hdc);
