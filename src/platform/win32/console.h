// The Windows side of the boundary's answer to the command line: where the
// usage, the version and a refused option are written. Our layer declares
// the same function in win32.h.
#pragma once

// Writes `text` to standard output, or to standard error when `error`, and
// returns true; returns false where the program has no console, and the
// caller shows the text in a message box instead.
bool WriteToConsole(const char* text, bool error);
