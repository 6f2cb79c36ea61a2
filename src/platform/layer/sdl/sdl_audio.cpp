// Sound on SDL's own audio device, mixed here. The game plays two short WAV
// files: SDL reads them (SDL_LoadWAV) and each is converted once to the
// mixing format, 16-bit stereo at 44.1 kHz (SDL converts that to whatever
// the device wants). The device is opened on the first play, so a game that
// never fires never touches audio. Each play takes a voice of its own, so a
// new shot does not cut an earlier one; stop silences every voice of that
// file. No device, or a file that cannot be read, means silence and nothing
// else.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdl_backend.h"

namespace sdl {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kVoices = 32;
constexpr int kMaxSounds = 16;
constexpr size_t kMaxName = 260;

struct Sound {
  char name[kMaxName + 1];
  std::vector<int16_t> samples;  // interleaved stereo; empty: not read (yet)
};

struct Voice {
  const Sound* sound = nullptr;  // nullptr: free
  size_t position = 0;           // the next sample to play
};

enum class Device { Untried, Open, Unavailable };
Device device = Device::Untried;
SDL_AudioDeviceID deviceId = 0;

Sound sounds[kMaxSounds];
int soundCount = 0;
Voice voices[kVoices];  // the audio thread reads these: change them with the device locked

// The audio thread: the sum of every voice, clipped to 16 bits.
void Mix(void* /*unused*/, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  const size_t count = static_cast<size_t>(bytes) / sizeof(int16_t);
  std::memset(stream, 0, static_cast<size_t>(bytes));
  for (Voice& voice : voices) {
    if (voice.sound == nullptr) continue;
    const std::vector<int16_t>& samples = voice.sound->samples;
    const size_t take = std::min(count, samples.size() - voice.position);
    for (size_t i = 0; i < take; ++i) {
      const int sum = out[i] + samples[voice.position + i];
      out[i] = static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
    }
    voice.position += take;
    if (voice.position >= samples.size()) voice.sound = nullptr;
  }
}

bool OpenDevice() {
  if (device == Device::Untried) {
    device = Device::Unavailable;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = Mix;
    SDL_AudioSpec got{};
    deviceId = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);  // SDL converts for the device
    if (deviceId == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(deviceId, 0);
    device = Device::Open;
  }
  return device == Device::Open;
}

Sound* Find(const char* file) {
  for (int i = 0; i < soundCount; ++i) {
    if (std::strcmp(sounds[i].name, file) == 0) return &sounds[i];
  }
  return nullptr;
}

// The file's samples in the mixing format, or false.
bool Read(const char* file, std::vector<int16_t>& samples) {
  SDL_AudioSpec wav{};  // the file's own format
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(file, &wav, &data, &length) == nullptr) return false;
  SDL_AudioCVT cvt;
  bool ok = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, kChannels,
                              kRate) >= 0;
  if (ok) {
    std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    ok = SDL_ConvertAudio(&cvt) == 0;
    if (ok) {
      samples.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(int16_t));
      std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(int16_t));
    }
  }
  SDL_FreeWAV(data);
  return ok && !samples.empty();
}

// The sound of the file; a file that could not be read is tried again on
// its next play, so a sound put in place later is heard.
const Sound* Load(const char* file) {
  Sound* sound = Find(file);
  if (sound != nullptr && !sound->samples.empty()) return sound;
  if (std::strlen(file) > kMaxName) return nullptr;
  std::vector<int16_t> samples;
  if (!Read(file, samples)) return nullptr;
  if (sound == nullptr) {
    if (soundCount == kMaxSounds) return nullptr;
    sound = &sounds[soundCount++];
    std::strcpy(sound->name, file);
  }
  SDL_LockAudioDevice(deviceId);
  sound->samples.swap(samples);
  SDL_UnlockAudioDevice(deviceId);
  return sound;
}

}  // namespace

void PlayAudio(const char* file) {
  if (!OpenDevice()) return;
  const Sound* sound = Load(file);
  if (sound == nullptr) return;
  SDL_LockAudioDevice(deviceId);
  // A free voice, or else the one nearest its end.
  Voice* chosen = &voices[0];
  for (Voice& voice : voices) {
    if (voice.sound == nullptr) {
      chosen = &voice;
      break;
    }
    if (voice.sound->samples.size() - voice.position <
        chosen->sound->samples.size() - chosen->position)
      chosen = &voice;
  }
  *chosen = Voice{sound, 0};
  SDL_UnlockAudioDevice(deviceId);
}

void StopAudio(const char* file) {
  if (device != Device::Open) return;
  const Sound* sound = Find(file);
  if (sound == nullptr) return;
  SDL_LockAudioDevice(deviceId);
  for (Voice& voice : voices)
    if (voice.sound == sound) voice.sound = nullptr;
  SDL_UnlockAudioDevice(deviceId);
}

void CloseAudio() {
  if (device != Device::Open) return;
  SDL_CloseAudioDevice(deviceId);  // the audio thread has stopped when this returns
  deviceId = 0;
  for (Voice& voice : voices) voice = Voice{};
  for (int i = 0; i < soundCount; ++i) {
    sounds[i].samples.clear();
    sounds[i].samples.shrink_to_fit();
  }
  soundCount = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = Device::Untried;
}

}  // namespace sdl
