// The SDL backend's audio device with SDL's dummy audio driver: it opens on
// the first play, rests after a few seconds of quiet (an open device wakes
// its thread at every buffer even when nothing plays), and the next play
// opens it again and is heard. A device that does not answer (a watcher
// that blocks in the open or the close, as a stopped sound server does)
// holds none of the game's calls, and the plays made meanwhile are heard
// once it answers; a failed open is tried again at a later play, and said
// once. The quiet and the retry are timed by the clock passed in; only the
// sound's own playing and the device's thread take real time.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "layer/core/test_hooks.h"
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
    // A file of this process's own: ctest runs each case in a process of
    // its own, side by side.
    path = testing::TempDir() + "vardholm_audio_test_tone_" + std::to_string(getpid()) + ".wav";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  void TearDown() override {
    layer::WatchAudioDevice(nullptr);
    sdl::Shutdown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::remove(path.c_str());
  }

  // Waits, in real time, for the tone to have been played out.
  static bool PlayedOut() {
    for (int i = 0; i < 200 && !layer::SoundsQuiet(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return layer::SoundsQuiet();
  }

  std::string path;
};

// How long the device's thread may take to do what it was asked (a
// generous bound for a loaded machine; it answers at once).
constexpr int kAnswer = 10'000;

TEST_F(SdlAudioTest, TheDeviceRestsAfterQuietAndTheNextPlayIsHeard) {
  EXPECT_FALSE(sdl::AudioDeviceOpen()) << "no play yet";
  sdl::PlayAudio(path.c_str(), 0);
  ASSERT_TRUE(sdl::WaitForAudioDevice(kAnswer));
  EXPECT_FALSE(layer::SoundsQuiet()) << "the tone plays, or waits for its file";
  // While it plays, no amount of time rests the device.
  sdl::RestAudio(1'000);
  sdl::RestAudio(1'000'000);
  EXPECT_TRUE(sdl::WaitForAudioDevice(kAnswer));
  ASSERT_TRUE(PlayedOut()) << "the device's thread never took the tone";

  // Quiet from 10 s on: open until 3 s have passed, then resting.
  sdl::RestAudio(10'000);
  sdl::RestAudio(12'999);
  EXPECT_TRUE(sdl::WaitForAudioDevice(kAnswer));
  sdl::RestAudio(13'000);
  EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer));

  // The next play opens it again, and the tone is played out again.
  sdl::PlayAudio(path.c_str(), 14'000);
  ASSERT_TRUE(sdl::WaitForAudioDevice(kAnswer));
  EXPECT_TRUE(PlayedOut()) << "a play after the rest was not heard";

  // A play between two quiet looks, over before the second, starts the
  // quiet afresh from that second look.
  sdl::RestAudio(20'000);
  sdl::PlayAudio(path.c_str(), 20'000);
  ASSERT_TRUE(PlayedOut());
  sdl::RestAudio(23'500);
  sdl::RestAudio(26'499);
  EXPECT_TRUE(sdl::WaitForAudioDevice(kAnswer)) << "the quiet was counted from before the play";
  sdl::RestAudio(26'500);
  EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer));
}

// A sound server that does not answer: the watcher blocks the device's
// thread in the call it is told, until the test lets it go.
struct Stall {
  std::mutex lock;
  std::condition_variable changed;
  layer::AudioCall call = layer::AudioCall::Open;
  bool held = false;  // the device's thread waits in the call
  bool let = false;   // it may go on
};
Stall stall;

bool Stalling(layer::AudioCall call) {
  std::unique_lock<std::mutex> hold(stall.lock);
  if (call != stall.call || stall.let) return true;
  stall.held = true;
  stall.changed.notify_all();
  stall.changed.wait(hold, [] { return stall.let; });
  return true;
}

// A sound server that has gone away.
bool Refusing(layer::AudioCall call) { return call != layer::AudioCall::Open; }

// Waits, a while at most, for the device's thread to be held.
bool Held() {
  std::unique_lock<std::mutex> hold(stall.lock);
  return stall.changed.wait_for(hold, std::chrono::seconds(10), [] { return stall.held; });
}

void LetGo() {
  std::lock_guard<std::mutex> hold(stall.lock);
  stall.let = true;
  stall.changed.notify_all();
}

TEST_F(SdlAudioTest, TheGameGoesOnWhileTheDeviceDoesNotAnswer) {
  struct Case {
    const char* name;
    layer::AudioCall call;
    bool restFirst;  // the device has been open and rests before the stall
  };
  const Case cases[] = {
      {"the first open", layer::AudioCall::Open, false},
      {"the open after a rest", layer::AudioCall::Open, true},
      {"the close that rests it", layer::AudioCall::Close, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> hold(stall.lock);
      stall.call = c.call;
      stall.held = stall.let = false;
    }
    uint64_t now = 0;
    if (c.restFirst) {
      sdl::PlayAudio(path.c_str(), now);
      ASSERT_TRUE(sdl::WaitForAudioDevice(kAnswer));
      ASSERT_TRUE(PlayedOut());
    }
    layer::WatchAudioDevice(Stalling);

    // The game's thread ticks on while the device is held: it rests the
    // device first where the case says so, plays the tone at the first
    // tick, stops it at the fifth, and plays it again every ten ticks.
    // Should a call wait on the device, the watchdog lets the device go
    // after a while, so that the test ends and says so.
    std::atomic<bool> ticked{false}, waited{false};
    std::thread watchdog([&] {
      for (int i = 0; i < 1000 && !ticked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!ticked) {
        waited = true;
        LetGo();
      }
    });
    if (c.restFirst) {
      sdl::RestAudio(now += 50);
      sdl::RestAudio(now += 3'000);
      if (c.call == layer::AudioCall::Open) {
        EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer)) << "the device did not rest";
      } else {
        EXPECT_TRUE(Held()) << "the device's thread never began the close";
      }
    }
    for (int tick = 0; tick < 200; ++tick) {
      if (tick % 10 == 0) sdl::PlayAudio(path.c_str(), now);
      if (tick == 5) sdl::StopAudio(path.c_str());
      sdl::RestAudio(now);
      now += 50;
    }
    ticked = true;
    watchdog.join();
    EXPECT_FALSE(waited) << "the game's thread waited for the device";
    EXPECT_TRUE(Held()) << "the device's thread never reached the call";
    EXPECT_FALSE(sdl::AudioDeviceOpen()) << "open while its thread is held";
    // (A device held in its close still plays.)
    if (c.call == layer::AudioCall::Open) {
      EXPECT_FALSE(layer::SoundsQuiet()) << "the plays made while the device was held were dropped";
    }

    // Once the device answers, they are heard.
    LetGo();
    EXPECT_TRUE(sdl::WaitForAudioDevice(kAnswer)) << "the device did not open once it answered";
    EXPECT_TRUE(PlayedOut());
    layer::WatchAudioDevice(nullptr);
    sdl::Shutdown();
    sdl::InstallBackend();
  }
}

TEST_F(SdlAudioTest, AFailedOpenIsTriedAgainAtALaterPlayAndSaidOnce) {
  // No such driver: SDL's audio does not start at all.
  setenv("SDL_AUDIODRIVER", "nonesuch", 1);
  testing::internal::CaptureStderr();
  sdl::PlayAudio(path.c_str(), 10'000);
  EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer));
  EXPECT_TRUE(layer::SoundsQuiet()) << "a play with no device waits on";
  // Plays soon after the failure are silent and try nothing; a later play
  // tries again, and fails again without a word.
  sdl::PlayAudio(path.c_str(), 10'500);
  EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer));
  sdl::PlayAudio(path.c_str(), 12'000);
  EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("vardholm: no sound: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  // The driver comes: a play too soon after the last try still waits, the
  // next one opens the device and is heard.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testing::internal::CaptureStderr();
  sdl::PlayAudio(path.c_str(), 13'999);
  EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer));
  sdl::PlayAudio(path.c_str(), 14'000);
  EXPECT_TRUE(sdl::WaitForAudioDevice(kAnswer)) << "the play after the failure did not try again";
  EXPECT_TRUE(PlayedOut());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The sound server goes away while the device rests: the next play
  // fails, which is news again and said once more, and a later play, once
  // the server is back, opens the device afresh.
  sdl::RestAudio(20'000);
  sdl::RestAudio(23'000);
  ASSERT_FALSE(sdl::WaitForAudioDevice(kAnswer));
  layer::WatchAudioDevice(Refusing);
  testing::internal::CaptureStderr();
  sdl::PlayAudio(path.c_str(), 24'000);
  EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer));
  sdl::PlayAudio(path.c_str(), 26'000);
  EXPECT_FALSE(sdl::WaitForAudioDevice(kAnswer));
  const std::string gone = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gone.rfind("vardholm: no sound: no audio device: ", 0), 0u) << gone;
  EXPECT_EQ(std::count(gone.begin(), gone.end(), '\n'), 1) << gone;
  layer::WatchAudioDevice(nullptr);
  sdl::PlayAudio(path.c_str(), 28'000);
  EXPECT_TRUE(sdl::WaitForAudioDevice(kAnswer)) << "no open after the server came back";
  EXPECT_TRUE(PlayedOut());
}

}  // namespace
