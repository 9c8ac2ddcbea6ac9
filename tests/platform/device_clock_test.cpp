// The device clock line: frames against the steady clock, following the
// device's own rate through late and bursty callbacks.
#include "platform/device_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace q2 {
namespace {

// A device that plays `rate` frames per ms from clock time 1000 and asks for
// buffers of 256 frames; each callback comes up to `jitter_ms` late, and
// with `bursts` every other buffer is asked for together with the one after
// it.
struct SimulatedDevice {
  double rate;
  double jitter_ms;
  bool bursts;
};

TEST(DeviceClockTest, FollowsTheDeviceRateWithoutDrift) {
  struct Case {
    const char* name;
    SimulatedDevice device;
  } cases[] = {
      {"nominal", {44.1, 0.0, false}},
      {"0.1 % fast, late callbacks", {44.1 * 1.001, 2.0, false}},
      {"0.1 % slow, late callbacks", {44.1 * 0.999, 2.0, false}},
      {"12 % fast (the dummy driver)", {44.1 * 1.12, 1.0, false}},
      {"buffers asked for in pairs", {44.1 * 1.001, 1.5, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0, c.device.jitter_ms);
    DeviceClock clock;
    double frame = 0;
    EXPECT_FALSE(clock.FrameAt(1000, &frame));
    // 20 minutes of callbacks. From one second on, the frame for a time 30
    // ms ahead of each callback (a sound handed over before it is due) must
    // be the frame the device plays then; a line at the nominal rate would
    // be 3.6 ms off at 12 % and drift without bound when not re-anchored.
    double largest_ms = 0;
    const int64_t buffers = static_cast<int64_t>(20 * 60 * 1000 * c.device.rate / 256);
    for (int64_t k = 0; k < buffers; ++k) {
      const int64_t first = k * 256;
      const int64_t asked = c.device.bursts ? (k & ~int64_t{1}) * 256 : first;
      const double ms = 1000 + static_cast<double>(asked) / c.device.rate + late(random);
      clock.Observe(ms, first);
      ASSERT_TRUE(clock.FrameAt(ms + 30, &frame));
      if (ms > 2000) {
        const double truth = (ms + 30 - 1000) * c.device.rate;
        largest_ms = std::max(largest_ms, std::fabs(frame - truth) / c.device.rate);
      }
    }
    // The line sits on the least delayed callback: within the jitter (and,
    // for pairs, one buffer early: a constant part of the output delay).
    const double allowed = c.device.bursts ? 256 / c.device.rate + 0.5 : 0.5;
    EXPECT_LT(largest_ms, allowed);
    EXPECT_NEAR(clock.frames_per_ms(), c.device.rate, c.device.rate * 1e-4);
  }
}

TEST(DeviceClockTest, AStallStartsTheLineAfreshAndKeepsTheRate) {
  DeviceClock clock;
  const double rate = 44.1 * 1.12;
  for (int64_t k = 0; k < 1000; ++k) clock.Observe(static_cast<double>(k * 256) / rate, k * 256);
  // The device stops for half a second and goes on from where it was.
  double frame = 0;
  for (int64_t k = 1000; k < 1100; ++k) {
    const double ms = 500 + static_cast<double>(k * 256) / rate;
    clock.Observe(ms, k * 256);
    ASSERT_TRUE(clock.FrameAt(ms, &frame));
    EXPECT_NEAR(frame, static_cast<double>(k * 256), 1.0) << k;
  }
  EXPECT_NEAR(clock.frames_per_ms(), rate, rate * 1e-4);
}

TEST(DeviceClockTest, FixedLineAndReset) {
  DeviceClock clock;
  clock.SetFixed(250, 44.1);
  clock.Observe(0, 123456);  // reports do not move a fixed line
  double frame = 0;
  ASSERT_TRUE(clock.FrameAt(1250, &frame));
  EXPECT_DOUBLE_EQ(frame, 44100);
  clock.Reset();
  EXPECT_FALSE(clock.FrameAt(1250, &frame));
  EXPECT_EQ(clock.frames_per_ms(), 0);
}

}  // namespace
}  // namespace q2
