// The scan codes and flags that key messages carry in their lParam, as a
// Windows program reads them (HIWORD(lParam) & 0xFF, bits 24 and 29-31).
#include "layer/user/keyboard.h"

namespace layer {

namespace {

// Every key the layer knows: its virtual key, the scan code a US PC
// keyboard makes for it (set 1), and whether it is one of the extended keys
// (the arrows and the block of six above them), which the keyboard sends
// behind a prefix byte.
struct Key {
  unsigned virtualKey;
  unsigned scanCode;
  bool extended;
};

constexpr Key kKeys[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false},      {'2', 0x03, false},
    {'3', 0x04, false},       {'4', 0x05, false},      {'5', 0x06, false},
    {'6', 0x07, false},       {'7', 0x08, false},      {'8', 0x09, false},
    {'9', 0x0A, false},       {'0', 0x0B, false},      {VK_BACK, 0x0E, false},
    {VK_TAB, 0x0F, false},    {'Q', 0x10, false},      {'W', 0x11, false},
    {'E', 0x12, false},       {'R', 0x13, false},      {'T', 0x14, false},
    {'Y', 0x15, false},       {'U', 0x16, false},      {'I', 0x17, false},
    {'O', 0x18, false},       {'P', 0x19, false},      {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {'A', 0x1E, false},     {'S', 0x1F, false},
    {'D', 0x20, false},       {'F', 0x21, false},      {'G', 0x22, false},
    {'H', 0x23, false},       {'J', 0x24, false},      {'K', 0x25, false},
    {'L', 0x26, false},       {VK_SHIFT, 0x2A, false}, {'Z', 0x2C, false},
    {'X', 0x2D, false},       {'C', 0x2E, false},      {'V', 0x2F, false},
    {'B', 0x30, false},       {'N', 0x31, false},      {'M', 0x32, false},
    {VK_OEM_2, 0x35, false},  {VK_SPACE, 0x39, false}, {VK_F1, 0x3B, false},
    {VK_F1 + 1, 0x3C, false}, {VK_F1 + 2, 0x3D, false}, {VK_F4, 0x3E, false},
    {VK_F1 + 4, 0x3F, false}, {VK_F1 + 5, 0x40, false}, {VK_F1 + 6, 0x41, false},
    {VK_F1 + 7, 0x42, false}, {VK_F1 + 8, 0x43, false}, {VK_F10, 0x44, false},
    {VK_HOME, 0x47, true},    {VK_UP, 0x48, true},     {VK_PRIOR, 0x49, true},
    {VK_LEFT, 0x4B, true},    {VK_RIGHT, 0x4D, true},  {VK_END, 0x4F, true},
    {VK_DOWN, 0x50, true},    {VK_NEXT, 0x51, true},   {VK_INSERT, 0x52, true},
    {VK_DELETE, 0x53, true},  {VK_F11, 0x57, false},   {VK_F12, 0x58, false},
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
