/*
 * Turns a chart's tempo, rank and stop lists into one list of play segments, then answers time and
 * position queries by binary search. Build merges the three lists in position order, carrying a
 * running state that is copied out after each event. Start times and start positions never
 * decrease along the list, which both searches rely on. Several segments may share a start, and
 * each query picks the first or the last of them on purpose.
 */
#include "play/play_time_map.h"

#include <algorithm>
#include <limits>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"

namespace q2 {

void PlayTimeMap::Build(const BMSPlayData& chart) {
  segments_.clear();
  PlaySegment state;
  state.start_ms = 0;
  state.start_position = chart.chart_start;
  state.bpm = chart.initial_bpm;
  state.rank = chart.initial_rank;
  segments_.push_back(state);

  const auto& tempos = chart.bpm_data.items;
  const auto& ranks = chart.cA0_exrank.items;
  const auto& stops = chart.c09_stop.items;
  // A used-up list reports infinity, so it loses every comparison, and the loop ends when all
  // three do.
  constexpr double kNone = std::numeric_limits<double>::infinity();

  for (;;) {
    const double tempo_at =
        state.bpm_cursor < chart.bpm_data.count() ? tempos[state.bpm_cursor].position : kNone;
    const double rank_at =
        state.rank_cursor < chart.cA0_exrank.count() ? ranks[state.rank_cursor].position : kNone;
    const double stop_at =
        state.stop_cursor < chart.c09_stop.count() ? stops[state.stop_cursor].position : kNone;
    // On equal positions: tempo, then rank, then stop (a stop lasts at the
    // tempo in force at its position, and a rank change there applies when
    // the stop begins).
    int which;
    double at;
    if (tempo_at <= rank_at && tempo_at <= stop_at) {
      which = 0;
      at = tempo_at;
    } else if (rank_at <= stop_at) {
      which = 1;
      at = rank_at;
    } else {
      which = 2;
      at = stop_at;
    }
    if (at == kNone) break;

    // An event at or before the current position takes effect at the current time without moving
    // the state back.
    if (at > state.start_position) {
      const double rate = TicksPerSecond(state.bpm);
      if (!(rate > 0)) break;  // the position never moves: nothing later is reached
      state.start_ms += (at - state.start_position) / rate * 1000.0;
      state.start_position = at;
    }
    state.stopped = false;
    state.stop_end_ms = 0;
    if (which == 0) {
      const double bpm = tempos[state.bpm_cursor].bpm;
      ++state.bpm_cursor;
      if (bpm > 0) state.bpm = bpm;
      // Pushed even when the tempo was skipped, so that the segment carries the advanced cursor.
      segments_.push_back(state);
    } else if (which == 1) {
      const double rank = ranks[state.rank_cursor].rank;
      ++state.rank_cursor;
      if (rank >= 0.01 && rank <= 2) state.rank = rank;
      segments_.push_back(state);
    } else {
      const double value = stops[state.stop_cursor].value;
      ++state.stop_cursor;
      if (value > 0) {
        const double length_ms = ChartTimeMap::StopLengthMs(state.bpm, value);
        state.stopped = true;
        state.stop_end_ms = state.start_ms + length_ms;
        // A stop makes two segments at the same position: one held, one moving on from its end. At
        // 120 BPM a value of 96 lasts 2000 x 96 / 192 = 1000 ms, so a stop reached at 5000 is held
        // from 5000 to 6000 and the next segment starts at 6000.
        segments_.push_back(state);
        state.stopped = false;
        state.start_ms += length_ms;
        state.stop_end_ms = 0;
      }
      segments_.push_back(state);
    }
  }
}

const PlaySegment& PlayTimeMap::SegmentAt(double ms) const {
  static const PlaySegment kEmpty;
  if (segments_.empty()) return kEmpty;
  // upper_bound finds the first segment starting after the time; the one before it is the last
  // that has started, which gives the state after all events of that moment.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), std::max(ms, 0.0),
                             [](double t, const PlaySegment& s) { return t < s.start_ms; });
  return it == segments_.begin() ? segments_.front() : *(it - 1);
}

// The segment must be the one in force at the time: a time before its start counts as its start,
// but a time past its end simply runs on at its tempo.
double PlayTimeMap::PositionIn(const PlaySegment& segment, double ms) {
  if (segment.stopped) return segment.start_position;
  const double elapsed = std::max(ms - segment.start_ms, 0.0);
  return segment.start_position + TicksPerSecond(segment.bpm) * elapsed / 1000.0;
}

double PlayTimeMap::PositionAt(double ms) const {
  return PositionIn(SegmentAt(ms), ms);
}

double PlayTimeMap::TimeAtPosition(double position) const {
  if (segments_.empty() || position <= segments_.front().start_position) return 0;
  // lower_bound gives the first segment at or past the position. On an exact match its start is
  // the earliest arrival, before any stop held there.
  auto it = std::lower_bound(segments_.begin(), segments_.end(), position,
                             [](const PlaySegment& s, double p) { return s.start_position < p; });
  if (it != segments_.end() && it->start_position == position) return it->start_ms;
  // A predecessor exists, as the position lies beyond the first segment's start. It is the last
  // segment at its own position, so stops held there are already counted in its start time.
  const PlaySegment& segment = *(it - 1);
  const double rate = TicksPerSecond(segment.bpm);
  // Infinity means the position is never reached.
  if (segment.stopped || !(rate > 0)) return std::numeric_limits<double>::infinity();
  return segment.start_ms + (position - segment.start_position) / rate * 1000.0;
}

double PlayTimeMap::LastTimeAtPosition(double position) const {
  double last = TimeAtPosition(position);
  auto it = std::lower_bound(segments_.begin(), segments_.end(), position,
                             [](const PlaySegment& s, double p) { return s.start_position < p; });
  // Walks all segments that start at this position, because stops there follow one another: 1000
  // ms and 500 ms reached at 5000 end at 6000 and 6500, and the result is 6500.
  for (; it != segments_.end() && it->start_position == position; ++it) {
    if (it->stopped) last = std::max(last, it->stop_end_ms);
  }
  return last;
}

}  // namespace q2
