// The Windows side of the boundary: the program has no console.
#include "platform/win32/console.h"

// vardholm.exe is a program of the GUI subsystem: Windows gives it no
// console, even when it is started from one, so what it has to say about
// its command line goes into a message box.
bool WriteToConsole(const char*, bool) { return false; }
