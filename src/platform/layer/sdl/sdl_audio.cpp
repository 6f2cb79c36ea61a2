// Sound through SDL2_mixer. The device is opened on the first play, so a game
// that never fires never touches audio. Each file is loaded once and kept;
// a play takes any free channel, so a new shot does not cut an earlier one.
// No device, or a file that cannot be read, means silence and nothing else.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>

#include "sdl_backend.h"

namespace sdl {

namespace {

constexpr int kChannels = 16;
constexpr int kMaxSounds = 16;
constexpr size_t kMaxName = 260;

enum class Device { Untried, Open, Unavailable };
Device device = Device::Untried;

struct Sound {
  char name[kMaxName + 1];
  Mix_Chunk* chunk;
};
Sound sounds[kMaxSounds];
int soundCount = 0;

bool OpenDevice() {
  if (device == Device::Untried) {
    device = Device::Unavailable;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0 &&
        Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    Mix_AllocateChannels(kChannels);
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

// The loaded sound of the file; a file that could not be read is tried again
// on its next play, so a sound put in place later is heard.
Mix_Chunk* Load(const char* file) {
  Sound* sound = Find(file);
  if (sound != nullptr && sound->chunk != nullptr) return sound->chunk;
  if (std::strlen(file) > kMaxName) return nullptr;
  Mix_Chunk* chunk = Mix_LoadWAV(file);
  if (chunk == nullptr) return nullptr;
  if (sound == nullptr) {
    if (soundCount == kMaxSounds) {
      Mix_FreeChunk(chunk);
      return nullptr;
    }
    sound = &sounds[soundCount++];
    std::strcpy(sound->name, file);
  }
  sound->chunk = chunk;
  return chunk;
}

}  // namespace

void PlayAudio(const char* file) {
  if (!OpenDevice()) return;
  Mix_Chunk* chunk = Load(file);
  if (chunk == nullptr) return;
  if (Mix_PlayChannel(-1, chunk, 0) < 0) {
    // Every channel busy: make room for more (within reason) rather than
    // drop the sound.
    const int channels = Mix_AllocateChannels(-1);
    if (channels >= 4 * kChannels) return;
    Mix_AllocateChannels(channels + kChannels);
    Mix_PlayChannel(-1, chunk, 0);
  }
}

void StopAudio(const char* file) {
  if (device != Device::Open) return;
  const Sound* sound = Find(file);
  if (sound == nullptr || sound->chunk == nullptr) return;
  const int channels = Mix_AllocateChannels(-1);
  for (int channel = 0; channel < channels; ++channel) {
    if (Mix_Playing(channel) && Mix_GetChunk(channel) == sound->chunk) Mix_HaltChannel(channel);
  }
}

void CloseAudio() {
  if (device != Device::Open) return;
  Mix_HaltChannel(-1);
  for (int i = 0; i < soundCount; ++i) {
    if (sounds[i].chunk != nullptr) Mix_FreeChunk(sounds[i].chunk);
    sounds[i].chunk = nullptr;
  }
  soundCount = 0;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = Device::Untried;
}

}  // namespace sdl
