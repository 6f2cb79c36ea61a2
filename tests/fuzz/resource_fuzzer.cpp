// libFuzzer target: the layer's resource module on any bytes, every record
// of it asked for as a program asks: icon and cursor groups loaded, drawn
// and shown; each string of a block copied into buffers of a few small
// sizes (each as large as it says, so that a byte written past it is
// caught); accelerator tables loaded and matched against key messages;
// dialogs opened over a frame and driven by clicks and keys until closed.
// Nothing may read or write outside the input or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/image.h"
#include "layer/core/screen.h"
#include "layer/gdi/gdi_objects.h"
#include "layer/headless/headless.h"
#include "layer/user/resources.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_TIMER) return 0;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Ends the box at its cancel, which the last input of the script gives.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// The (type, id) of each record named by ordinals, read loosely: only to
// know what to ask the module for.
std::vector<std::pair<int, int>> Names(const uint8_t* data, size_t size) {
  std::vector<std::pair<int, int>> names;
  size_t at = 0;
  while (at + 16 <= size && names.size() < 64) {
    const size_t dataSize = layer::Little32(data + at), headerSize = layer::Little32(data + at + 4);
    if (headerSize < 16 || headerSize > size - at || dataSize > size - at - headerSize) break;
    if (layer::Little16(data + at + 8) == 0xFFFF && layer::Little16(data + at + 12) == 0xFFFF)
      names.emplace_back(layer::Little16(data + at + 10), layer::Little16(data + at + 14));
    at = (at + headerSize + dataSize + 3) & ~size_t{3};
  }
  return names;
}

void Icon(HINSTANCE module, int id, HDC hdc) {
  const HICON icon = LoadIconA(module, MAKEINTRESOURCEA(id));
  LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, LR_DEFAULTSIZE);
  DrawIcon(hdc, 5, 7, icon);
  DrawIcon(hdc, kWidth - 20, kHeight - 9, icon);
}

void Cursor(HINSTANCE module, int id) {
  SetCursor(LoadCursorA(module, MAKEINTRESOURCEA(id)));
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));  // the module's goes before the module
}

void Strings(HINSTANCE module, int block) {
  for (int i = 0; i < 16; ++i) {
    const UINT id = static_cast<UINT>((block - 1) * 16 + i);
    for (int size : {1, 2, 3, 8, 300}) {
      std::unique_ptr<char[]> buffer(new char[size]);
      LoadStringA(module, id, buffer.get(), size);
    }
  }
}

void Accelerators(HINSTANCE module, int id, HWND hwnd) {
  const HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCEA(id));
  if (table == nullptr) return;
  const LPARAM alt = LPARAM{1} << 29;
  const MSG messages[] = {
      {hwnd, WM_CHAR, 'n', 1, 0, {0, 0}},           {hwnd, WM_SYSCHAR, 'q', 1 | alt, 0, {0, 0}},
      {hwnd, WM_KEYDOWN, 0x74, 1, 0, {0, 0}},        {hwnd, WM_SYSKEYDOWN, 0x74, 1 | alt, 0, {0, 0}},
      {hwnd, WM_SYSCHAR, '/', 1 | alt, 0, {0, 0}},   {hwnd, WM_CHAR, 0xFFFF, 1, 0, {0, 0}},
  };
  for (MSG msg : messages) TranslateAcceleratorA(hwnd, table, &msg);
}

// Presses and releases over a grid of the screen, Space and Enter, Alt+F4
// held a moment, then the window manager's close, which ends any box.
void DialogScript() {
  for (int y = 10; y < kHeight; y += 37)
    for (int x = 6; x < kWidth; x += 41) {
      headless::PushPointer(layer::InputEvent::LeftDown, x, y);
      headless::PushPointer(layer::InputEvent::MouseMove, x + 13, y + 5);
      headless::PushPointer(layer::InputEvent::LeftUp, x + 1, y);
    }
  headless::PushKey(VK_SPACE);
  headless::PushKey(VK_SPACE, layer::InputEvent::KeyUp);
  headless::PushKey(VK_RETURN);
  headless::PushKey(VK_F4, layer::InputEvent::SysKeyDown);
  headless::PushClose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past it is caught.
  std::vector<unsigned char> bytes(data, data + size);
  headless::Install(kWidth, kHeight);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = "FUZZ";
  RegisterClassExA(&wc);
  HWND hwnd = CreateWindowExA(0, "FUZZ", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  layer::Image565 frame;
  frame.Resize(kWidth, kHeight);
  HDC hdc = layer::AcquireContext(&frame);

  const HINSTANCE module = layer::OpenResourceModule(bytes.data(), bytes.size());
  for (const auto& [type, id] : Names(bytes.data(), bytes.size())) {
    switch (type) {
      case layer::kIconGroupType: Icon(module, id, hdc); break;
      case layer::kCursorGroupType: Cursor(module, id); break;
      case layer::kStringType: Strings(module, id); break;
      case layer::kAcceleratorType: Accelerators(module, id, hwnd); break;
      case layer::kDialogType:
        layer::ShowPrimary(frame);
        DialogScript();
        DialogBoxParamA(module, MAKEINTRESOURCEA(id), hwnd, DialogProc, 0);
        break;
      default: break;
    }
  }
  layer::ReleaseContext(hdc);
  if (hwnd != nullptr) DestroyWindow(hwnd);
  layer::CloseResourceModule(module);
  return 0;
}
