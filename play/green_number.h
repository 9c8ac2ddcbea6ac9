// The scroll speed as the time a note is on screen ("green number"): the ms
// a note takes from where it appears (the top of the lane, or the lower edge
// of the lane cover) to the judge line (raised by the lift) at a tempo and a
// scroll multiplier. The play screen places a note m x ticks x 0.1 pixels
// above the judge line at multiplier m, so at tempo B a note moves
// m x B / 240 x 2520 x 0.1 / 1000 pixels a millisecond.
//
// Pure functions; any thread.
#pragma once

namespace q2 {

class PlayTimeMap;

// Pixels a note of the play screen is drawn above the judge line per tick
// of distance at multiplier 1.
constexpr double kPlayPixelsPerTick = 0.1;
// Lane cover and lift are given in thousandths of the lane's height.
constexpr int kLaneCoverScale = 1000;

// The part of a lane of `lane_px` pixels left visible by a cover from the
// top and a lift from the bottom (thousandths, each clamped to 0..1000, the
// two together to at most 1000).
double VisibleLanePixels(double lane_px, int cover, int lift);

// The green number (ms) for `visible_px` pixels of lane at `multiplier` and
// `bpm`; 0 when the notes do not move (a tempo or multiplier <= 0).
double GreenNumberMs(double visible_px, double multiplier, double bpm);

// The multiplier that gives `green_ms` for `visible_px` at `bpm`, clamped to
// min_multiplier..max_multiplier; `fallback` when it cannot be computed.
double MultiplierForGreenNumber(double visible_px, double green_ms, double bpm,
                                double min_multiplier, double max_multiplier, double fallback);

// The tempo a play spends the most time at (stops excluded) up to the
// position `until` (the last note), as the time map of the play gives it;
// ties go to the earlier tempo. 0 for an empty map.
double MainBpm(const PlayTimeMap& map, double until);

}  // namespace q2
