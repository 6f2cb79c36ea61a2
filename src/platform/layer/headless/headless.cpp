// The headless backend: a memory screen, a scripted input queue, clocks the
// test sets, and logs of what the program showed and played.
//
// Its monotonic clock is virtual: waiting with nothing queued jumps it to
// the end of the wait at once, so a message loop on this backend never
// really sleeps and the timer's ticks come as fast as they are taken.
#include "layer/headless/headless.h"

#include "layer/user/language.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "layer/core/screen.h"
#include "layer/core/screen_fit.h"
#include "layer/user/cursor.h"
#include "layer/user/dialog.h"
#include "layer/user/window.h"
#include "layer/winmm/mixer.h"

namespace headless {

namespace {

class HeadlessBackend final : public layer::Backend {
 public:
  HeadlessBackend(int width, int height) : width_(width), height_(height) {
    screen_.Resize(width, height);  // black until the first frame
  }

  bool HasDisplay() override { return true; }
  int ScreenWidth() override { return modeWidth_ > 0 ? modeWidth_ : width_; }
  int ScreenHeight() override { return modeHeight_ > 0 ? modeHeight_ : height_; }
  // The window stays the desktop's size and shows the screen through its
  // fit, as the SDL backend's does.
  bool SetScreenSize(int width, int height) override {
    if (!otherSizes_) return false;
    const bool desktops = width == width_ && height == height_;
    modeWidth_ = desktops ? 0 : width;
    modeHeight_ = desktops ? 0 : height;
    window_.assign(desktops ? 0 : static_cast<size_t>(width_) * height_, 0);
    return true;
  }
  layer::ScreenFit Fit() const { return layer::FitScreen(modeWidth_, modeHeight_, width_, height_); }
  bool OpenWindow(const char*, const layer::IconImage*, bool topmost) override {
    windowOpen_ = true;
    windowTopmost_ = topmost;
    return true;
  }
  void CloseWindow() override { windowOpen_ = false; }
  LANGID UserLanguage() override { return userLanguage_; }

  bool PollEvent(layer::InputEvent& event) override {
    if (next_ == events_.size()) return false;
    event = events_[next_++];
    if (next_ == events_.size()) {
      events_.clear();
      next_ = 0;
    }
    // A scripted pointer event moves the pointer, as the real mouse would.
    if (event.kind == layer::InputEvent::MouseMove || event.kind == layer::InputEvent::LeftDown ||
        event.kind == layer::InputEvent::LeftUp)
      pointer_ = POINT{event.x, event.y};
    return true;
  }

  void WaitForEvent(uint32_t timeoutMs) override {
    if (next_ != events_.size()) return;
    if (timeoutMs == UINT32_MAX) {
      // Nothing queued and no timer: a real program would wait for ever, a
      // test would hang. The test fails instead, and the others go on.
      throw std::runtime_error("headless: the message loop waits for input that never comes");
    }
    monotonicMs_ += timeoutMs;
  }

  uint64_t MonotonicMs() override { return monotonicMs_; }
  std::time_t WallSeconds() override { return wallSeconds_; }

  // The screen keeps what it was last sent, as a real one does: only the
  // rows said to have changed are copied, and of them only the columns
  // said to have changed, so a row or a column the layer failed to flag
  // stays as it was and the tests see it.
  void Present(const layer::Image565& frame, const uint8_t* changedRows,
               const layer::ChangedSpan* changedSpans) override {
    ++presentCount_;
    rowsSent_ = 0;
    if (frame.width != screen_.width || frame.height != screen_.height) {
      screen_.Resize(frame.width, frame.height);  // another mode: a black screen
    }
    for (int y = 0; y < frame.height; ++y) {
      if (changedRows != nullptr && changedRows[y] == 0) continue;
      int left = 0, right = frame.width;
      if (changedRows != nullptr && changedSpans != nullptr) {
        left = std::clamp(changedSpans[y].left, 0, frame.width);
        right = std::clamp(changedSpans[y].right, left, frame.width);
      }
      std::copy(frame.Row(y) + left, frame.Row(y) + right, screen_.Row(y) + left);
      ++rowsSent_;
    }
    if (modeWidth_ > 0 && frame.width == modeWidth_ && frame.height == modeHeight_) ShowInWindow(frame, changedRows, changedSpans);
    if (onPresent_) onPresent_();
  }
  const layer::Image565& Screen() const { return screen_; }

  // The window's pixels (XRGB8888), as SDL's would hold them: only the
  // window pixels of the bands said to have changed are written.
  void ShowInWindow(const layer::Image565& frame, const uint8_t* changedRows, const layer::ChangedSpan* changedSpans) {
    if (changedRows == nullptr) {
      std::fill(window_.begin(), window_.end(), 0u);
      bands_.assign(1, layer::ChangedBand{0, 0, frame.width, frame.height});
    } else {
      layer::ChangedBands(changedRows, changedSpans, frame.width, frame.height, bands_);
    }
    const layer::ScreenFit fit = Fit();
    for (const layer::ChangedBand& band : bands_)
      scaled_.Write(frame, fit, scaled_.WindowRect(fit, band), reinterpret_cast<uint8_t*>(window_.data()),
                    width_ * 4, layer::PixelPlacement{});
  }

  POINT PointerPosition() override { return pointer_; }
  void WarpPointer(int x, int y) override { pointer_ = POINT{x, y}; }
  void ShowCursorImage(const layer::IconImage* cursor) override {
    cursor_ = cursor;
    cursorHidden_ = false;
  }
  void HideCursor() override {
    cursor_ = nullptr;
    cursorHidden_ = true;
  }
  void RecordMessageBox(const char* text, const char* caption, unsigned type) override {
    boxes_.push_back(MessageBoxRecord{text, caption, type});
  }
  void ShowMessageBox(const char*, const char*, bool) override {}
  // Sounds go through the same reading and mixing as on a real device;
  // only nothing pulls the mix unless a test does.
  void PlaySound(const char* file) override {
    sounds_.push_back(std::string("play ") + file);
    layer::PlaySoundFile(file);
  }
  void StopSound(const char* file) override {
    sounds_.push_back(std::string("stop ") + file);
    layer::StopSoundFile(file);
  }

  int width_, height_;  // the desktop's, which the window covers
  bool otherSizes_ = false;  // a display mode of another size is taken
  int modeWidth_ = 0, modeHeight_ = 0;  // a screen of another size (0: the desktop's)
  std::vector<uint32_t> window_;  // while the screen is of another size
  std::vector<layer::ChangedBand> bands_;
  layer::ScaledPicture scaled_;
  bool windowOpen_ = false;
  LANGID userLanguage_ = 0;  // none set, as in the C locale
  bool windowTopmost_ = false;
  bool cursorHidden_ = false;
  std::vector<layer::InputEvent> events_;
  size_t next_ = 0;
  uint64_t monotonicMs_ = 0;
  std::time_t wallSeconds_ = 1000000000;
  POINT pointer_ = {0, 0};
  const layer::IconImage* cursor_ = nullptr;
  layer::Image565 screen_;  // black, until the first frame is shown
  int presentCount_ = 0;
  int rowsSent_ = 0;  // rows the last present said had changed
  std::function<void()> onPresent_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<std::string> sounds_;
};

std::unique_ptr<HeadlessBackend> current;

// The installed backend; a test that never called Install gets a 1024 x 768 one.
HeadlessBackend& Current() {
  if (!current) Install(1024, 768);
  return *current;
}

}  // namespace

void Install(int width, int height) {
  auto backend = std::make_unique<HeadlessBackend>(width, height);
  backend->pointer_ = POINT{width / 2, height / 2};
  layer::InstallBackend(backend.get());
  current = std::move(backend);  // the previous one goes only after the switch
  layer::CurrentFaults() = layer::Faults{};
  layer::ResetWindowState();
  layer::ResetDialogState();
  layer::ResetScreenState();
  layer::ResetCursorState();
  layer::ResetLanguageState();
  layer::ResetSounds();
  layer::SetSoundFolder("");
}

void SetScreenSize(int width, int height) {
  Current().width_ = width;
  Current().height_ = height;
}

void AllowOtherScreenSizes() { Current().otherSizes_ = true; }

uint32_t WindowPixel(int x, int y) {
  const HeadlessBackend& b = Current();
  if (b.window_.empty() || x < 0 || y < 0 || x >= b.width_ || y >= b.height_) return 0;
  return b.window_[static_cast<size_t>(y) * b.width_ + x];
}

void SetWindowPointer(int x, int y) {
  HeadlessBackend& b = Current();
  if (b.modeWidth_ == 0) {
    b.pointer_ = POINT{x, y};
    return;
  }
  const layer::ScreenFit fit = b.Fit();
  b.pointer_ = POINT{fit.x.ToScreenClamped(x), fit.y.ToScreenClamped(y)};
}

POINT WindowPointer() {
  HeadlessBackend& b = Current();
  if (b.modeWidth_ == 0) return b.pointer_;
  const layer::ScreenFit fit = b.Fit();
  return POINT{fit.x.ToWindow(b.pointer_.x), fit.y.ToWindow(b.pointer_.y)};
}

void SetUserLanguage(LANGID language) { Current().userLanguage_ = language; }
void SetPointer(int x, int y) { Current().pointer_ = POINT{x, y}; }
POINT Pointer() { return Current().pointer_; }
void SetClock(std::time_t seconds) { Current().wallSeconds_ = seconds; }
void AdvanceMs(uint64_t ms) { Current().monotonicMs_ += ms; }

void PushEvent(const layer::InputEvent& event) { Current().events_.push_back(event); }

void PushPointer(layer::InputEvent::Kind kind, int x, int y) {
  layer::InputEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  PushEvent(event);
}

void PushClick(int x, int y) {
  PushPointer(layer::InputEvent::MouseMove, x, y);
  PushPointer(layer::InputEvent::LeftDown, x, y);
  PushPointer(layer::InputEvent::LeftUp, x, y);
}

void PushKey(unsigned virtualKey, layer::InputEvent::Kind kind, bool repeat) {
  layer::InputEvent event;
  event.kind = kind;
  event.code = virtualKey;
  event.repeat = repeat;
  PushEvent(event);
}

void PushSysChar(unsigned character) {
  layer::InputEvent event;
  event.kind = layer::InputEvent::SysChar;
  event.code = character;
  PushEvent(event);
}

void PushClose() {
  layer::InputEvent event;
  event.kind = layer::InputEvent::Close;
  PushEvent(event);
}

const std::vector<MessageBoxRecord>& MessageBoxes() { return Current().boxes_; }
const std::vector<std::string>& SoundCommands() { return Current().sounds_; }

const layer::Image565& Screen() { return Current().Screen(); }
int PresentCount() { return Current().presentCount_; }
int RowsSentLast() { return Current().rowsSent_; }
void OnPresent(std::function<void()> hook) { Current().onPresent_ = std::move(hook); }
const layer::IconImage* ShownCursor() { return Current().cursor_; }
bool CursorHidden() { return Current().cursorHidden_; }
bool WindowTopmost() { return Current().windowOpen_ && Current().windowTopmost_; }

layer::Faults& Faults() { return layer::CurrentFaults(); }

void HideResource(int id) { layer::CurrentFaults().hiddenResources.push_back(id); }

}  // namespace headless
