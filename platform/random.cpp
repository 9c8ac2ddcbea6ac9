/*
 * Steps a linear congruential generator, either on a SeededRandom's own state or on one
 * process-wide state guarded by a mutex.
 */
#include "platform/random.h"

#include <mutex>

namespace q2 {
namespace {
std::mutex g_random_mutex;
uint32_t g_random_state = 1;

// Unsigned arithmetic wraps modulo 2^32. From state 1 the new state is 2745024, which returns 41.
int Step(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return static_cast<int>((*state >> 16) & 0x7FFF);
}

class ProcessSource final : public RandomSource {
 public:
  int Next() override { return ProcessRandom(); }
};
}  // namespace

int SeededRandom::Next() {
  return Step(&state_);
}

RandomSource& ProcessRandomSource() {
  // Never destroyed: destructors of other statics may still draw.
  static RandomSource& source = *new ProcessSource();
  return source;
}

void SeedProcessRandom(uint32_t seed) {
  std::lock_guard<std::mutex> lock(g_random_mutex);
  g_random_state = seed;
}

int ProcessRandom() {
  std::lock_guard<std::mutex> lock(g_random_mutex);
  return Step(&g_random_state);
}

}  // namespace q2
