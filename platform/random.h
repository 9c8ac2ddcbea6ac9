// The process's pseudo-random generator (the standard generator seeded at
// start-up). Branch resolution (`#RANDOM`) and the lane shuffle draw from it,
// so seeding it makes both reproducible in tests and tools.
#pragma once

#include <cstdint>

namespace q2 {

// Re-seeds the process generator. Thread-safe.
void SeedProcessRandom(uint32_t seed);

// Next value in 0..32767 (the classic linear congruential generator:
// state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF).
// Thread-safe.
int ProcessRandom();

}  // namespace q2
