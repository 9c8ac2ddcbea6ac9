/*
 * Converts chart positions to milliseconds. Build walks the tempo changes and stops once, merged
 * by position, and leaves one anchor per event after a starting one. TimeMsAt then finds the
 * anchor that applies by binary search and runs on from it at its tempo. Both event lists must
 * already be in position order; the anchors stay sorted because the walk never moves back.
 */
#include "chart/chart_timing.h"

#include <algorithm>

#include "chart/bms_play_data.h"

namespace q2 {
namespace {

double MsForTicks(double ticks, double bpm) {
  return ticks / TicksPerSecond(bpm) * 1000.0;
}

}  // namespace

double ChartTimeMap::StopLengthMs(double bpm, double value) {
  return 240000.0 / bpm * (value / 192.0);
}

void ChartTimeMap::Build(const BMSPlayData& chart) {
  anchors_.clear();
  // One entry per stop of the chart, so indices match c09_stop; a stop that is skipped keeps 0.
  stop_durations_.assign(static_cast<size_t>(chart.c09_stop.count()), 0.0);
  double bpm = chart.initial_bpm > 0 ? chart.initial_bpm : 130.0;
  Anchor here{chart.chart_start, 0, 0, bpm};
  anchors_.push_back(here);

  const std::vector<BpmEvent>& tempos = chart.bpm_data.items;
  const std::vector<StopEvent>& stops = chart.c09_stop.items;
  size_t t = 0, s = 0;
  while (t < tempos.size() || s < stops.size()) {
    const bool tempo_next =
        t < tempos.size() && (s >= stops.size() || tempos[t].position <= stops[s].position);
    const double at = tempo_next ? tempos[t].position : stops[s].position;
    // Events behind the position (only possible with negative measure
    // lengths) apply where the position is.
    if (at > here.position) {
      here.arrive_ms = here.leave_ms + MsForTicks(at - here.position, bpm);
      here.leave_ms = here.arrive_ms;
      here.position = at;
    } else {
      here.arrive_ms = here.leave_ms;
    }
    if (tempo_next) {
      if (tempos[t].bpm > 0) bpm = tempos[t].bpm;
      ++t;
    } else {
      const double value = stops[s].value;
      if (value > 0) {
        const double length = StopLengthMs(bpm, value);
        stop_durations_[s] = length;
        here.leave_ms += length;
      }
      ++s;
    }
    here.bpm = bpm;
    anchors_.push_back(here);
  }

  // Time 0 at position 0.
  const double origin = TimeMsAt(0.0);
  for (Anchor& a : anchors_) {
    a.arrive_ms -= origin;
    a.leave_ms -= origin;
  }
}

double ChartTimeMap::TimeMsAt(double position) const {
  if (anchors_.empty()) return MsForTicks(position, 130.0);
  // Several anchors can share a position. This search ends after the last of them, whose leave_ms
  // lies behind all the stops held there.
  auto after = std::upper_bound(anchors_.begin(), anchors_.end(), position,
                                [](double p, const Anchor& a) { return p < a.position; });
  if (after == anchors_.begin()) {
    const Anchor& first = anchors_.front();
    return first.arrive_ms - MsForTicks(first.position - position, first.bpm);
  }
  const Anchor& last = *(after - 1);
  if (last.position == position) {
    // Reached when the first event there is reached (before its stops).
    auto first_here = std::lower_bound(anchors_.begin(), after, position,
                                       [](const Anchor& a, double p) { return a.position < p; });
    return first_here->arrive_ms;
  }
  return last.leave_ms + MsForTicks(position - last.position, last.bpm);
}

double ChartTimeMap::StopDurationMs(int stop_index) const {
  if (stop_index < 0 || stop_index >= static_cast<int>(stop_durations_.size())) return 0;
  return stop_durations_[static_cast<size_t>(stop_index)];
}

}  // namespace q2
