// The one top-level window and the message queue, as other modules see them.
#pragma once

#include "layer/core/win32.h"

namespace layer {

// The main window, or nullptr when there is none.
HWND MainWindow();
// No window class, window, timer or posted message, as the program starts.
void ResetWindowState();

}  // namespace layer
