// The millisecond clock of the whole system: the 32-bit time that every part
// of the engine calls `timeGetTime`. Only the platform layer reads a real
// clock; engine code takes the time as a parameter. Tests and tools replace
// the process clock with a ManualClock to drive play deterministically.
#pragma once

#include <atomic>
#include <cstdint>

namespace q2 {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary origin; wraps at 2^32. Thread-safe.
  virtual uint32_t NowMs() const = 0;
};

// std::chrono::steady_clock, origin at process start.
class SteadyClock final : public Clock {
 public:
  uint32_t NowMs() const override;
};

// A clock that moves only when told to. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(uint32_t start_ms = 0) : now_ms_(start_ms) {}
  uint32_t NowMs() const override { return now_ms_.load(std::memory_order_acquire); }
  void Set(uint32_t ms) { now_ms_.store(ms, std::memory_order_release); }
  void Advance(uint32_t ms) { now_ms_.fetch_add(ms, std::memory_order_acq_rel); }

 private:
  std::atomic<uint32_t> now_ms_;
};

// The process clock; a SteadyClock unless replaced. `SetClock(nullptr)`
// restores the steady clock. The caller keeps ownership of a clock it sets
// and must keep it alive while it is installed.
void SetClock(Clock* clock);
Clock& ProcessClock();

// The steady clock's time with its fraction: the same origin as
// SteadyClock::NowMs (which is this value cut to a whole ms), so clock stamps
// of the steady process clock and these times can be compared. Any thread;
// takes no lock (safe on the audio thread).
double SteadyClockMs();

// Shorthand for ProcessClock().NowMs().
uint32_t TimeGetTime();

// The calendar clock: seconds since 1970-01-01 00:00 UTC, as the databases
// store their update times. Engine code above the platform layer takes this
// time from its caller; this is where the callers read it. Thread-safe.
int64_t WallClockSeconds();

// Sleeps the calling thread for about `ms` real milliseconds (never derive
// time from when a sleep ends: it may wake several ms late).
void SleepMs(uint32_t ms);

}  // namespace q2
