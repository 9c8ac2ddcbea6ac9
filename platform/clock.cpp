#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace q2 {
namespace {

const std::chrono::steady_clock::time_point g_origin = std::chrono::steady_clock::now();
SteadyClock g_steady_clock;
std::atomic<Clock*> g_clock{&g_steady_clock};

}  // namespace

uint32_t SteadyClock::NowMs() const {
  auto elapsed = std::chrono::steady_clock::now() - g_origin;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SetClock(Clock* clock) {
  g_clock.store(clock ? clock : &g_steady_clock, std::memory_order_release);
}

Clock& ProcessClock() { return *g_clock.load(std::memory_order_acquire); }

uint32_t TimeGetTime() { return ProcessClock().NowMs(); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace q2
