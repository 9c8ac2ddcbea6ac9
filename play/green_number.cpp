/*
 * Converts between a scroll multiplier and the time a note stays visible, and finds the tempo that
 * conversion should be based on. GreenNumberMs and MultiplierForGreenNumber both rest on
 * PixelsPerMs and undo each other as long as the clamp does not act.
 */
#include "play/green_number.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "chart/bms_play_data.h"
#include "play/play_time_map.h"

namespace q2 {
namespace {

// Pixels a millisecond at multiplier 1 and `bpm`.
double PixelsPerMs(double bpm) {
  return TicksPerSecond(bpm) / 1000.0 * kPlayPixelsPerTick;
}

}  // namespace

double VisibleLanePixels(double lane_px, int cover, int lift) {
  cover = std::clamp(cover, 0, kLaneCoverScale);
  // The cover takes precedence: with a cover of 700, a lift of 500 is cut to 300 and nothing stays
  // visible.
  lift = std::clamp(lift, 0, kLaneCoverScale - cover);
  return std::max(lane_px, 0.0) * (kLaneCoverScale - cover - lift) / kLaneCoverScale;
}

double GreenNumberMs(double visible_px, double multiplier, double bpm) {
  // At 120 BPM a note moves 0.126 pixels per millisecond, so 630 pixels at multiplier 2 take 2500
  // ms.
  const double speed = multiplier * PixelsPerMs(bpm);
  if (!(speed > 0) || !std::isfinite(speed)) return 0;
  const double ms = visible_px / speed;
  return std::isfinite(ms) ? ms : 0;
}

double MultiplierForGreenNumber(double visible_px, double green_ms, double bpm,
                                double min_multiplier, double max_multiplier, double fallback) {
  const double speed = green_ms * PixelsPerMs(bpm);
  if (!(speed > 0) || !(visible_px > 0) || !std::isfinite(speed)) return fallback;
  const double m = visible_px / speed;
  if (!std::isfinite(m)) return fallback;
  return std::clamp(m, min_multiplier, max_multiplier);
}

double MainBpm(const PlayTimeMap& map, double until) {
  const auto& segments = map.segments();
  if (segments.empty()) return 0;
  std::map<double, double> time_at;  // bpm -> ms
  std::map<double, size_t> first_seen;
  for (size_t i = 0; i < segments.size(); ++i) {
    const PlaySegment& s = segments[i];
    // Segment 0 is looked at even when it starts after `until`, so there is a tempo to report.
    if (s.start_position > until && i > 0) break;
    if (s.stopped || !(s.bpm > 0)) continue;
    double end_ms;
    if (i + 1 < segments.size() && segments[i + 1].start_position <= until) {
      end_ms = segments[i + 1].start_ms;
    } else {
      // The stretch up to `until` at this tempo.
      end_ms = s.start_ms + std::max(until - s.start_position, 0.0) / TicksPerSecond(s.bpm) * 1000;
    }
    time_at[s.bpm] += std::max(end_ms - s.start_ms, 0.0);
    // emplace keeps the first index for a tempo that returns later, while its time above keeps
    // adding up. The map is ordered by BPM, so the tie-break needs this index to tell which tempo
    // came first.
    first_seen.emplace(s.bpm, i);
  }
  double best = 0, best_ms = -1;
  size_t best_first = 0;
  for (const auto& [bpm, ms] : time_at) {
    const size_t first = first_seen[bpm];
    if (ms > best_ms || (ms == best_ms && first < best_first)) {
      best = bpm;
      best_ms = ms;
      best_first = first;
    }
  }
  // Reached when every segment looked at was a stop or had no positive tempo.
  if (best_ms < 0) return segments.front().bpm;
  return best;
}

}  // namespace q2
