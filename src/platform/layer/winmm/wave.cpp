// WAV files, read and converted to the mixing format, for every backend.
//
// RIFF is simple enough to read here, so the loader needs no library: the
// SDL backend, the browser's and the headless backend the tests run on all
// play a file through this same code, and a file that a test shows to be
// refused is refused by the game on every build. (The browser fetches the
// bytes and gives Web Audio only the converted samples.) Everything a header says is
// distrusted: sizes are worked out in 64 bits and checked before anything
// is allocated, a data chunk that claims more than the file holds is taken
// as far as the file goes, and a sound that would be longer than
// kMaxSoundSeconds after conversion is refused before it is converted. A
// file is opened without blocking and refused unless it is a regular file,
// so a FIFO or a device is never read; at most kMaxSoundFileBytes are read.
//
// Read: PCM of 8, 16, 24 and 32 bits, 32- and 64-bit float, A-law and
// µ-law, at 1 Hz to 384 kHz, with one to eight channels (the first two are
// kept; mono is played on both), plainly or as WAVE_FORMAT_EXTENSIBLE.
// Rates other than 44.1 kHz are converted by linear interpolation.
#include "layer/winmm/wave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "layer/core/bytes.h"

namespace layer {

namespace {

constexpr uint32_t kMaxRate = 384000;
constexpr unsigned kMaxChannels = 8;

enum class Encoding { Pcm, Float, ALaw, MuLaw };

struct Format {
  Encoding encoding = Encoding::Pcm;
  unsigned channels = 0;
  uint32_t rate = 0;
  unsigned bytesPerSample = 0;
};

std::string Said(const char* format, unsigned long long value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The fmt chunk's body, of `size` bytes.
bool ReadFormat(const uint8_t* p, uint64_t size, Format& format, std::string& why) {
  if (size < 16) {
    why = "its format chunk is too short";
    return false;
  }
  unsigned tag = Little16(p);
  format.channels = Little16(p + 2);
  format.rate = Little32(p + 4);
  const unsigned blockAlign = Little16(p + 12);
  const unsigned bits = Little16(p + 14);
  if (tag == 0xFFFE) {
    // WAVE_FORMAT_EXTENSIBLE: the encoding is the first two bytes of the
    // sub-format GUID, whose other 14 bytes are the same for all of them.
    static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (size < 40 || std::memcmp(p + 26, kGuidTail, sizeof kGuidTail) != 0) {
      why = "its extensible format names no known encoding";
      return false;
    }
    tag = Little16(p + 24);
  }
  switch (tag) {
    case 1: format.encoding = Encoding::Pcm; break;
    case 3: format.encoding = Encoding::Float; break;
    case 6: format.encoding = Encoding::ALaw; break;
    case 7: format.encoding = Encoding::MuLaw; break;
    default:
      why = Said("its encoding %llu is not one read here (PCM, float, A-law, mu-law)", tag);
      return false;
  }
  const bool bitsOk = format.encoding == Encoding::Pcm
                          ? bits == 8 || bits == 16 || bits == 24 || bits == 32
                          : format.encoding == Encoding::Float ? bits == 32 || bits == 64 : bits == 8;
  if (!bitsOk) {
    why = Said("its samples of %llu bits are not read here", bits);
    return false;
  }
  format.bytesPerSample = bits / 8;
  if (format.channels == 0 || format.channels > kMaxChannels) {
    why = Said("it has %llu channels (1 to 8 are played)", format.channels);
    return false;
  }
  if (format.rate == 0 || format.rate > kMaxRate) {
    why = Said("its sample rate of %llu Hz is not played (1 Hz to 384 kHz are)", format.rate);
    return false;
  }
  if (blockAlign != format.channels * format.bytesPerSample) {
    why = "its block size does not match its channels and sample size";
    return false;
  }
  return true;
}

// ITU-T G.711: 8-bit A-law and mu-law to 16-bit linear.
int FromALaw(uint8_t value) {
  const unsigned a = value ^ 0x55u;
  const unsigned segment = (a & 0x70u) >> 4;
  int t = static_cast<int>((a & 0x0Fu) << 4);
  if (segment == 0) {
    t += 8;
  } else {
    t += 0x108;
    if (segment > 1) t <<= segment - 1;
  }
  return (a & 0x80u) != 0 ? t : -t;
}

int FromMuLaw(uint8_t value) {
  const unsigned u = ~value & 0xFFu;
  int t = static_cast<int>(((u & 0x0Fu) << 3) + 0x84u);
  t <<= (u & 0x70u) >> 4;
  return (u & 0x80u) != 0 ? 0x84 - t : t - 0x84;
}

int FromFloat(double v) {
  if (!(v == v)) return 0;  // NaN
  v = std::max(-1.0, std::min(1.0, v));
  return static_cast<int>(v * 32767.0);
}

// One sample, as a 16-bit value.
int SampleAt(const uint8_t* p, const Format& format) {
  switch (format.encoding) {
    case Encoding::ALaw: return FromALaw(p[0]);
    case Encoding::MuLaw: return FromMuLaw(p[0]);
    case Encoding::Float:
      if (format.bytesPerSample == 4) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return FromFloat(f);
      } else {
        double d;
        std::memcpy(&d, p, sizeof d);
        return FromFloat(d);
      }
    case Encoding::Pcm:
      switch (format.bytesPerSample) {
        case 1: return (p[0] - 128) * 256;
        case 2: return static_cast<int16_t>(Little16(p));
        case 3: return static_cast<int16_t>(Little16(p + 1));  // the top 16 of 24 bits
        default: return static_cast<int16_t>(Little16(p + 2));
      }
  }
  return 0;
}

// Whether a character device is a terminal: told by its fd where it could
// be opened, else by Linux's terminal device numbers (the consoles and
// serial lines, /dev/tty, the pseudo-terminals).
bool IsTerminal(const struct stat& st, int fd) {
  if (fd >= 0) return isatty(fd) == 1;
#ifdef __linux__
  const unsigned type = major(st.st_rdev);
  return type == 4 || type == 5 || (type >= 136 && type <= 143);
#else
  (void)st;
  return false;
#endif
}

// What the file is, when it is not a regular file; fd is its descriptor,
// or -1 where it could not be opened.
std::string Describe(const struct stat& st, int fd) {
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "it is a socket, not a regular file";
  if (S_ISCHR(st.st_mode) && IsTerminal(st, fd)) return "it is a terminal, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

}  // namespace

bool DecodeWave(const uint8_t* data, size_t size, std::vector<int16_t>& samples, std::string& why) {
  samples.clear();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    why = "it is not a WAV file";
    return false;
  }
  // The chunks, each an id, a 32-bit length and a body padded to an even
  // length. The RIFF header's own length is not needed, so not trusted.
  Format format;
  bool haveFormat = false, haveData = false;
  const uint8_t* samplesAt = nullptr;
  uint64_t dataBytes = 0;
  const uint64_t end = size;
  uint64_t at = 12;
  while (at + 8 <= end && !(haveFormat && haveData)) {
    const uint8_t* chunk = data + at;
    const uint64_t length = Little32(chunk + 4);
    const uint64_t body = at + 8;
    const uint64_t available = end - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      if (length > available) {
        why = "its format chunk is cut short";
        return false;
      }
      if (!ReadFormat(data + body, length, format, why)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      // A file cut short (or still being written) plays as far as it goes.
      samplesAt = data + body;
      dataBytes = std::min(length, available);
      haveData = true;
    }
    at = body + length + (length & 1);
  }
  if (!haveFormat) {
    why = "it has no format chunk";
    return false;
  }
  if (!haveData) {
    why = "it has no data chunk";
    return false;
  }
  const uint64_t frameBytes = uint64_t{format.channels} * format.bytesPerSample;
  const uint64_t frames = dataBytes / frameBytes;
  if (frames == 0) {
    why = "it holds no samples";
    return false;
  }
  // frames < 2^32 and the rate < 2^19: every product here fits in 64 bits.
  const uint64_t outFrames = (frames * kSoundRate + format.rate - 1) / format.rate;
  if (outFrames > kMaxSoundFrames) {
    why = Said("it lasts longer than the %llu s a sound may", kMaxSoundSeconds);
    return false;
  }

  samples.resize(static_cast<size_t>(outFrames) * kSoundChannels);
  const unsigned right = format.channels > 1 ? 1 : 0;
  const uint64_t last = frames - 1;
  for (uint64_t j = 0; j < outFrames; ++j) {
    // Output frame j lies at j * rate / 44100 input frames.
    const uint64_t position = j * format.rate;
    const uint64_t i = position / kSoundRate;
    const int64_t fraction = static_cast<int64_t>(position % kSoundRate);
    const uint8_t* here = samplesAt + i * frameBytes;
    const uint8_t* next = samplesAt + std::min(i + 1, last) * frameBytes;
    for (unsigned c = 0; c < 2; ++c) {
      const unsigned channel = c == 0 ? 0 : right;
      const int a = SampleAt(here + channel * format.bytesPerSample, format);
      int value = a;
      if (fraction != 0) {
        const int b = SampleAt(next + channel * format.bytesPerSample, format);
        value = static_cast<int>(a + (static_cast<int64_t>(b - a) * fraction) / kSoundRate);
      }
      samples[static_cast<size_t>(j) * 2 + c] = static_cast<int16_t>(value);
    }
  }
  return true;
}

bool DecodeWaveFile(const uint8_t* data, uint64_t fileBytes, std::vector<int16_t>& samples, std::string& why) {
  samples.clear();
  if (fileBytes > kMaxSoundFileBytes) {
    why = Said("it is larger than %llu MB", static_cast<unsigned long long>(kMaxSoundFileBytes >> 20));
    return false;
  }
  return DecodeWave(data, static_cast<size_t>(fileBytes), samples, why);
}

WaveResult ReadWaveFile(const char* path, std::vector<int16_t>& samples, std::string& why) {
  samples.clear();
  // O_NONBLOCK: opening a FIFO with no writer, or a device, must not wait.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return WaveResult::Missing;
    // A socket, or a terminal or device with nothing behind it, cannot be
    // opened at all ("No such device or address"): say what it is instead.
    const int error = errno;
    struct stat st;
    why = stat(path, &st) == 0 && !S_ISREG(st.st_mode) ? Describe(st, -1) : std::strerror(error);
    return WaveResult::Refused;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    close(fd);
    return WaveResult::Refused;
  }
  if (!S_ISREG(st.st_mode)) {
    why = Describe(st, fd);
    close(fd);
    return WaveResult::Refused;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxSoundFileBytes) {
    close(fd);
    DecodeWaveFile(nullptr, static_cast<uint64_t>(st.st_size), samples, why);
    return WaveResult::Refused;
  }
  // Read to the end, which may lie past the size seen above if the file
  // grows meanwhile; one byte more than the limit says it is too large.
  const size_t limit = static_cast<size_t>(kMaxSoundFileBytes) + 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size) + 1);
  size_t have = 0;
  while (have < limit) {
    if (have == bytes.size()) bytes.resize(std::min(limit, std::max<size_t>(have * 2, 65536)));
    const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = std::strerror(errno);
      close(fd);
      return WaveResult::Refused;
    }
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  close(fd);
  return DecodeWaveFile(bytes.data(), have, samples, why) ? WaveResult::Ok : WaveResult::Refused;
}

}  // namespace layer
