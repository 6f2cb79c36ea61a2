// The switches with which tests make the layer's calls fail, all off unless
// the headless backend sets them, and the watchers of the text drawn and of
// the audio device.
#include <algorithm>
#include <atomic>

#include "layer/core/test_hooks.h"

namespace layer {

Faults& CurrentFaults() {
  // Built at the first call, so it is usable during static initialisation too. Callers share this
  // one object by reference, so a switch set here is seen by the next check.
  static Faults faults;
  return faults;
}

bool ResourceHidden(int id) {
  const std::vector<int>& hidden = CurrentFaults().hiddenResources;
  return std::find(hidden.begin(), hidden.end(), id) != hidden.end();
}

bool Refused(Call call) { return call < Call::Count && CurrentFaults()[call]; }

namespace {
TextWatcher textWatcher = nullptr;
}

void WatchText(TextWatcher watcher) { textWatcher = watcher; }

void TextDrawn(const Image565& image, RECT box) {
  if (textWatcher == nullptr) return;
  // The box is a copy, so clipping leaves the caller's rectangle alone. Text wholly outside ends
  // with left >= right or top >= bottom and is not reported.
  box.left = std::max<LONG>(box.left, 0);
  box.top = std::max<LONG>(box.top, 0);
  box.right = std::min<LONG>(box.right, image.width);
  box.bottom = std::min<LONG>(box.bottom, image.height);
  if (box.left < box.right && box.top < box.bottom) textWatcher(image, box);
}

namespace {
std::atomic<AudioWatcher> audioWatcher{nullptr};
}

void WatchAudioDevice(AudioWatcher watcher) { audioWatcher = watcher; }

bool AudioDeviceCalled(AudioCall call) {
  const AudioWatcher watcher = audioWatcher;
  return watcher == nullptr || watcher(call);
}

HRESULT RefusedBlit() {
  Faults& faults = CurrentFaults();
  // Each blit uses up one count. With 2 and 1 set, the answers are still drawing, still drawing,
  // surface lost, then DD_OK.
  if (faults.bltStillDrawing > 0) {
    --faults.bltStillDrawing;
    return DDERR_WASSTILLDRAWING;
  }
  if (faults.bltSurfaceLost > 0) {
    --faults.bltSurfaceLost;
    return DDERR_SURFACELOST;
  }
  return DD_OK;
}

}  // namespace layer
