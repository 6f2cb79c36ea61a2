// The scan codes and flags that key messages carry in their lParam, as a
// Windows program reads them (HIWORD(lParam) & 0xFF, bits 24 and 29-31).
#include "layer/user/keyboard.h"

namespace layer {

unsigned ScanCodeOf(unsigned vk) {
  // The letter rows of the US layout, from their first key's code.
  static const char kTop[] = "QWERTYUIOP", kMiddle[] = "ASDFGHJKL", kBottom[] = "ZXCVBNM";
  for (unsigned i = 0; kTop[i] != 0; ++i)
    if (vk == static_cast<unsigned char>(kTop[i])) return 0x10 + i;
  for (unsigned i = 0; kMiddle[i] != 0; ++i)
    if (vk == static_cast<unsigned char>(kMiddle[i])) return 0x1E + i;
  for (unsigned i = 0; kBottom[i] != 0; ++i)
    if (vk == static_cast<unsigned char>(kBottom[i])) return 0x2C + i;
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk >= 0x70 && vk <= 0x79) return 0x3B + (vk - 0x70);  // F1 to F10
  switch (vk) {
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case 0x08: return 0x0E;  // Backspace
    case 0x09: return 0x0F;  // Tab
    case VK_RETURN: return 0x1C;
    case 0x11: return 0x1D;  // Ctrl
    case 0x10: return 0x2A;  // Shift
    case 0xBF: return 0x35;  // the "/?" key
    case 0x20: return 0x39;  // Space
    case 0x7A: return 0x57;  // F11
    case 0x7B: return 0x58;  // F12
    case 0x24: return 0x47;  // Home
    case 0x26: return 0x48;  // Up
    case 0x21: return 0x49;  // Page Up
    case 0x25: return 0x4B;  // Left
    case 0x27: return 0x4D;  // Right
    case 0x23: return 0x4F;  // End
    case 0x28: return 0x50;  // Down
    case 0x22: return 0x51;  // Page Down
    case 0x2D: return 0x52;  // Insert
    case 0x2E: return 0x53;  // Delete
    default: return 0;
  }
}

bool IsExtendedKey(unsigned vk) { return vk >= 0x21 && vk <= 0x2E && ScanCodeOf(vk) >= 0x47; }

unsigned KeyOfCharacter(unsigned c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return c;
  if (c == '/' || c == '?') return 0xBF;
  return 0;
}

LPARAM KeyMessageLParam(UINT message, unsigned key, bool repeat) {
  LPARAM lParam = 1 | (static_cast<LPARAM>(ScanCodeOf(key)) << 16);
  if (IsExtendedKey(key)) lParam |= LPARAM{1} << 24;
  if (message == WM_SYSKEYDOWN || message == WM_SYSCHAR) lParam |= LPARAM{1} << 29;
  if (repeat) lParam |= LPARAM{1} << 30;
  if (message == WM_KEYUP) lParam |= LPARAM{3} << 30;
  return lParam;
}

}  // namespace layer
