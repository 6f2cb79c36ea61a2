// The backend the layer runs on, the clock, and the one way the layer says
// on standard error what went wrong.
//
// Standard error may be a pipe whose reader has gone (a launcher that
// closed its end, `vardholm 2>&1 | true`): a complaint then goes nowhere,
// and the write that fails must not end the program with SIGPIPE, whatever
// the signal's disposition. The write is made with SIGPIPE blocked in the
// writing thread, and a SIGPIPE it raised is taken back before the signal
// is let through again.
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
#include <cstring>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#endif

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
  void Present(const Image565&, const uint8_t*, const ChangedSpan*) override {}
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

// Writes the text to standard error in one write; a reader that has gone
// loses it, and nothing else happens.
void WriteToStandardError(const char* text, size_t length) {
#ifdef __EMSCRIPTEN__
  std::fwrite(text, 1, length, stderr);
  std::fflush(stderr);
#else
  sigset_t pipe, before, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t written;
  do {
    written = write(STDERR_FILENO, text, length);
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno == EPIPE && !alreadyPending) {
    // The SIGPIPE this write raised waits, blocked, for this thread: take it.
    const timespec now = {0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
}

}  // namespace

Backend& CurrentBackend() { return installed != nullptr ? *installed : TheNullBackend(); }

void InstallBackend(Backend* backend) { installed = backend; }

void Complain(const char* format, ...) {
  // Written in one piece, so lines from two threads never mix.
  static const char kPrefix[] = "vardholm: ";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  char line[kPrefixLength + 512];
  std::memcpy(line, kPrefix, kPrefixLength);
  std::va_list arguments;
  va_start(arguments, format);
  const int said = std::vsnprintf(line + kPrefixLength, sizeof line - kPrefixLength - 1, format, arguments);
  va_end(arguments);
  if (said < 0) return;
  // A longer complaint is cut at the buffer's end.
  const size_t length = kPrefixLength + std::min<size_t>(static_cast<size_t>(said), sizeof line - kPrefixLength - 2);
  line[length] = '\n';
  WriteToStandardError(line, length + 1);
}

void ChangedBands(const uint8_t* changedRows, const ChangedSpan* changedSpans, int width, int height,
                  std::vector<ChangedBand>& bands) {
  bands.clear();
  ChangedBand band;
  bool open = false;
  for (int y = 0; y < height; ++y) {
    int left = 0, right = width;
    if (changedRows[y] != 0 && changedSpans != nullptr) {
      left = std::clamp(changedSpans[y].left, 0, width);
      right = std::clamp(changedSpans[y].right, left, width);
    }
    if (changedRows[y] == 0 || left == right) {
      if (open) bands.push_back(band);
      open = false;
      continue;
    }
    if (!open) {
      band = ChangedBand{left, y, right, y + 1};
      open = true;
    } else {
      band.left = std::min(band.left, left);
      band.right = std::max(band.right, right);
      band.bottom = y + 1;
    }
  }
  if (open) bands.push_back(band);
}

}  // namespace layer

std::time_t ClockSeconds() { return layer::CurrentBackend().WallSeconds(); }
