#include "platform/device_clock.h"

#include <cmath>

namespace q2 {

void DeviceClock::Reset() {
  fixed_ = false;
  recent_count_ = recent_next_ = 0;
  rate_count_ = rate_next_ = 0;
  rate_estimate_ = kNominalFramesPerMs;
  origin_estimate_ = 0;
  Publish(0, 0);
}

void DeviceClock::SetFixed(double ms_at_frame0, double frames_per_ms) {
  Reset();
  fixed_ = true;
  Publish(ms_at_frame0, frames_per_ms);
}

void DeviceClock::Observe(double ms, int64_t frame) {
  if (fixed_ || !std::isfinite(ms)) return;
  if (recent_count_ > 0) {
    const double predicted = origin_estimate_ + static_cast<double>(frame) / rate_estimate_;
    if (std::fabs(ms - predicted) > kStallMs) {
      recent_count_ = recent_next_ = 0;
      rate_count_ = rate_next_ = 0;
    }
  }
  recent_[recent_next_] = Report{ms, frame};
  recent_next_ = (recent_next_ + 1) % kRecent;
  if (recent_count_ < kRecent) ++recent_count_;

  const int newest_rate = (rate_next_ + kRateReports - 1) % kRateReports;
  if (rate_count_ == 0 || ms - rate_reports_[newest_rate].ms >= kRateSpacingMs) {
    rate_reports_[rate_next_] = Report{ms, frame};
    rate_next_ = (rate_next_ + 1) % kRateReports;
    if (rate_count_ < kRateReports) ++rate_count_;
    const double fitted = FitRate();
    if (fitted > 0) rate_estimate_ = fitted;
  }

  double origin = INFINITY;
  for (int i = 0; i < recent_count_; ++i) {
    origin =
        std::fmin(origin, recent_[i].ms - static_cast<double>(recent_[i].frame) / rate_estimate_);
  }
  origin_estimate_ = origin;
  Publish(origin, rate_estimate_);
}

// Least-squares slope of frame over time through the rate reports; 0 while
// they span too short a time or when the slope is implausible.
double DeviceClock::FitRate() const {
  if (rate_count_ < 3) return 0;
  const int oldest = rate_count_ < kRateReports ? 0 : rate_next_;
  const Report& first = rate_reports_[oldest];
  const Report& last = rate_reports_[(rate_next_ + kRateReports - 1) % kRateReports];
  if (last.ms - first.ms < kMinRateSpanMs) return 0;
  double mean_t = 0, mean_f = 0;
  for (int i = 0; i < rate_count_; ++i) {
    const Report& r = rate_reports_[i];
    mean_t += r.ms - first.ms;
    mean_f += static_cast<double>(r.frame - first.frame);
  }
  mean_t /= rate_count_;
  mean_f /= rate_count_;
  double covariance = 0, variance = 0;
  for (int i = 0; i < rate_count_; ++i) {
    const Report& r = rate_reports_[i];
    const double t = r.ms - first.ms - mean_t;
    covariance += t * (static_cast<double>(r.frame - first.frame) - mean_f);
    variance += t * t;
  }
  if (!(variance > 0)) return 0;
  const double slope = covariance / variance;
  if (!(slope > kNominalFramesPerMs / 2 && slope < kNominalFramesPerMs * 2)) return 0;
  return slope;
}

// A sequence lock without fences: each field is stored with release, so a
// reader that sees a new field value (loaded with acquire) also sees the odd
// version stored before it and tries again.
void DeviceClock::Publish(double origin_ms, double frames_per_ms) {
  const uint32_t version = version_.load(std::memory_order_relaxed);
  version_.store(version + 1, std::memory_order_relaxed);
  origin_ms_.store(origin_ms, std::memory_order_release);
  rate_.store(frames_per_ms, std::memory_order_release);
  version_.store(version + 2, std::memory_order_release);
}

bool DeviceClock::FrameAt(double ms, double* frame) const {
  // The writer publishes in a few instructions; a reader that keeps finding
  // it in the middle (the audio thread was preempted there) gives up.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const uint32_t before = version_.load(std::memory_order_acquire);
    if (before & 1) continue;
    const double origin = origin_ms_.load(std::memory_order_acquire);
    const double rate = rate_.load(std::memory_order_acquire);
    if (version_.load(std::memory_order_relaxed) != before) continue;
    if (!(rate > 0)) return false;
    *frame = (ms - origin) * rate;
    return true;
  }
  return false;
}

double DeviceClock::frames_per_ms() const {
  return rate_.load(std::memory_order_acquire);
}

}  // namespace q2
