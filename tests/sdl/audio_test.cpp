// The SDL backend's audio device with SDL's dummy audio driver: it opens on
// the first play, rests after a few seconds of quiet (an open device wakes
// its thread at every buffer even when nothing plays), and the next play
// opens it again and is heard. The quiet is timed by the clock passed in;
// only the sound's own playing takes real time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "layer/winmm/mixer.h"
#include "layer/sdl/sdl_backend.h"
#include "wave_bytes.h"

namespace {

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sdl::InstallBackend();
    // 50 ms of a tone, 44.1 kHz stereo.
    std::vector<int> samples;
    for (int i = 0; i < 2 * 2205; ++i) samples.push_back(i % 100 < 50 ? 8000 : -8000);
    const std::string bytes = wave_bytes::Wave(wave_bytes::Format(1, 2, 44100, 16), wave_bytes::Samples16(samples));
    path = testing::TempDir() + "vardholm_audio_test_tone.wav";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  void TearDown() override {
    sdl::Shutdown();
    std::remove(path.c_str());
  }

  // Waits, in real time, for the tone to have been played out.
  static bool PlayedOut() {
    for (int i = 0; i < 200 && !layer::SoundsQuiet(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return layer::SoundsQuiet();
  }

  std::string path;
};

TEST_F(SdlAudioTest, TheDeviceRestsAfterQuietAndTheNextPlayIsHeard) {
  EXPECT_FALSE(sdl::AudioDeviceOpen()) << "no play yet";
  sdl::PlayAudio(path.c_str());
  ASSERT_TRUE(sdl::AudioDeviceOpen());
  EXPECT_FALSE(layer::SoundsQuiet()) << "the tone plays, or waits for its file";
  // While it plays, no amount of time rests the device.
  sdl::RestAudio(1'000);
  sdl::RestAudio(1'000'000);
  EXPECT_TRUE(sdl::AudioDeviceOpen());
  ASSERT_TRUE(PlayedOut()) << "the device's thread never took the tone";

  // Quiet from 10 s on: open until 3 s have passed, then resting.
  sdl::RestAudio(10'000);
  sdl::RestAudio(12'999);
  EXPECT_TRUE(sdl::AudioDeviceOpen());
  sdl::RestAudio(13'000);
  EXPECT_FALSE(sdl::AudioDeviceOpen());

  // The next play opens it again, and the tone is played out again.
  sdl::PlayAudio(path.c_str());
  ASSERT_TRUE(sdl::AudioDeviceOpen());
  EXPECT_FALSE(layer::SoundsQuiet());
  EXPECT_TRUE(PlayedOut()) << "a play after the rest was not heard";

  // A play between two quiet looks, over before the second, starts the
  // quiet afresh from that second look.
  sdl::RestAudio(20'000);
  sdl::PlayAudio(path.c_str());
  ASSERT_TRUE(PlayedOut());
  sdl::RestAudio(23'500);
  sdl::RestAudio(26'499);
  EXPECT_TRUE(sdl::AudioDeviceOpen()) << "the quiet was counted from before the play";
  sdl::RestAudio(26'500);
  EXPECT_FALSE(sdl::AudioDeviceOpen());
}

}  // namespace
