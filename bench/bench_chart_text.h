// Helpers the benchmarks write their charts with: a fixed pseudo-random
// sequence, so every run builds the same chart, and two-digit base-36
// object ids.
#pragma once

#include <cstdint>
#include <string>

namespace q2bench {

// The next value in 0..n-1 of the linear congruential sequence `state`.
inline int RandomBelow(uint32_t* state, int n) {
  *state = *state * 1103515245u + 12345u;
  return static_cast<int>((*state >> 16) % static_cast<uint32_t>(n));
}

// "00".."ZZ" for 0..1295.
inline std::string Base36(int v) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return std::string{digits[v / 36], digits[v % 36]};
}

}  // namespace q2bench
