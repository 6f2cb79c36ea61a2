// The sounds by file name, read off the game's thread, and their mix.
//
// Three threads meet here. The game's thread asks for a sound to be played
// or stopped and never touches a file, so a slow or stalled one cannot hold
// the game. One reader thread, started with the first play, reads a file
// (wave.cpp) when it is first played, and again at later plays for as long
// as it cannot be played, so a file put right while the game runs is heard;
// a sound once read is kept. The backend's audio thread mixes the voices.
// One lock guards the sounds and the voices; no one holds it while reading
// a file or writing to standard error, so each thread holds it only for
// moments.
//
// A play that waits for its file starts once the file is read, unless that
// took longer than kLatePlay: then it is dropped rather than heard long
// after its shot, and the plays after it are heard at once.
#include "layer/winmm/mixer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "layer/core/backend.h"
#include "layer/winmm/wave.h"

namespace layer {

namespace {

constexpr int kVoices = 32;
constexpr int kMaxSounds = 8;
constexpr auto kLatePlay = std::chrono::milliseconds(250);

using Clock = std::chrono::steady_clock;

enum class Reading { No, Queued, Now };

struct Sound {
  std::string name;
  std::vector<int16_t> samples;  // empty until the file has been read
  Reading reading = Reading::No;
  bool playWhenRead = false;
  Clock::time_point asked;  // when the waiting play was asked for
  std::string complaint;    // the last reason given why the file is silent
};

struct Voice {
  const Sound* sound = nullptr;  // nullptr: free
  size_t position = 0;           // the next sample to play
};

struct Mixer {
  std::mutex lock;
  std::condition_variable queued;  // a file waits to be read
  std::condition_variable done;    // the reader has finished a file
  Sound sounds[kMaxSounds];
  int soundCount = 0;
  Voice voices[kVoices];
  std::string folder;
  uint64_t resets = 0;  // a file being read across a reset is dropped
  bool readerStarted = false;
  bool readerBusy = false;
  bool saidFull = false;  // a sound past the last has been refused, and said
};

// Never destroyed: the reader may still wait on a stalled file when the
// program ends.
Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;
  return *mixer;
}

Sound* Find(Mixer& m, const char* name) {
  for (int i = 0; i < m.soundCount; ++i)
    if (m.sounds[i].name == name) return &m.sounds[i];
  return nullptr;
}

Sound* NextQueued(Mixer& m) {
  for (int i = 0; i < m.soundCount; ++i)
    if (m.sounds[i].reading == Reading::Queued) return &m.sounds[i];
  return nullptr;
}

// A free voice, or else the one nearest its end, starts the sound.
void StartVoice(Mixer& m, const Sound& sound) {
  Voice* chosen = &m.voices[0];
  for (Voice& voice : m.voices) {
    if (voice.sound == nullptr) {
      chosen = &voice;
      break;
    }
    if (voice.sound->samples.size() - voice.position <
        chosen->sound->samples.size() - chosen->position)
      chosen = &voice;
  }
  *chosen = Voice{&sound, 0};
}

// The file under its name, or else in the folder.
bool ReadSound(const std::string& name, const std::string& folder, std::vector<int16_t>& samples,
               std::string& why) {
  WaveResult result = ReadWaveFile(name.c_str(), samples, why);
  if (result != WaveResult::Missing) return result == WaveResult::Ok;
  why = "no such file";
  if (folder.empty() || name[0] == '/') return false;
  result = ReadWaveFile((folder + '/' + name).c_str(), samples, why);
  if (result == WaveResult::Missing) why = "no such file here or in " + folder;
  return result == WaveResult::Ok;
}

void ReadFiles() {
  Mixer& m = TheMixer();
  std::unique_lock<std::mutex> hold(m.lock);
  for (;;) {
    Sound* sound = nullptr;
    m.queued.wait(hold, [&] { return (sound = NextQueued(m)) != nullptr; });
    sound->reading = Reading::Now;
    m.readerBusy = true;
    const std::string name = sound->name, folder = m.folder;
    const uint64_t resets = m.resets;
    hold.unlock();
    std::vector<int16_t> samples;
    std::string why;
    const bool read = ReadSound(name, folder, samples, why);
    hold.lock();
    if (resets == m.resets) {
      sound->reading = Reading::No;
      if (read) {
        sound->samples.swap(samples);
        if (sound->playWhenRead && Clock::now() - sound->asked <= kLatePlay) StartVoice(m, *sound);
        sound->playWhenRead = false;
      } else {
        sound->playWhenRead = false;
        if (why != sound->complaint) {
          sound->complaint = why;
          hold.unlock();
          Complain("%s: %s", name.c_str(), why.c_str());
          hold.lock();
        }
      }
    }
    m.readerBusy = false;
    m.done.notify_all();
  }
}

}  // namespace

void SetSoundFolder(const char* folder) {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> hold(m.lock);
  m.folder = folder != nullptr ? folder : "";
}

void PlaySoundFile(const char* name) {
  Mixer& m = TheMixer();
  std::unique_lock<std::mutex> hold(m.lock);
  Sound* sound = Find(m, name);
  if (sound == nullptr) {
    if (m.soundCount == kMaxSounds) {
      const bool say = !m.saidFull;
      m.saidFull = true;
      hold.unlock();
      if (say) Complain("%s: not played: at most %d different sound files play", name, kMaxSounds);
      return;
    }
    sound = &m.sounds[m.soundCount++];
    sound->name = name;
  }
  if (!sound->samples.empty()) {
    StartVoice(m, *sound);
    return;
  }
  sound->playWhenRead = true;
  sound->asked = Clock::now();
  if (sound->reading != Reading::No) return;
  if (!m.readerStarted) {
    try {
      std::thread(ReadFiles).detach();
    } catch (const std::system_error& error) {
      Complain("%s: cannot start reading sounds: %s", name, error.what());
      return;
    }
    m.readerStarted = true;
  }
  sound->reading = Reading::Queued;
  m.queued.notify_one();
}

void StopSoundFile(const char* name) {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> hold(m.lock);
  Sound* sound = Find(m, name);
  if (sound == nullptr) return;
  sound->playWhenRead = false;
  for (Voice& voice : m.voices)
    if (voice.sound == sound) voice.sound = nullptr;
}

void MixSounds(int16_t* out, size_t count) {
  Mixer& m = TheMixer();
  std::memset(out, 0, count * sizeof(int16_t));
  std::lock_guard<std::mutex> hold(m.lock);
  for (Voice& voice : m.voices) {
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

bool SoundsQuiet() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> hold(m.lock);
  for (const Voice& voice : m.voices)
    if (voice.sound != nullptr) return false;
  for (int i = 0; i < m.soundCount; ++i)
    if (m.sounds[i].playWhenRead) return false;
  return true;
}

void ResetSounds() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> hold(m.lock);
  for (Voice& voice : m.voices) voice = Voice{};
  for (Sound& sound : m.sounds) {
    sound.samples.clear();
    sound.samples.shrink_to_fit();
    sound.name.clear();
    sound.reading = Reading::No;
    sound.playWhenRead = false;
    sound.complaint.clear();
  }
  m.soundCount = 0;
  m.saidFull = false;
  ++m.resets;
}

bool WaitForSoundLoads(int timeoutMs) {
  Mixer& m = TheMixer();
  std::unique_lock<std::mutex> hold(m.lock);
  return m.done.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                         [&] { return !m.readerBusy && NextQueued(m) == nullptr; });
}

size_t SoundBytesHeld() {
  Mixer& m = TheMixer();
  std::lock_guard<std::mutex> hold(m.lock);
  size_t bytes = 0;
  for (const Sound& sound : m.sounds) bytes += sound.samples.capacity() * sizeof(int16_t);
  return bytes;
}

}  // namespace layer
