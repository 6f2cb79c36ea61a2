// A hash of a row of 16-bit pixels, for finding the rows that changed.
#pragma once

#include <cstdint>

namespace layer {

// A hash of n pixels, which every pixel and its place in the row change.
uint64_t RowHash(const uint16_t* pixels, int n);

}  // namespace layer
