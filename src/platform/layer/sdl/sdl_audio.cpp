// Sound on SDL's own audio device. The layer reads the WAV files and mixes
// the voices (mixer.cpp) in 16-bit stereo at 44.1 kHz; this file opens the
// device in that format (SDL converts it to whatever the device wants) and
// lets the device's callback pull the mix. The device is opened on the
// first play, so a game that never fires never touches audio; with no
// device every sound is silent, which is said once on standard error (and
// again only if a device that has been heard goes away).
// ALSA's own complaints are silenced first: that one line is all.
//
// An open device wakes its thread at every buffer, 43 times a second,
// whether anything plays or not (pausing it does not stop that), which is
// some 8 % of the game's time in a state that only animates. So after a few
// seconds of quiet the device is closed, and the next play opens it again.
//
// Opening and closing wait on the sound server, which may not answer (a
// stopped PulseAudio holds an open for as long as it is stopped), so the
// game's thread never makes those calls: it only asks, and one thread of
// the device's own makes every SDL audio call. A play hands its sound to
// the mixer at once, and the device plays it when it opens. A failed open
// is tried again at a play two seconds or more later, never from the wait
// for the next message.
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "layer/core/backend.h"
#include "layer/core/test_hooks.h"
#include "layer/winmm/mixer.h"
#include "layer/winmm/wave.h"
#include "sdl_backend.h"

namespace sdl {

namespace {

// What the game's thread asks for and sees. It moves the device from
// Untried, Resting or Unavailable to Opening and from Open to Closing (a
// play while Closing asks for Opening again); the device's thread moves it
// from Opening to Open or Unavailable and from Closing to Resting, and back
// to Untried at the end of the program's audio.
enum class Device { Untried, Opening, Open, Closing, Resting, Unavailable };
// How long the sounds must have been quiet before the device rests.
constexpr uint64_t kRestAfterMs = 3000;
// How long after a failed try began a play tries again.
constexpr uint64_t kRetryAfterMs = 2000;
// How long the end of the program waits for the device to close.
constexpr auto kEndWithin = std::chrono::milliseconds(1000);

struct Audio {
  std::mutex lock;
  std::condition_variable asked;  // the device's thread has work
  std::condition_variable moved;  // the device's thread has finished a step
  Device device = Device::Untried;
  bool ending = false;         // the program's audio is ending
  bool threadStarted = false;
  uint64_t triedAtMs = 0;      // when the last open was asked for, by the game's clock
  bool saidFailure = false;    // a failed open has been said, and none has succeeded since
  bool quiet = false;          // the sounds were quiet when last looked at
  uint64_t quietSinceMs = 0;   // since when
};

// Never destroyed: the device's thread may still wait on the sound server
// when the program ends.
Audio& TheAudio() {
  static Audio* audio = new Audio;
  return *audio;
}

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

// The device's thread: what it has open, which no other thread touches.
struct Held {
  bool audioUp = false;  // SDL's audio subsystem
  SDL_AudioDeviceID id = 0;
};

// Starts SDL's audio and opens the device in the mixer's format, started;
// false, with why, where there is none.
bool StartDevice(Held& held, std::string& why) {
  if (!held.audioUp) {
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return false;
    }
    held.audioUp = true;
  }
  SDL_AudioSpec want{};
  want.freq = layer::kSoundRate;
  want.format = AUDIO_S16SYS;
  want.channels = layer::kSoundChannels;
  want.samples = 1024;
  want.callback = Mix;
  SDL_AudioSpec got{};
  if (layer::AudioDeviceCalled(layer::AudioCall::Open))
    held.id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);  // SDL converts for the device
  else
    SDL_SetError("refused by a test");
  if (held.id == 0) {
    why = std::string("no audio device: ") + SDL_GetError();
    // SDL's audio is started afresh at the next try, when a server or a
    // card may have come.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    held.audioUp = false;
    return false;
  }
  SDL_PauseAudioDevice(held.id, 0);
  return true;
}

void StopDevice(Held& held) {
  if (held.id == 0) return;
  layer::AudioDeviceCalled(layer::AudioCall::Close);
  SDL_CloseAudioDevice(held.id);  // the audio thread has stopped when this returns
  held.id = 0;
}

void DeviceThread() {
  Audio& a = TheAudio();
  Held held;
  std::unique_lock<std::mutex> hold(a.lock);
  for (;;) {
    a.asked.wait(hold, [&] { return a.ending || a.device == Device::Opening || a.device == Device::Closing; });
    if (a.ending) {
      hold.unlock();
      StopDevice(held);
      layer::ResetSounds();
      if (held.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      held.audioUp = false;
      hold.lock();
      a.device = Device::Untried;
      a.ending = false;
    } else if (a.device == Device::Opening) {
      // A play that came before the asked-for close was begun finds the
      // device still open.
      std::string why;
      hold.unlock();
      const bool opened = held.id != 0 || StartDevice(held, why);
      hold.lock();
      if (opened) {
        a.device = Device::Open;
        a.saidFailure = false;
        a.quiet = false;
      } else {
        // Said before the failure can be seen.
        const bool say = !a.saidFailure;
        a.saidFailure = true;
        if (say) {
          hold.unlock();
          layer::Complain("no sound: %s", why.c_str());
          hold.lock();
        }
        a.device = Device::Unavailable;
        // The plays that waited for the device are dropped, not heard at a
        // later open long after their shots.
        layer::ResetSounds();
      }
    } else {
      hold.unlock();
      StopDevice(held);
      hold.lock();
      if (a.device == Device::Closing) a.device = Device::Resting;  // else a play asked for it again
    }
    a.moved.notify_all();
  }
}

}  // namespace

void PlayAudio(const char* file, uint64_t nowMs) {
  Audio& a = TheAudio();
  std::lock_guard<std::mutex> hold(a.lock);
  switch (a.device) {
    case Device::Open:
    case Device::Opening: break;
    case Device::Unavailable:
      if (nowMs - a.triedAtMs < kRetryAfterMs) return;  // silent until a later play tries again
      [[fallthrough]];
    case Device::Untried:
    case Device::Resting:
    case Device::Closing:
      if (!a.threadStarted) {
        try {
          std::thread(DeviceThread).detach();
        } catch (const std::system_error& error) {
          if (!a.saidFailure) layer::Complain("no sound: cannot start the audio device's thread: %s", error.what());
          a.saidFailure = true;
          a.device = Device::Unavailable;
          a.triedAtMs = nowMs;
          return;
        }
        a.threadStarted = true;
      }
      a.triedAtMs = nowMs;
      a.device = Device::Opening;
      a.asked.notify_one();
      break;
  }
  // Heard as soon as the device takes it; the lock keeps a failing open
  // from dropping the plays before this one but not this one. The quiet
  // starts afresh after it.
  a.quiet = false;
  layer::PlaySoundFile(file);
}

void StopAudio(const char* file) { layer::StopSoundFile(file); }

void RestAudio(uint64_t nowMs) {
  Audio& a = TheAudio();
  std::lock_guard<std::mutex> hold(a.lock);
  if (a.device != Device::Open) return;
  if (!layer::SoundsQuiet()) {
    a.quiet = false;
    return;
  }
  if (!a.quiet) {
    a.quiet = true;
    a.quietSinceMs = nowMs;
    return;
  }
  if (nowMs - a.quietSinceMs < kRestAfterMs) return;
  a.device = Device::Closing;
  a.asked.notify_one();
}

bool AudioDeviceOpen() {
  Audio& a = TheAudio();
  std::lock_guard<std::mutex> hold(a.lock);
  return a.device == Device::Open;
}

bool WaitForAudioDevice(int timeoutMs) {
  Audio& a = TheAudio();
  std::unique_lock<std::mutex> hold(a.lock);
  a.moved.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                   [&] { return a.device != Device::Opening && a.device != Device::Closing; });
  return a.device == Device::Open;
}

bool CloseAudio() {
  Audio& a = TheAudio();
  std::unique_lock<std::mutex> hold(a.lock);
  if (!a.threadStarted) return true;
  a.ending = true;
  a.asked.notify_one();
  const bool ended = a.moved.wait_for(hold, kEndWithin, [&] { return !a.ending; });
  a.saidFailure = false;
  a.quiet = false;
  return ended;
}

}  // namespace sdl
