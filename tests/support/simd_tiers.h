// The forms of the vectorised pixel loops this machine can run, for tests
// that check each form: every tier up to the machine's, a name for each,
// and a guard that puts the tier in force for one test and back after it.
#pragma once

#include <gtest/gtest.h>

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

// Puts a tier the machine has in force, and checks that the loops now take
// that form: a run meant for one tier that ran another would check that
// other tier twice and this one never.
class TierInForce {
 public:
  explicit TierInForce(layer::SimdTier tier) : before_(layer::CurrentSimdTier()) {
    layer::ForceSimdTier(tier);
    EXPECT_EQ(TierName(layer::CurrentSimdTier()), TierName(tier)) << "the tier in force";
    EXPECT_EQ(layer::UseSse2(), tier >= layer::SimdTier::Sse2) << "the SSE2 loops under " << TierName(tier);
    EXPECT_EQ(layer::UseAvx2(), tier >= layer::SimdTier::Avx2) << "the AVX2 loops under " << TierName(tier);
  }
  ~TierInForce() { layer::ForceSimdTier(before_); }
  TierInForce(const TierInForce&) = delete;
  TierInForce& operator=(const TierInForce&) = delete;

 private:
  layer::SimdTier before_;
};
