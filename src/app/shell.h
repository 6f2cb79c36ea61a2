// The program's entry point, its one window and the About box.
#pragma once

#include "platform/platform.h"

extern HINSTANCE appInstance;
extern char windowTitle[100];
extern char windowClassName[100];
extern bool aboutBoxOpen;  // while the About box's own loop runs

void RegisterMainClass(HINSTANCE instance);
// The start-up up to the timer: the window's title and class from the
// resources, the window shown, the assets loaded and the display taken;
// NULL when the window or the display cannot be had.
HWND StartGame(HINSTANCE instance, int cmdShow);
// StartGame and the game's 50 ms timer; false when any of it fails.
bool InitGame(HINSTANCE instance, int cmdShow);
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
