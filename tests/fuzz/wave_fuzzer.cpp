// libFuzzer target: the layer's WAV reader on any bytes. It must refuse or
// convert every input without reading outside it, without undefined
// behaviour, and within the limits every sound keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "layer/winmm/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int16_t> samples;
  std::string why;
  // A copy of exactly the input's size, so that a read past it is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  const bool read = layer::DecodeWave(bytes.data(), bytes.size(), samples, why);
  if (!read && why.empty()) std::abort();  // a refusal always says why
  if (samples.size() > layer::kMaxSoundFrames * layer::kSoundChannels) std::abort();
  if (samples.size() % layer::kSoundChannels != 0) std::abort();
  return 0;
}
