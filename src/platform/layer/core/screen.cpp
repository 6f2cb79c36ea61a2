// The screen: presenting the primary surface through the backend, with the
// one overlay (the About box) drawn over a copy of it while it is set.
#include "layer/core/backend.h"
#include "layer/core/screen.h"

namespace layer {

namespace {

struct ScreenState {
  const Image565* lastPrimary = nullptr;
  Overlay overlay = nullptr;
  bool overlayShown = false;  // the screen shows the overlay over the frame
};

ScreenState state;
// The frame with the overlay drawn over it: kept for the program's life so
// that presenting with the overlay set does not allocate after the first time.
Image565 composed;

}  // namespace

void ShowPrimary(const Image565& primary, const uint8_t* changedRows, bool coversOverlay,
                 const ChangedSpan* changedSpans) {
  Backend& backend = CurrentBackend();
  // The screen shows the overlay over the frame while it is set, unless the
  // change covered it; when the screen showed it before, the whole frame is
  // sent.
  const bool wasShown = state.overlayShown;
  state.overlayShown = state.overlay != nullptr && !coversOverlay;
  state.lastPrimary = &primary;
  if (!state.overlayShown) {
    if (wasShown) backend.Present(primary, nullptr);
    else backend.Present(primary, changedRows, changedRows != nullptr ? changedSpans : nullptr);
    return;
  }
  composed = primary;  // the same size every time: no allocation
  state.overlay(composed);
  backend.Present(composed, nullptr);
}

void RedrawScreen() {
  if (state.lastPrimary != nullptr) {
    ShowPrimary(*state.lastPrimary);
    return;
  }
  // Nothing has been shown yet: the overlay, if set, stands on a black screen.
  Backend& backend = CurrentBackend();
  composed.Resize(backend.ScreenWidth(), backend.ScreenHeight());
  state.overlayShown = state.overlay != nullptr;
  if (state.overlayShown) state.overlay(composed);
  backend.Present(composed, nullptr);
}

void SetOverlay(Overlay overlay) { state.overlay = overlay; }

void ResetScreenState() { state = ScreenState{}; }

}  // namespace layer
