// The direct-play option screen (scene 4): before a chart named on the
// command line is played, its author sets by hand every play-history value
// that the chart's static branches test, so each branch can be tried. The
// values are the scene machine's BranchConditions, handed unchanged to the
// branch pre-processor in direct play; they last for the whole run.
//
// Sixteen rows, the cursor wrapping over them:
//   0 clear lamp        NO PLAY, PLAY, EASY CLEAR, CLEAR, HARD CLEAR (flags)
//   1 full combo        NOT FULL COMBO, FULL COMBO, ALL GREAT, ALL COOL (flags)
//   2 achievement rate  hit_rate 0..100 (%)        step 1
//   3 MAX COMBO         best_max_combo 0..10000    step 1, 100 with left Shift
//   4 PERFECT rate      perfect_rate 0..100 (%)    step 1
//   5 MISS count        miss_count 0..1000         step 1, 10
//   6 chart play count  play_count 0..1000         step 1, 10
//   7 total play count  total_play_count 0..10000  step 1, 100
//   8 running time (s)  running_time 0..36000      step 1, 100
//   9 total running (m) total_running_time 0..144000 step 1, 100
//  10 launch count      launch_count 0..10000      step 1, 100
//  11..15 date and time: year 1900..2100 (step 1, 10), month 1..12, day
//      1..31 (any month), hour 0..23, minute 0..59
//  16 settings          Enter opens the settings screen (the scene does it)
// Rows 2..5 and 11..15 wrap at both ends. Rows 6..10 wrap past the top;
// going left from a value below the step gives the row's maximum.
//
// Main thread only.
#pragma once

#include <string>

#include "chart/bms_branch.h"

namespace q2 {

class BMSInfoData;
class CDXGFont8;
class GraphicsDevice;

class DirectPlayOptionScreen {
 public:
  static constexpr int kRowCount = 17;
  static constexpr int kSettingsRow = 16;

  // Up / Down move the row (wrapping), Left / Right edit the row's value;
  // `shift` is the left Shift key's state at the press. Other keys: false
  // (not handled here).
  bool Key(int virtual_key, bool shift, BranchConditions* conditions);

  void MoveRow(int delta);
  static void EditRow(int row, int direction, bool shift, BranchConditions* conditions);

  // The row's value as shown.
  static std::string ValueText(int row, const BranchConditions& conditions);

  // One frame: the chart's back image (darkened) and banner, its genre,
  // title and artist, the two columns of rows with the selected value in
  // red. The font's indexes 0 (small) and 1 (large) are used.
  void Draw(GraphicsDevice* device, CDXGFont8* font, const BMSInfoData& chart,
            const BranchConditions& conditions) const;

  int condition_row = 0;
};

}  // namespace q2
