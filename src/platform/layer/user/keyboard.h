// What a key message says of its key besides the virtual key: the lParam
// Windows fills in for WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP and
// WM_SYSCHAR.
#pragma once

#include "layer/core/win32.h"

namespace layer {

// The scan code of a virtual key on a US keyboard (the one the PC's key
// makes, set 1), 0 for a key it does not know; and whether the key is one
// of the extended keys (the arrows and the block of six above them).
unsigned ScanCodeOf(unsigned virtualKey);
bool IsExtendedKey(unsigned virtualKey);
// The keys the layer knows, by index in its table (0 past its end), for a
// backend that maps its own names for keys onto virtual keys.
int KnownKeyCount();
unsigned KnownKey(int index);
// The name a browser gives a key in KeyboardEvent.key, unshifted and with
// letters in capitals ("Escape", "A", "/", " "), nullptr for one the layer
// does not know.
const char* BrowserKeyName(unsigned virtualKey);
// The virtual key that types a character on a US keyboard (with Shift for
// some), 0 for one it does not know.
unsigned KeyOfCharacter(unsigned character);

// The lParam of a key message for one press, repeat or release: repeat
// count 1 (bits 0-15), the scan code (16-23), the extended-key flag (24),
// Alt held (29: always for the WM_SYS messages), the key down before (30: a
// repeat, and every release) and being released (31: WM_KEYUP and
// WM_SYSKEYUP). For WM_SYSCHAR, `key` is the key that typed the character.
LPARAM KeyMessageLParam(UINT message, unsigned key, bool repeat = false);

}  // namespace layer
