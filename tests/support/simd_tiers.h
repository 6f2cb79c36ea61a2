// The forms of the vectorised pixel loops this machine can run, for tests
// that check each form: every tier up to the machine's, a name for each,
// and a guard that puts the tier in force for one test and back after it.
#pragma once

#include <string>
#include <vector>

#include "layer/core/image.h"
#include "layer/core/test_hooks.h"

inline std::vector<layer::SimdTier> MachineTiers() {
  std::vector<layer::SimdTier> tiers;
  for (auto tier : {layer::SimdTier::Scalar, layer::SimdTier::Sse2, layer::SimdTier::Avx2})
    if (tier <= layer::MachineSimdTier()) tiers.push_back(tier);
  return tiers;
}

inline std::string TierName(layer::SimdTier tier) {
  switch (tier) {
    case layer::SimdTier::Scalar: return "scalar";
    case layer::SimdTier::Sse2: return "sse2";
    case layer::SimdTier::Avx2: return "avx2";
  }
  return "?";
}

class TierInForce {
 public:
  explicit TierInForce(layer::SimdTier tier) : before_(layer::CurrentSimdTier()) {
    layer::ForceSimdTier(tier);
  }
  ~TierInForce() { layer::ForceSimdTier(before_); }
  TierInForce(const TierInForce&) = delete;
  TierInForce& operator=(const TierInForce&) = delete;

 private:
  layer::SimdTier before_;
};
