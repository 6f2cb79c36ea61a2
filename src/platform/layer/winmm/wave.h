// Reading a WAV file into the samples the mixer plays (wave.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace layer {

// What every sound is converted to: interleaved 16-bit stereo at 44.1 kHz.
constexpr int kSoundRate = 44100;
constexpr int kSoundChannels = 2;
// The most one sound may hold once converted (1.7 MB), and the largest file
// read at all. A shot or an explosion lasts a second or so.
constexpr uint64_t kMaxSoundSeconds = 10;
constexpr uint64_t kMaxSoundFrames = kMaxSoundSeconds * kSoundRate;
constexpr uint64_t kMaxSoundFileBytes = 8u << 20;

enum class WaveResult { Ok, Missing, Refused };

// The WAV file at path as samples in the format above. Missing: there is no
// such file. Refused: anything else that keeps it from playing, with the
// reason in why. Only a regular file is read, opened without waiting (a
// FIFO or a device is refused, never read from), and never more than
// kMaxSoundFileBytes of it.
WaveResult ReadWaveFile(const char* path, std::vector<int16_t>& samples, std::string& why);

// The same for the bytes of a file already read.
bool DecodeWave(const uint8_t* data, size_t size, std::vector<int16_t>& samples, std::string& why);

// The same for a whole file of fileBytes bytes fetched some other way (a
// browser's), with the file limit applied: past kMaxSoundFileBytes it is
// refused and data is not read (it may be null then).
bool DecodeWaveFile(const uint8_t* data, uint64_t fileBytes, std::vector<int16_t>& samples, std::string& why);

}  // namespace layer
