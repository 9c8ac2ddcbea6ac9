// The process's pseudo-random generator (the standard generator seeded at
// start-up). Branch resolution (`#RANDOM`) and the lane shuffle draw from it
// unless they are handed a generator of their own, so seeding it, or handing
// them a SeededRandom, makes both reproducible in tests and tools.
#pragma once

#include <cstdint>

namespace q2 {

// A source of pseudo-random values 0..32767, one per Next().
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual int Next() = 0;
};

// The classic linear congruential generator of ProcessRandom with its own
// state: the same seed gives the same values as the process generator
// seeded with it. One thread at a time.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(uint32_t seed) : state_(seed) {}
  int Next() override;

 private:
  uint32_t state_;
};

// The process generator as a RandomSource (each Next() is a ProcessRandom()).
// Thread-safe; lives for the whole process.
RandomSource& ProcessRandomSource();

// Re-seeds the process generator. Thread-safe.
void SeedProcessRandom(uint32_t seed);

// Next value in 0..32767 (the classic linear congruential generator:
// state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF).
// Thread-safe.
int ProcessRandom();

}  // namespace q2
