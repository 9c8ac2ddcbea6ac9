// The time at which a play reaches each position of a loaded chart, when the
// play position follows the clock exactly (no 16 ms steps).
//
// Time 0 is the start of measure 0 (position 0); the lead-in before it has
// negative times. The position moves at the tempo in force; tempo changes
// and stops take effect when the position reaches them, in position order,
// every tempo change at a position before the stops there:
// - a tempo change to a BPM of 0 or less is skipped;
// - a stop of value v (1/192 measure) at tempo B holds the position for
//   240000 / B * v / 192 ms from the moment the position reaches it, the
//   exact length, not rounded to whole milliseconds (rounding would add up
//   to half a millisecond per stop against a background track); several
//   stops at one position hold one after the other;
// - an object at a stop's position is reached when the stop begins.
//
// Built on the main thread from a loaded chart; immutable afterwards, so any
// thread may read it.
#pragma once

#include <vector>

namespace q2 {

class BMSPlayData;

class ChartTimeMap {
 public:
  ChartTimeMap() = default;
  explicit ChartTimeMap(const BMSPlayData& chart) { Build(chart); }

  void Build(const BMSPlayData& chart);

  // Milliseconds from the start of measure 0 at which the position first
  // reaches `position` (ticks).
  double TimeMsAt(double position) const;

  // How long the stop at index `stop_index` of the chart's c09_stop holds
  // the position (ms, at the tempo in force there); 0 for an index outside.
  double StopDurationMs(int stop_index) const;

  // 240000 / bpm * value / 192: how long a stop of `value` (1/192 of a
  // 4/4 measure) lasts at tempo `bpm`, in fractional milliseconds.
  static double StopLengthMs(double bpm, double value);

 private:
  // From `position` on, after waiting there until `leave_ms`, the position
  // moves at `bpm`. `arrive_ms` is when the position got there.
  struct Anchor {
    double position = 0;
    double arrive_ms = 0;
    double leave_ms = 0;
    double bpm = 0;
  };
  std::vector<Anchor> anchors_;
  std::vector<double> stop_durations_;
};

}  // namespace q2
