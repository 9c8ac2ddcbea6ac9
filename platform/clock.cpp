#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace q2 {
namespace {

// Function-local statics, so that the clock works during static
// initialisation and destruction of other files too.
std::chrono::steady_clock::time_point Origin() {
  static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
  return origin;
}
Clock& Steady() {
  // Never destroyed: destructors of other statics may still read the time.
  static Clock& clock = *new SteadyClock();
  return clock;
}
// Null: the steady clock.
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

uint32_t SteadyClock::NowMs() const {
  auto elapsed = std::chrono::steady_clock::now() - Origin();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

double SteadyClockMs() {
  const auto elapsed = std::chrono::steady_clock::now() - Origin();
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

void SetClock(Clock* clock) {
  g_clock.store(clock, std::memory_order_release);
}

Clock& ProcessClock() {
  Clock* clock = g_clock.load(std::memory_order_acquire);
  return clock ? *clock : Steady();
}

uint32_t TimeGetTime() {
  return ProcessClock().NowMs();
}

int64_t WallClockSeconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

void SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace q2
