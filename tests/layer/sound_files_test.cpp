// Sound files played through mciSendStringA as the game plays them: hostile
// files are refused with one line on standard error each and leave the
// game going, good ones are heard, and what the sounds hold stays bounded.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "layer/headless/headless.h"
#include "layer/winmm/mixer.h"
#include "layer/winmm/wave.h"
#include "platform.h"
#include "wave_bytes.h"

namespace {

using namespace wave_bytes;
namespace fs = std::filesystem;

// A sound of `frames` frames of one value, 16-bit mono at 44.1 kHz.
std::string Constant(int value, int frames) {
  return Wave(Format(1, 1, 44100, 16), Samples16(std::vector<int>(static_cast<size_t>(frames), value)));
}

// The peak resident memory of this process, in kB.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

int Lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

class SoundFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vardholm-sounds-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    before_ = fs::current_path();
    fs::current_path(dir_);  // the game's sounds are relative to the working directory
    headless::Install(640, 480);
  }
  void TearDown() override {
    layer::WaitForSoundLoads(10000);
    layer::ResetSounds();
    fs::current_path(before_);
    fs::remove_all(dir_);
  }

  // Plays the file as the game does and waits for it to be read; returns
  // what was said on standard error meanwhile.
  static std::string Play(const char* name) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(mciSendStringA((std::string("play ") + name).c_str(), nullptr, 0, nullptr), 0u);
    const bool read = layer::WaitForSoundLoads(10000);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(read) << "reading " << name << " still holds the sound reader";
    return said;
  }

  // The next `frames` frames of the mix.
  static std::vector<int16_t> Mix(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    layer::MixSounds(out.data(), out.size());
    return out;
  }
  static size_t Loud(const std::vector<int16_t>& mix) {
    size_t loud = 0;
    for (int16_t s : mix) loud += s != 0;
    return loud;
  }

  fs::path dir_, before_;
};

struct Crafted {
  const char* what;
  std::function<void(const fs::path&)> make;  // makes fire.wav
  const char* reason;
};

// A descriptor closed when the last copy of the handle goes.
std::shared_ptr<int> Held(int fd) {
  return std::shared_ptr<int>(new int(fd), [](int* held) {
    if (*held >= 0) close(*held);
    delete held;
  });
}

// A Unix socket bound at the path, kept while the case lives.
std::function<void(const fs::path&)> Socket() {
  auto held = Held(-1);
  return [held](const fs::path& p) {
    *held = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(*held, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(p.native().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, p.c_str(), p.native().size());
    ASSERT_EQ(bind(*held, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  };
}

// A link to a pseudo-terminal, its other end held open while the case lives.
std::function<void(const fs::path&)> Terminal() {
  auto held = Held(-1);
  return [held](const fs::path& p) {
    *held = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(*held, 0);
    ASSERT_EQ(grantpt(*held), 0);
    ASSERT_EQ(unlockpt(*held), 0);
    fs::create_symlink(ptsname(*held), p);
  };
}

std::vector<Crafted> CraftedFiles() {
  auto wave = [](std::string bytes) { return [bytes](const fs::path& p) { Write(p, bytes); }; };
  const std::string oneHz = Format(1, 1, 1, 8);
  return {
      {"8-bit mono at 1 Hz, 1,024 bytes", wave(Wave(oneHz, std::string(1024, '\x80'))), "longer than the 10 s"},
      {"8-bit mono at 1 Hz, 4,096 bytes", wave(Wave(oneHz, std::string(4096, '\x80'))), "longer than the 10 s"},
      {"8-bit mono at 1 Hz, 262,144 bytes", wave(Wave(oneHz, std::string(262144, '\x80'))), "longer than the 10 s"},
      {"a data chunk claiming 4 GB", wave(Riff(Chunk("fmt ", oneHz) + Chunk("data", std::string(4096, 'x'), 0xFFFFFFFF))),
       "longer than the 10 s"},
      {"a file of 3 GB (sparse)",
       [](const fs::path& p) {
         Write(p, Riff(Chunk("fmt ", Format(1, 2, 44100, 16)) + Chunk("data", "", 0xFFFFFFF0)));
         fs::resize_file(p, uintmax_t{3} << 30);
       },
       "larger than 8 MB"},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "folder"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "device, not"},
      {"a socket", Socket(), "it is a socket, not a regular file"},
      {"a terminal", Terminal(), "it is a terminal, not a regular file"},
      {"a link to /dev/tty", [](const fs::path& p) { fs::create_symlink("/dev/tty", p); }, "terminal, not"},
      {"a link to nothing", [](const fs::path& p) { fs::create_symlink("nowhere.wav", p); }, "no such file"},
      {"no file", [](const fs::path&) {}, "no such file"},
      {"a text file", wave("BOOM"), "not a WAV file"},
  };
}

TEST_F(SoundFiles, HostileFilesAreRefusedOnceAndTheGameGoesOn) {
  Write("explode.wav", Constant(1000, 4410));
  const long peakBefore = PeakResidentKb();
  for (const Crafted& file : CraftedFiles()) {
    SCOPED_TRACE(file.what);
    headless::Install(640, 480);
    fs::remove_all("fire.wav");
    file.make("fire.wav");

    const std::string said = Play("fire.wav");
    EXPECT_EQ(Lines(said), 1) << said;
    EXPECT_EQ(said.rfind("vardholm: fire.wav: ", 0), 0u) << said;
    EXPECT_NE(said.find(file.reason), std::string::npos) << said;
    EXPECT_EQ(Loud(Mix(4096)), 0u);

    // The other sound still plays, and the refused one is not reported again.
    EXPECT_EQ(Play("explode.wav"), "");
    EXPECT_GT(Loud(Mix(4096)), 0u);
    EXPECT_EQ(Play("fire.wav") + Play("fire.wav"), "");
    EXPECT_EQ(layer::SoundBytesHeld(), 4410u * 2 * sizeof(int16_t));
  }
  fs::remove_all("fire.wav");
  // Nothing near the gigabytes some of these files claim was ever taken.
  EXPECT_LT(PeakResidentKb() - peakBefore, 64 * 1024);
}

TEST_F(SoundFiles, AFileThatGrowsWhilePlayedStaysBounded) {
  // A header claiming 4 GB of 16-bit stereo, and data appended behind it
  // while the game plays the file again and again.
  Write("fire.wav", Riff(Chunk("fmt ", Format(1, 2, 44100, 16)) + Chunk("data", "", 0xFFFFFFF0)));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::ofstream out("fire.wav", std::ios::binary | std::ios::app);
    const std::string block(64 * 1024, '\x11');
    for (size_t written = 0; written < (12u << 20) && !stop; written += block.size()) out << block << std::flush;
  });
  testing::internal::CaptureStderr();
  for (int shot = 0; shot < 200; ++shot) {
    EXPECT_EQ(mciSendStringA("play fire.wav", nullptr, 0, nullptr), 0u);
    Mix(1024);
    EXPECT_LE(layer::SoundBytesHeld(), layer::kMaxSoundFrames * layer::kSoundChannels * sizeof(int16_t));
  }
  stop = true;
  writer.join();
  EXPECT_TRUE(layer::WaitForSoundLoads(10000));
  const std::string said = testing::internal::GetCapturedStderr();
  // Read while it holds no samples yet, it is refused; once it holds some,
  // it is kept; read later, it is too long, then too large. Each reason is
  // given once.
  EXPECT_LE(Lines(said), 3) << said;
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(said.substr(at, end - at));
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]) << said;
}

TEST_F(SoundFiles, TheDataFolderServesWhatTheWorkingDirectoryLacks) {
  fs::create_directory("share");
  Write("share/fire.wav", Constant(1000, 100));
  Write("share/explode.wav", Constant(1000, 100));
  layer::SetSoundFolder((dir_ / "share").c_str());
  EXPECT_EQ(Play("fire.wav"), "");
  EXPECT_EQ(Loud(Mix(100)), 200u);

  // A file in the working directory wins, even one that cannot be played.
  Write("explode.wav", "BOOM");
  const std::string said = Play("explode.wav");
  EXPECT_NE(said.find("explode.wav: it is not a WAV file"), std::string::npos) << said;
  EXPECT_EQ(Loud(Mix(100)), 0u);

  const std::string missing = Play("thunder.wav");
  EXPECT_NE(missing.find("thunder.wav: no such file here or in " + (dir_ / "share").string()), std::string::npos)
      << missing;
}

TEST_F(SoundFiles, AFilePutRightIsHeardAtItsNextPlay) {
  EXPECT_NE(Play("fire.wav").find("no such file"), std::string::npos);
  Write("fire.wav", "BOOM");
  EXPECT_NE(Play("fire.wav").find("not a WAV file"), std::string::npos);
  Write("fire.wav", Constant(1000, 100));
  EXPECT_EQ(Play("fire.wav"), "");
  EXPECT_EQ(Loud(Mix(200)), 200u);
}

TEST_F(SoundFiles, VoicesAddUpClipAndStop) {
  Write("fire.wav", Constant(1000, 100));
  Write("explode.wav", Constant(30000, 100));
  Play("fire.wav");
  Play("fire.wav");  // a second voice, not a restart
  std::vector<int16_t> mix = Mix(150);
  EXPECT_EQ(mix[0], 2000);
  EXPECT_EQ(mix[199], 2000);
  EXPECT_EQ(Loud(mix), 200u) << "each voice ends after its 100 frames";

  Play("explode.wav");
  Play("explode.wav");
  EXPECT_EQ(Mix(1)[0], 32767);
  EXPECT_EQ(mciSendStringA("stop explode.wav", nullptr, 0, nullptr), 0u);
  EXPECT_EQ(Loud(Mix(100)), 0u);
}

TEST_F(SoundFiles, ASoundPastTheEighthFileIsRefusedAndSaidOnce) {
  // Eight different files play; a ninth and a tenth are not played, and
  // the refusal is said once; the eight go on playing.
  for (int i = 0; i < 10; ++i) Write("s" + std::to_string(i) + ".wav", Constant(100, 100));
  for (int i = 0; i < 8; ++i) {
    const std::string name = "s" + std::to_string(i) + ".wav";
    EXPECT_EQ(Play(name.c_str()), "") << name;
  }
  const std::string said = Play("s8.wav");
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find("s8.wav"), std::string::npos) << said;
  EXPECT_NE(said.find("8"), std::string::npos) << said;
  EXPECT_EQ(Play("s9.wav"), "") << "said once";
  EXPECT_EQ(Mix(1)[0], 8 * 100) << "the eight, and neither of the others";
  Mix(200);
  EXPECT_EQ(Play("s3.wav"), "");
  EXPECT_EQ(Mix(1)[0], 100) << "one of the eight plays again";
}

// The device asks for the mix in buffers of whatever size it likes: a
// sound is heard sample after sample across every buffer's end, none
// repeated or skipped, and then silence.
TEST_F(SoundFiles, ASoundGoesOnAcrossTheMixingBuffersEnds) {
  constexpr int kFrames = 1000;
  std::vector<int> ramp(kFrames);
  for (int i = 0; i < kFrames; ++i) ramp[static_cast<size_t>(i)] = (i * 37) % 20000 - 9000 + i;
  Write("fire.wav", Wave(Format(1, 1, 44100, 16), Samples16(ramp)));
  const std::vector<std::vector<size_t>> buffers = {
      {1000, 24}, {999, 1, 24}, {1, 1, 1, 997, 24}, {333, 333, 333, 1, 24}, {512, 512}, {37, 900, 87}};
  for (const std::vector<size_t>& sizes : buffers) {
    std::string name;
    for (size_t n : sizes) name += std::to_string(n) + " ";
    Play("fire.wav");
    std::vector<int16_t> heard;
    for (size_t n : sizes) {
      const std::vector<int16_t> part = Mix(n);
      heard.insert(heard.end(), part.begin(), part.end());
    }
    for (size_t i = 0; i < heard.size() / 2; ++i) {
      const int want = i < kFrames ? ramp[i] : 0;
      ASSERT_EQ(heard[2 * i], want) << "frame " << i << " of buffers " << name << "(left)";
      ASSERT_EQ(heard[2 * i + 1], want) << "frame " << i << " of buffers " << name << "(right)";
    }
  }
}

}  // namespace
