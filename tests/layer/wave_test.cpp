// WAV bytes to the mixing format (16-bit stereo at 44.1 kHz): what each
// encoding becomes, and what is refused, with its reason. Every case is
// decoded from a buffer of exactly its size, so a read past the end shows
// in the sanitizer build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layer/winmm/wave.h"
#include "wave_bytes.h"

namespace {

using namespace wave_bytes;

// One row of the table. A row is either refused or played: when refusal is set, first and frames
// are not looked at, so refused rows leave first as {}.
struct Case {
  const char* what;
  // A std::string because the data holds zero bytes. A literal with a zero in it needs its length
  // given, as in std::string("\x80\xFF\x00", 3), or it would end at the zero.
  std::string bytes;
  const char* refusal;       // a part of the reason; nullptr: played
  std::vector<int> first;    // the first samples out (left, right, ...), when played
  // Counts stereo pairs, so the output must hold twice as many samples. Since first checks only a
  // prefix, this is what catches output that is too long.
  uint64_t frames = 0;       // frames out, when played and not 0
};

// Copies each value's memory as it stands, so the bytes come out in the host's order. The float
// rows match the little-endian order of WAV only on a little-endian machine.
template <typename T>
std::string Raw(std::initializer_list<T> values) {
  std::string bytes;
  for (T v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  return bytes;
}

// The expected samples follow from the scaling. 8-bit: (255 - 128) * 256 = 32512 and (0 - 128) *
// 256 = -32768. 24-bit: bytes 00 34 12 are 0x123400, whose top half 0x1234 is 4660. Float: 0.5 *
// 32767 = 16383.5, cut to 16383, while 2.0 is clipped to 1.0 and gives 32767. At 22.05 kHz two
// frames become four: 0, 500, 1000 and 1000 again, as no later sample is left to blend with.
std::vector<Case> Cases() {
  // Mono at the output rate, so each two-byte sample becomes one frame with both sides equal. That
  // is why kMaxSoundFrames * 2 bytes just fit and two more are one frame too many.
  const std::string pcm16 = Format(1, 1, 44100, 16);
  // Overlong chunks differ by kind: a data chunk is cut to the bytes present, a fmt chunk is
  // refused, and any other swallows what follows. The length limit applies after the cut: 4096
  // bytes at 1 Hz are still 4096 seconds.
  return {
      // Played.
      {"16-bit stereo at 44.1 kHz passes as it is", Wave(Format(1, 2, 44100, 16), Samples16({100, -200, 300, -400})),
       nullptr, {100, -200, 300, -400}, 2},
      {"mono plays on both sides; 22.05 kHz is interpolated", Wave(Format(1, 1, 22050, 16), Samples16({0, 1000})),
       nullptr, {0, 0, 500, 500, 1000, 1000, 1000, 1000}, 4},
      {"8-bit samples are unsigned", Wave(Format(1, 1, 44100, 8), std::string("\x80\xFF\x00", 3)), nullptr,
       {0, 0, 32512, 32512, -32768, -32768}, 3},
      {"24-bit keeps its top 16 bits", Wave(Format(1, 1, 44100, 24), std::string("\x00\x34\x12\xFF\xFF\xFF", 6)),
       nullptr, {4660, 4660, -1, -1}, 2},
      {"32-bit keeps its top 16 bits", Wave(Format(1, 1, 44100, 32), std::string("\x00\x00\x34\x12", 4)), nullptr,
       {4660, 4660}, 1},
      {"32-bit float, clipped to full scale", Wave(Format(3, 1, 44100, 32), Raw<float>({0.5f, 2.0f, -1.0f})),
       nullptr, {16383, 16383, 32767, 32767, -32767, -32767}, 3},
      {"64-bit float", Wave(Format(3, 1, 44100, 64), Raw<double>({-0.5, 0.0})), nullptr, {-16383, -16383, 0, 0}, 2},
      {"mu-law", Wave(Format(7, 1, 44100, 8), std::string("\x00\x80\xFF", 3)), nullptr,
       {-32124, -32124, 32124, 32124, 0, 0}, 3},
      {"A-law", Wave(Format(6, 1, 44100, 8), "\xD5\x55\xAA\x2A"), nullptr,
       {8, 8, -8, -8, 32256, 32256, -32256, -32256}, 4},
      {"extensible PCM", Wave(Extensible(1, 2, 44100, 16), Samples16({7, 8})), nullptr, {7, 8}, 1},
      {"of four channels the first two are kept", Wave(Format(1, 4, 44100, 16), Samples16({1, 2, 3, 4})),
       nullptr, {1, 2}, 1},
      {"a chunk of odd length before fmt is skipped with its pad byte",
       Riff(Chunk("LIST", "abc") + Chunk("fmt ", pcm16) + Chunk("data", Samples16({9}))), nullptr, {9, 9}, 1},
      {"a data chunk longer than the file plays what is there",
       Riff(Chunk("fmt ", pcm16) + Chunk("data", Samples16({5, 6}), 0xFFFFFFFF)), nullptr, {5, 5, 6, 6}, 2},
      {"a RIFF length of 4 GB is not believed",
       "RIFF" + U32(0xFFFFFFFF) + "WAVE" + Chunk("fmt ", pcm16) + Chunk("data", Samples16({3})), nullptr, {3, 3}, 1},
      {"a half sample at the end is left out", Wave(pcm16, Samples16({4}) + "x"), nullptr, {4, 4}, 1},
      {"exactly ten seconds at 1 Hz", Wave(Format(1, 1, 1, 8), std::string(10, '\x80')), nullptr, {0, 0},
       layer::kMaxSoundFrames},
      {"exactly ten seconds at 44.1 kHz", Wave(pcm16, std::string(layer::kMaxSoundFrames * 2, '\0')), nullptr,
       {0, 0}, layer::kMaxSoundFrames},

      // Refused.
      {"nothing at all", "", "not a WAV file", {}},
      {"a RIFF file of another kind", "RIFF" + U32(4) + "AVI ", "not a WAV file", {}},
      {"a text file", "play me, I am a sound", "not a WAV file", {}},
      {"no fmt chunk", Riff(Chunk("data", Samples16({1}))), "no format chunk", {}},
      {"no data chunk", Riff(Chunk("fmt ", pcm16)), "no data chunk", {}},
      {"a fmt chunk of 14 bytes", Wave(pcm16.substr(0, 14), Samples16({1})), "format chunk is too short", {}},
      {"a fmt chunk longer than the file", Riff(Chunk("fmt ", pcm16, 1000)), "format chunk is cut short", {}},
      {"a 4 GB chunk hides the rest",
       Riff(Chunk("junk", "xx", 0xFFFFFFFF) + Chunk("fmt ", pcm16) + Chunk("data", Samples16({1}))),
       "no format chunk", {}},
      {"MS ADPCM", Wave(Format(2, 1, 44100, 4, 1), "ab"), "encoding 2", {}},
      {"an extensible format of an unknown kind",
       Wave(Format(0xFFFE, 1, 44100, 16) + U16(22) + U16(16) + U32(4) + std::string(16, 'x'), Samples16({1})),
       "extensible", {}},
      {"12-bit PCM", Wave(Format(1, 1, 44100, 12, 2), Samples16({1})), "12 bits", {}},
      {"16-bit float", Wave(Format(3, 1, 44100, 16), Samples16({1})), "16 bits", {}},
      {"65535 channels of 65535 bits", Wave(Format(1, 65535, 44100, 65535, 1), "ab"), "65535 bits", {}},
      {"no channels", Wave(Format(1, 0, 44100, 16, 2), Samples16({1})), "0 channels", {}},
      {"nine channels", Wave(Format(1, 9, 44100, 16), Samples16({1, 2, 3, 4, 5, 6, 7, 8, 9})), "9 channels", {}},
      {"0 Hz", Wave(Format(1, 1, 0, 16), Samples16({1})), "0 Hz", {}},
      {"4 GHz", Wave(Format(1, 1, 0xFFFFFFFF, 16), Samples16({1})), "4294967295 Hz", {}},
      {"a block size that disagrees", Wave(Format(1, 2, 44100, 16, 2), Samples16({1, 2})), "block size", {}},
      {"one byte of a 16-bit sound", Wave(pcm16, "x"), "no samples", {}},
      {"ten seconds and one frame at 1 Hz", Wave(Format(1, 1, 1, 8), std::string(11, '\x80')),
       "longer than the 10 s", {}},
      {"ten seconds and one frame at 44.1 kHz", Wave(pcm16, std::string(layer::kMaxSoundFrames * 2 + 2, '\0')),
       "longer than the 10 s", {}},
      {"4 GB of data claimed at 1 Hz",
       Riff(Chunk("fmt ", Format(1, 1, 1, 8)) + Chunk("data", std::string(4096, '\x80'), 0xFFFFFFFF)),
       "longer than the 10 s", {}},
  };
}

TEST(DecodeWave, PlaysWhatItReadsAndRefusesTheRest) {
  for (const Case& test : Cases()) {
    SCOPED_TRACE(test.what);
    const std::vector<uint8_t> bytes = Bytes(test.bytes);
    // Filled beforehand so that a decoder that appends, or that leaves old samples behind on a
    // refusal, fails the checks below.
    std::vector<int16_t> samples = {1, 2, 3};  // whatever was there goes
    std::string why;
    const bool played = layer::DecodeWave(bytes.data(), bytes.size(), samples, why);
    if (test.refusal != nullptr) {
      EXPECT_FALSE(played);
      EXPECT_NE(why.find(test.refusal), std::string::npos) << why;
      EXPECT_TRUE(samples.empty());
      continue;
    }
    // An ASSERT leaves the whole test, so the rows after a failed one are not run; the EXPECT
    // checks let the loop go on.
    ASSERT_TRUE(played) << why;
    if (test.frames != 0) {
      EXPECT_EQ(samples.size(), test.frames * 2);
    }
    // Must come before the comparison, which would otherwise step its iterator past the end of a
    // short result.
    ASSERT_GE(samples.size(), test.first.size());
    // Widened to int to match the type of first; samples beyond the prefix are not compared.
    EXPECT_EQ(std::vector<int>(samples.begin(), samples.begin() + static_cast<long>(test.first.size())),
              test.first);
  }
}

}  // namespace
