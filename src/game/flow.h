// The turn order of a match: what a click does in each state and the ready
// button.
#pragma once

#include "platform/platform.h"

void OnLeftClick(HWND hwnd, LPARAM lParam);
bool PressReadyButton(int x, int y);

