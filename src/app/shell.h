// The program's entry point, its one window and the About box.
#pragma once

#include "platform/platform.h"

extern HINSTANCE appInstance;
extern char windowTitle[100];
extern char windowClassName[100];
extern bool aboutBoxOpen;  // while the About box's own loop runs

void RegisterMainClass(HINSTANCE instance);
bool InitGame(HINSTANCE instance, int cmdShow);
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
