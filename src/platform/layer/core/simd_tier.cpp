// The tier of the vectorised pixel loops in force: found once from the CPU
// and VARDHOLM_SIMD, and lowered by a test that checks each form.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "layer/core/simd_tier.h"

namespace layer {

SimdTier MachineSimdTier() {
#if defined(__GNUC__) && defined(__x86_64__)
  // Asked during static initialisation too, before libgcc's own start-up
  // code may have read the CPU's features.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SimdTier::Avx2 : SimdTier::Sse2;
#elif defined(__SSE2__)
  return SimdTier::Sse2;
#else
  return SimdTier::Scalar;
#endif
}

namespace {

// The machine's tier, lowered by VARDHOLM_SIMD where it names a lower one.
SimdTier StartingTier() {
  const SimdTier best = MachineSimdTier();
  const char* asked = std::getenv("VARDHOLM_SIMD");
  if (asked == nullptr) return best;
  SimdTier tier = best;
  if (std::strcmp(asked, "scalar") == 0) tier = SimdTier::Scalar;
  else if (std::strcmp(asked, "sse2") == 0) tier = SimdTier::Sse2;
  return std::min(tier, best);
}

}  // namespace

SimdTier simdTierInForce = StartingTier();

void ForceSimdTier(SimdTier tier) { simdTierInForce = std::min(tier, MachineSimdTier()); }

}  // namespace layer
