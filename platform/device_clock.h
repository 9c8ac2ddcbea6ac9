// Where the output stands against the steady clock: which mixer frame the
// device plays at a given clock time (ms, SteadyClockMs), so that a sound
// due at a clock time can be given to the mixer as a start frame.
//
// The line follows the device's own rate rather than the nominal 44,100
// frames a second: a sound card's crystal may run a fraction of a percent
// off and SDL's dummy driver runs about 12 % fast, and over a long chart
// either would make sounds drift against the play clock. Every callback
// reports its clock time and the frame it is about to mix. The rate is the
// least-squares slope through one such report every 50 ms over the last
// few seconds (the nominal rate until a quarter second is known); the line
// goes through the earliest of the last 64 reports at that rate (callbacks
// can only come late, never early, so the earliest one is the least
// delayed). A report more than 100 ms off the line (the device stalled, or
// restarted) starts the reports afresh from there, keeping the rate.
//
// Threads: Observe and SetFixed are for the mixer thread (or any one thread
// while no Mix runs); FrameAt for any thread, lock-free and without waiting
// except for a short retry while a new line is being published.
#pragma once

#include <atomic>
#include <cstdint>

namespace q2 {

class DeviceClock {
 public:
  static constexpr double kNominalFramesPerMs = 44.1;

  // A callback at clock time `ms` is about to mix `frame`.
  void Observe(double ms, int64_t frame);
  // A fixed line instead of measured reports: frame 0 at clock time
  // `ms_at_frame0`, `frames_per_ms` frames every ms (offline rendering).
  void SetFixed(double ms_at_frame0, double frames_per_ms);
  // Forgets the line and every report.
  void Reset();

  // The frame (with its fraction) played at clock time `ms`; false while
  // there is no line yet.
  bool FrameAt(double ms, double* frame) const;
  // The current estimate of the device rate; 0 while there is no line.
  double frames_per_ms() const;

 private:
  struct Report {
    double ms;
    int64_t frame;
  };
  static constexpr int kRecent = 64;
  static constexpr int kRateReports = 128;
  static constexpr double kRateSpacingMs = 50;
  static constexpr double kMinRateSpanMs = 250;
  static constexpr double kStallMs = 100;

  void Publish(double origin_ms, double frames_per_ms);
  double FitRate() const;

  // The published line: frame = (ms - origin_ms) * rate. `version_` is odd
  // while a new line is being written.
  std::atomic<uint32_t> version_{0};
  std::atomic<double> origin_ms_{0};
  std::atomic<double> rate_{0};

  // Reporting thread only.
  bool fixed_ = false;
  Report recent_[kRecent];
  int recent_count_ = 0;
  int recent_next_ = 0;
  Report rate_reports_[kRateReports];
  int rate_count_ = 0;
  int rate_next_ = 0;
  double rate_estimate_ = kNominalFramesPerMs;
  double origin_estimate_ = 0;
};

}  // namespace q2
