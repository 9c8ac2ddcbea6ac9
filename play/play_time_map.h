// The play position as an exact function of the time a play has run.
//
// A play starts at the chart's start position and moves at the tempo in
// force; a tempo change, a stop or a judge-rank change takes effect at the
// moment the position reaches it, and the time past the event carries on:
// after a tempo change the position goes on from the event at the new tempo,
// a stop holds the position for its exact length from the moment it was
// reached (240000 / BPM x value / 192 ms, a fraction of a millisecond, as the
// chart time map of chart/chart_timing.h counts it), and a rank change changes the
// windows without moving the position. Events are applied in position order,
// a tempo change before a stop at the same position; a tempo change to a BPM
// that is not positive, a stop of length 0 or less and a rank factor outside
// 0.01..2 are skipped (their list cursor still advances).
//
// Built once per play from the chart on the main thread; immutable after, so
// both play threads read it without a lock.
#pragma once

#include <array>
#include <vector>

#include "chart/bms_judge_range.h"

namespace q2 {

class BMSPlayData;

// One stretch of play time over which the tempo, rank and stop state are
// constant.
struct PlaySegment {
  double start_ms = 0;        // play time (ms since the play started) of the start
  double start_position = 0;  // ticks
  double bpm = 0;
  double rank = 1;
  bool stopped = false;    // the position is held during the segment
  double stop_end_ms = 0;  // when stopped: the play time the stop ends
  // The chart's list cursors once the events of this segment's start are
  // applied.
  int bpm_cursor = 0;
  int stop_cursor = 0;
  int rank_cursor = 0;
};

class PlayTimeMap {
 public:
  PlayTimeMap() = default;
  explicit PlayTimeMap(const BMSPlayData& chart) { Build(chart); }

  void Build(const BMSPlayData& chart);

  // The segment in force at play time `ms` (ms < 0 counts as 0). At a time
  // where several events take effect, the state after all of them.
  const PlaySegment& SegmentAt(double ms) const;

  // Position in ticks at play time `ms`.
  double PositionAt(double ms) const;
  static double PositionIn(const PlaySegment& segment, double ms);

  // The earliest play time at which the position reaches `position` (0 for
  // positions at or before the start).
  double TimeAtPosition(double position) const;
  // The latest play time the position is still at `position`: the end of the
  // stops held there, or TimeAtPosition when none is.
  double LastTimeAtPosition(double position) const;

  const std::vector<PlaySegment>& segments() const { return segments_; }

 private:
  std::vector<PlaySegment> segments_;
};

}  // namespace q2
