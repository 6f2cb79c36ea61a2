// The seam through which tests reach the layer: the switches that make its
// calls fail, which only the headless backend sets, and the surfaces'
// pixels, which only tests read. A shipping backend never touches them, and
// with every switch off each call behaves as it does for the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layer/core/image.h"
#include "layer/core/win32.h"

namespace layer {

// The calls a test can make fail.
enum class Call : uint8_t {
  CreateWindow,
  SetTimer,
  DirectDrawCreate,
  SetCooperativeLevel,
  SetDisplayMode,
  CreateSurface,
  GetAttachedSurface,
  PrimaryGetDC,
  BackGetDC,
  Count  // how many there are
};

// Switches with which a test makes calls fail; only the headless backend
// sets them (headless::Faults), and the layer reads them only through the
// functions below.
struct Faults {
  bool refused[static_cast<size_t>(Call::Count)] = {};  // one switch a call
  bool& operator[](Call call) { return refused[static_cast<size_t>(call)]; }
  int bltStillDrawing = 0;  // the next N blits answer DDERR_WASSTILLDRAWING
  int bltSurfaceLost = 0;   // then the next N answer DDERR_SURFACELOST
  std::vector<int> hiddenResources;
};
Faults& CurrentFaults();

// Whether a test has made the call fail.
bool Refused(Call call);
// How a test has made this blit fail: DDERR_WASSTILLDRAWING, then
// DDERR_SURFACELOST, as many times as asked; DD_OK when it has not.
HRESULT RefusedBlit();
// Whether the resource with this id is hidden, as if missing from the program.
bool ResourceHidden(int id);

// The SDL backend's audio device (sdl_audio.cpp) calls the watcher on the
// device's own thread just before it opens or closes the device: a test
// blocks in it to play a sound server that does not answer, or answers
// false to make the open fail as a server that has gone away does.
// Nothing is called while no watcher is set, and the call goes on.
enum class AudioCall : uint8_t { Open, Close };
using AudioWatcher = bool (*)(AudioCall call);
void WatchAudioDevice(AudioWatcher watcher);
bool AudioDeviceCalled(AudioCall call);

// The font cache (font_cache.cpp), as the text and golden frame tests read
// it: how many realizations and rendered coverage bytes it holds; the file
// of the face a font is realized with ("" when none), so that tables
// measured with one face are checked only on it; and what text pixels
// depend on besides our code (the rasteriser, its version and the face
// files of every realization made).
struct FontCacheStats {
  size_t realizations;
  size_t coverageBytes;
  size_t bytes;  // all it holds, as its bound counts them
  size_t made;   // realizations made since the program started
};
FontCacheStats FontCacheStatistics();
// How many icon and cursor images the resource reader has decoded.
size_t IconImagesDecoded();
const char* FontFileOf(HFONT font);
std::string FontEnvironment();

// The form of the vectorised pixel loops is forced with ForceSimdTier
// (simd_tier.h, which image.h brings in).

// Where text goes: a test can watch every run of text drawn, with the
// image it is drawn on and the box its pixels may cover (its cell, and the
// cell's height again to the right for an italic overhang), clipped to the
// image. Nothing is called while no watcher is set.
using TextWatcher = void (*)(const Image565& image, const RECT& box);
void WatchText(TextWatcher watcher);
void TextDrawn(const Image565& image, RECT box);

// The pixels of a surface of the flip chain (ddraw.cpp), for tests that look
// at what was composed.
const Image565& SurfaceImage(const IDirectDrawSurface& surface);

}  // namespace layer
