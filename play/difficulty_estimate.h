// The chart difficulty estimate: one number, score_base_rate, from the lanes,
// notes, long notes, mines, #TOTAL, judge rank, tempo range and changes,
// stops and note densities of a chart reset for play. Every term but the base
// is capped so that no single property dominates.
#pragma once

#include "chart/bms_play_data.h"

namespace q2 {

// The counts the estimate and the scoring set-up share.
struct ChartNoteCounts {
  int notes = 0;           // N: play objects whose kind is not -1
  int long_notes = 0;      // L: those that are long notes
  int lines = 0;           // lane lists (per side and lane) holding such an object
  int mines = 0;           // M: mines whose reserved field is 0
  double mine_damage = 0;  // D: capped damage sum of those mines
};
ChartNoteCounts CountChartNotes(const BMSPlayData& chart);

// Each term as added to the sum, in this order.
struct DifficultyEstimate {
  ChartNoteCounts counts;
  double playtime_sec = 0;
  double lowest_bpm = 0, highest_bpm = 0;
  int tempo_changes = 0;  // K
  double base = 1;
  double lines = 0;
  double notes = 0;
  double long_notes = 0;
  double mines = 0;
  double mine_damage = 0;
  double notes_per_total = 0;
  double judge = 0;
  double bpm_range = 0;
  double bpm_changes = 0;
  double stops = 0;
  double note_density = 0;
  double long_note_density = 0;
  double score_base_rate = 0;  // the sum
};

// Tempo entries whose BPM is not positive are left out of the tempo figures
// (the timeline skips them too, so they never play).
DifficultyEstimate EstimateDifficulty(const BMSPlayData& chart);

}  // namespace q2
