// The scan codes and flags that key messages carry in their lParam, as a
// Windows program reads them (HIWORD(lParam) & 0xFF, bits 24 and 29-31).
#include "layer/user/keyboard.h"

namespace layer {

namespace {

// Every key the layer knows: its virtual key, the scan code a US PC
// keyboard makes for it (set 1), whether it is one of the extended keys
// (the arrows and the block of six above them), which the keyboard sends
// behind a prefix byte, and the name a browser gives it (KeyboardEvent.key
// without Shift, letters in capitals).
struct Key {
  unsigned virtualKey;
  unsigned scanCode;
  bool extended;
  const char* browserName;
};

constexpr Key kKeys[] = {
    {VK_ESCAPE, 0x01, false, "Escape"}, {'1', 0x02, false, "1"}, {'2', 0x03, false, "2"},
    {'3', 0x04, false, "3"}, {'4', 0x05, false, "4"}, {'5', 0x06, false, "5"},
    {'6', 0x07, false, "6"}, {'7', 0x08, false, "7"}, {'8', 0x09, false, "8"},
    {'9', 0x0A, false, "9"}, {'0', 0x0B, false, "0"}, {VK_BACK, 0x0E, false, "Backspace"},
    {VK_TAB, 0x0F, false, "Tab"}, {'Q', 0x10, false, "Q"}, {'W', 0x11, false, "W"},
    {'E', 0x12, false, "E"}, {'R', 0x13, false, "R"}, {'T', 0x14, false, "T"},
    {'Y', 0x15, false, "Y"}, {'U', 0x16, false, "U"}, {'I', 0x17, false, "I"},
    {'O', 0x18, false, "O"}, {'P', 0x19, false, "P"}, {VK_RETURN, 0x1C, false, "Enter"},
    {VK_CONTROL, 0x1D, false, "Control"}, {'A', 0x1E, false, "A"}, {'S', 0x1F, false, "S"},
    {'D', 0x20, false, "D"}, {'F', 0x21, false, "F"}, {'G', 0x22, false, "G"},
    {'H', 0x23, false, "H"}, {'J', 0x24, false, "J"}, {'K', 0x25, false, "K"},
    {'L', 0x26, false, "L"}, {VK_SHIFT, 0x2A, false, "Shift"}, {'Z', 0x2C, false, "Z"},
    {'X', 0x2D, false, "X"}, {'C', 0x2E, false, "C"}, {'V', 0x2F, false, "V"},
    {'B', 0x30, false, "B"}, {'N', 0x31, false, "N"}, {'M', 0x32, false, "M"},
    {VK_OEM_2, 0x35, false, "/"}, {VK_SPACE, 0x39, false, " "}, {VK_F1, 0x3B, false, "F1"},
    {VK_F1 + 1, 0x3C, false, "F2"}, {VK_F1 + 2, 0x3D, false, "F3"}, {VK_F4, 0x3E, false, "F4"},
    {VK_F1 + 4, 0x3F, false, "F5"}, {VK_F1 + 5, 0x40, false, "F6"}, {VK_F1 + 6, 0x41, false, "F7"},
    {VK_F1 + 7, 0x42, false, "F8"}, {VK_F1 + 8, 0x43, false, "F9"}, {VK_F10, 0x44, false, "F10"},
    {VK_HOME, 0x47, true, "Home"}, {VK_UP, 0x48, true, "ArrowUp"}, {VK_PRIOR, 0x49, true, "PageUp"},
    {VK_LEFT, 0x4B, true, "ArrowLeft"}, {VK_RIGHT, 0x4D, true, "ArrowRight"}, {VK_END, 0x4F, true, "End"},
    {VK_DOWN, 0x50, true, "ArrowDown"}, {VK_NEXT, 0x51, true, "PageDown"}, {VK_INSERT, 0x52, true, "Insert"},
    {VK_DELETE, 0x53, true, "Delete"}, {VK_F11, 0x57, false, "F11"}, {VK_F12, 0x58, false, "F12"},
};

const Key* FindKey(unsigned virtualKey) {
  for (const Key& key : kKeys)
    if (key.virtualKey == virtualKey) return &key;
  return nullptr;
}

}  // namespace

unsigned ScanCodeOf(unsigned virtualKey) {
  const Key* key = FindKey(virtualKey);
  return key != nullptr ? key->scanCode : 0;
}

int KnownKeyCount() { return static_cast<int>(sizeof kKeys / sizeof kKeys[0]); }

unsigned KnownKey(int index) { return index >= 0 && index < KnownKeyCount() ? kKeys[index].virtualKey : 0; }

const char* BrowserKeyName(unsigned virtualKey) {
  const Key* key = FindKey(virtualKey);
  return key != nullptr ? key->browserName : nullptr;
}

bool IsExtendedKey(unsigned virtualKey) {
  const Key* key = FindKey(virtualKey);
  return key != nullptr && key->extended;
}

unsigned KeyOfCharacter(unsigned c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  if (c == ' ') return VK_SPACE;
  if (c == '/' || c == '?') return VK_OEM_2;
  return 0;
}

LPARAM KeyMessageLParam(UINT message, unsigned key, bool repeat) {
  const bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
  const bool release = message == WM_KEYUP || message == WM_SYSKEYUP;
  unsigned flags = ScanCodeOf(key);
  if (IsExtendedKey(key)) flags |= KF_EXTENDED;
  if (system) flags |= KF_ALTDOWN;
  if (repeat || release) flags |= KF_REPEAT;
  if (release) flags |= KF_UP;
  return 1 | (static_cast<LPARAM>(flags) << 16);
}

}  // namespace layer
