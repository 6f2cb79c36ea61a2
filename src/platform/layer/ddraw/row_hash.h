// A hash of a row of 16-bit pixels, for finding the rows that changed.
#pragma once

#include <cstdint>

namespace layer {

// A fast hash of n pixels, not a strong one: every pixel and its place in
// the row weigh in, but changes of several pixels that cancel out in its
// sums leave it alike, so rows that hash alike are only probably alike
// (ddraw.cpp says how the present still puts such rows right).
uint64_t RowHash(const uint16_t* pixels, int n);

}  // namespace layer
