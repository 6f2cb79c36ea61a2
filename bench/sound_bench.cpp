// What sound costs: reading a WAV file's bytes into the mixing format (on
// the reader thread), a play of a sound already read (on the game's
// thread, once a shot), and mixing a device buffer of 1024 frames (on the
// audio thread, 43 times a second) with every voice busy.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layer/headless/headless.h"
#include "layer/winmm/mixer.h"
#include "layer/winmm/wave.h"
#include "wave_bytes.h"

namespace {

using namespace wave_bytes;

// `seconds` of a sawtooth, 16-bit, in the given channels and rate.
std::string Sound(unsigned channels, uint32_t rate, double seconds) {
  std::vector<int> values;
  const size_t frames = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < frames * channels; ++i) values.push_back(static_cast<int>((i * 37) % 20000) - 10000);
  return Wave(Format(1, channels, rate, 16), Samples16(values));
}

void BM_DecodeWave(benchmark::State& st, unsigned channels, uint32_t rate, double seconds) {
  const std::vector<uint8_t> bytes = Bytes(Sound(channels, rate, seconds));
  std::vector<int16_t> samples;
  std::string why;
  for (auto _ : st) {
    if (!layer::DecodeWave(bytes.data(), bytes.size(), samples, why)) st.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(samples.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes.size()));
}
// The game's own sounds: 16-bit mono at 22.05 kHz, under half a second.
BENCHMARK_CAPTURE(BM_DecodeWave, game_sound_0_4s_mono_22k, 1, 22050, 0.4)->Unit(benchmark::kMicrosecond);
// The longest sound taken, converted from 48 kHz stereo.
BENCHMARK_CAPTURE(BM_DecodeWave, longest_10s_stereo_48k, 2, 48000, 10.0)->Unit(benchmark::kMicrosecond);

// A sound of ten seconds read into the mixer, and `voices` plays of it.
class Playing {
 public:
  explicit Playing(int voices) : voices_(voices) {
    dir_ = std::filesystem::temp_directory_path() / "vardholm-sound-bench";
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "fire.wav", std::ios::binary) << Sound(1, 44100, 10.0);
    headless::Install(640, 480);
    layer::SetSoundFolder(dir_.c_str());
    layer::PlaySoundFile("fire.wav");
    layer::WaitForSoundLoads(10000);
    Replay();
  }
  ~Playing() {
    layer::ResetSounds();
    std::filesystem::remove_all(dir_);
  }
  void Replay() const {
    for (int i = 0; i < voices_; ++i) layer::PlaySoundFile("fire.wav");
  }

 private:
  int voices_;
  std::filesystem::path dir_;
};

void BM_PlayASoundRead(benchmark::State& st) {
  Playing playing(0);
  for (auto _ : st) layer::PlaySoundFile("fire.wav");
}
BENCHMARK(BM_PlayASoundRead);

void BM_Mix1024FramesOf32Voices(benchmark::State& st) {
  Playing playing(32);
  std::vector<int16_t> buffer(1024 * 2);
  int calls = 0;
  for (auto _ : st) {
    // Ten seconds are 430 buffers: start the voices again before they end.
    if (++calls % 400 == 0) {
      st.PauseTiming();
      playing.Replay();
      st.ResumeTiming();
    }
    layer::MixSounds(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_Mix1024FramesOf32Voices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
