// Sound on SDL's own audio device. The layer reads the WAV files and mixes
// the voices (mixer.cpp) in 16-bit stereo at 44.1 kHz; this file opens the
// device in that format (SDL converts it to whatever the device wants) and
// lets the device's callback pull the mix. The device is opened on the
// first play, so a game that never fires never touches audio; with no
// device every sound is silent, which is said once on standard error.
// ALSA's own complaints are silenced first: that one line is all.
//
// An open device wakes its thread at every buffer, 43 times a second,
// whether anything plays or not (pausing it does not stop that), which is
// some 8 % of the game's time in a state that only animates. So after a few
// seconds of quiet the device is closed, and the next play opens it again.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>

#include "layer/core/backend.h"
#include "layer/winmm/mixer.h"
#include "layer/winmm/wave.h"
#include "sdl_backend.h"

namespace sdl {

namespace {

enum class Device { Untried, Open, Resting, Unavailable };
Device device = Device::Untried;
SDL_AudioDeviceID deviceId = 0;
// How long the sounds must have been quiet before the device rests.
constexpr uint64_t kRestAfterMs = 3000;
bool quiet = false;         // the sounds were quiet when last looked at
uint64_t quietSinceMs = 0;  // since when

// The audio thread.
void Mix(void* /*unused*/, Uint8* stream, int bytes) {
  layer::MixSounds(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t));
}

// ALSA writes every error of its own to standard error ("ALSA lib ...",
// several lines where there is no sound card) unless a handler is set.
// SDL loads the library itself when it opens ALSA; it is looked up here
// the same way, so the program does not depend on it, and kept loaded so
// that the handler stays set.
void Silent(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  using Handler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
  static void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return;
  auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(Silent);
}

// Opens the device in the mixer's format and starts it; where there is
// none, says so on standard error and ends SDL's audio.
void StartDevice() {
  SDL_AudioSpec want{};
  want.freq = layer::kSoundRate;
  want.format = AUDIO_S16SYS;
  want.channels = layer::kSoundChannels;
  want.samples = 1024;
  want.callback = Mix;
  SDL_AudioSpec got{};
  deviceId = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);  // SDL converts for the device
  if (deviceId == 0) {
    layer::Complain("no sound: no audio device: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = Device::Unavailable;
    return;
  }
  SDL_PauseAudioDevice(deviceId, 0);
  device = Device::Open;
}

bool OpenDevice() {
  if (device == Device::Untried) {
    device = Device::Unavailable;
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      layer::Complain("no sound: %s", SDL_GetError());
      return false;
    }
    device = Device::Resting;  // SDL's audio is up; the device is opened below
  }
  if (device == Device::Resting) StartDevice();
  quiet = false;
  return device == Device::Open;
}

}  // namespace

void PlayAudio(const char* file) {
  if (OpenDevice()) layer::PlaySoundFile(file);
}

void StopAudio(const char* file) {
  if (device == Device::Open || device == Device::Resting) layer::StopSoundFile(file);
}

void RestAudio(uint64_t nowMs) {
  if (device != Device::Open) return;
  if (!layer::SoundsQuiet()) {
    quiet = false;
    return;
  }
  if (!quiet) {
    quiet = true;
    quietSinceMs = nowMs;
    return;
  }
  if (nowMs - quietSinceMs < kRestAfterMs) return;
  SDL_CloseAudioDevice(deviceId);  // the audio thread has stopped when this returns
  deviceId = 0;
  device = Device::Resting;
}

bool AudioDeviceOpen() { return device == Device::Open; }

void CloseAudio() {
  if (device != Device::Open && device != Device::Resting) return;
  if (device == Device::Open) SDL_CloseAudioDevice(deviceId);  // the audio thread has stopped
  deviceId = 0;
  layer::ResetSounds();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = Device::Untried;
}

}  // namespace sdl
