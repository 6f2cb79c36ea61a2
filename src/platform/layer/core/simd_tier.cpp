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

SimdTier AskedSimdTier(const char* name) {
  const SimdTier best = MachineSimdTier();
  if (name == nullptr) return best;
  SimdTier tier = best;
  if (std::strcmp(name, "scalar") == 0) tier = SimdTier::Scalar;
  else if (std::strcmp(name, "sse2") == 0) tier = SimdTier::Sse2;
  return std::min(tier, best);
}

// The machine's tier, lowered by VARDHOLM_SIMD where it names a lower one.
SimdTier simdTierInForce = AskedSimdTier(std::getenv("VARDHOLM_SIMD"));

void ForceSimdTier(SimdTier tier) { simdTierInForce = std::min(tier, MachineSimdTier()); }

}  // namespace layer
