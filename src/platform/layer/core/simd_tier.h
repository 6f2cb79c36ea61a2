// Which form of the vectorised pixel loops runs: the best this CPU has,
// unless the player's environment or a test asks for a lower one.
#pragma once

#include <cstdint>

namespace layer {

// The forms of the vectorised pixel loops (the row fill, the flood fill's
// searches, the row hash, the inked glyph rows): plain C++, 8 pixels a step
// (SSE2) or 16 (AVX2). Each loop takes the best form up to the tier in
// force: the best this CPU runs, unless VARDHOLM_SIMD=scalar|sse2|avx2
// (read once, at start-up) or a test asks for a lower one.
enum class SimdTier : uint8_t { Scalar, Sse2, Avx2 };
SimdTier MachineSimdTier();
// The tier is asked for at every span and search, thousands of times a
// frame, so it is a plain variable read inline rather than a call. Until
// start-up has set it, it reads Scalar, which every machine runs.
extern SimdTier simdTierInForce;
inline SimdTier CurrentSimdTier() { return simdTierInForce; }
// Whether a loop takes its SSE2 or its AVX2 form: the tier in force is at
// least that one.
inline bool UseSse2() { return CurrentSimdTier() >= SimdTier::Sse2; }
inline bool UseAvx2() { return CurrentSimdTier() >= SimdTier::Avx2; }
// For tests: every vectorised loop in the given form from now on (a tier
// above the machine's is taken as the machine's own).
void ForceSimdTier(SimdTier tier);
// The tier a name asks for ("scalar", "sse2", "avx2": VARDHOLM_SIMD's
// values), no higher than the machine's; the machine's own for any other
// name or none. The browser's page takes its ?simd= the same way.
SimdTier AskedSimdTier(const char* name);
inline const char* SimdTierName(SimdTier tier) {
  return tier == SimdTier::Avx2 ? "avx2" : tier == SimdTier::Sse2 ? "sse2" : "scalar";
}

}  // namespace layer
