// The backend the layer runs on, the clock, and the one way the layer says
// on standard error what went wrong.
//
// A built-in null backend is installed from the start, so the layer always
// has one: it has no display (window creation fails, which the game reports
// as an initialization error), a 1024 x 768 screen, the real clocks, and no
// input. Its message boxes only reach standard error, which MessageBoxA
// writes in any case.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "layer/core/backend.h"

namespace layer {

namespace {

class NullBackend final : public Backend {
 public:
  bool HasDisplay() override { return false; }
  int ScreenWidth() override { return 1024; }
  int ScreenHeight() override { return 768; }
  bool OpenWindow(const char*, const IconImage*, bool) override { return false; }
  void CloseWindow() override {}
  bool PollEvent(InputEvent&) override { return false; }
  void WaitForEvent(uint32_t timeoutMs) override {
    // Nothing will ever arrive; sleep in short steps so a caller waiting on
    // a timer still sees it come due.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(timeoutMs, 100)));
  }
  uint64_t MonotonicMs() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  std::time_t WallSeconds() override { return std::time(nullptr); }
  void Present(const Image565&, const uint8_t*) override {}
  POINT PointerPosition() override { return pointer_; }
  void WarpPointer(int x, int y) override { pointer_ = {x, y}; }
  void ShowCursorImage(const IconImage*) override {}
  void HideCursor() override {}
  void ShowMessageBox(const char*, const char*, bool) override {}
  void PlaySound(const char*) override {}
  void StopSound(const char*) override {}

 private:
  POINT pointer_ = {512, 384};
};

NullBackend& TheNullBackend() {
  static NullBackend backend;
  return backend;
}

Backend* installed = nullptr;

}  // namespace

Backend& CurrentBackend() { return installed != nullptr ? *installed : TheNullBackend(); }

void InstallBackend(Backend* backend) { installed = backend; }

void Complain(const char* format, ...) {
  // Written in one piece, so lines from two threads never mix.
  char line[512];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  std::fprintf(stderr, "vardholm: %s\n", line);
  std::fflush(stderr);
}

}  // namespace layer

std::time_t ClockSeconds() { return layer::CurrentBackend().WallSeconds(); }
