#include "platform/random.h"

#include <mutex>

namespace q2 {
namespace {
std::mutex g_random_mutex;
uint32_t g_random_state = 1;
}  // namespace

void SeedProcessRandom(uint32_t seed) {
  std::lock_guard<std::mutex> lock(g_random_mutex);
  g_random_state = seed;
}

int ProcessRandom() {
  std::lock_guard<std::mutex> lock(g_random_mutex);
  g_random_state = g_random_state * 214013u + 2531011u;
  return static_cast<int>((g_random_state >> 16) & 0x7FFF);
}

}  // namespace q2
