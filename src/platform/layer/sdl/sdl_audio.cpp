// Sound on SDL's own audio device. The layer reads the WAV files and mixes
// the voices (mixer.cpp) in 16-bit stereo at 44.1 kHz; this file opens the
// device in that format (SDL converts it to whatever the device wants) and
// lets the device's callback pull the mix. The device is opened on the
// first play, so a game that never fires never touches audio; with no
// device every sound is silent, which is said once on standard error.
// ALSA's own complaints are silenced first: that one line is all.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>

#include "layer/core/backend.h"
#include "layer/winmm/mixer.h"
#include "layer/winmm/wave.h"
#include "sdl_backend.h"

namespace sdl {

namespace {

enum class Device { Untried, Open, Unavailable };
Device device = Device::Untried;
SDL_AudioDeviceID deviceId = 0;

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

bool OpenDevice() {
  if (device == Device::Untried) {
    device = Device::Unavailable;
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      layer::Complain("no sound: %s", SDL_GetError());
      return false;
    }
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
      return false;
    }
    SDL_PauseAudioDevice(deviceId, 0);
    device = Device::Open;
  }
  return device == Device::Open;
}

}  // namespace

void PlayAudio(const char* file) {
  if (OpenDevice()) layer::PlaySoundFile(file);
}

void StopAudio(const char* file) {
  if (device == Device::Open) layer::StopSoundFile(file);
}

void CloseAudio() {
  if (device != Device::Open) return;
  SDL_CloseAudioDevice(deviceId);  // the audio thread has stopped when this returns
  deviceId = 0;
  layer::ResetSounds();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = Device::Untried;
}

}  // namespace sdl
