// What a running play shows: the events the play threads append as they
// happen, and one frame of the play taken for the screen.
//
// Threads: the play threads append events to the play's log under the play
// lock (PlayContext::events). The main thread takes a PlayFrame once per
// drawn frame (PlaySession::TakeFrame, or PlayContext::TakeFrame where no
// play thread runs), which moves the new events into the frame; from then on
// the frame is the main thread's own and the screen reads only the frame and
// the chart, which does not change during a play.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chart/bms_play_data.h"
#include "play/bms_play_status.h"

namespace q2 {

enum class PlayEventType : uint8_t {
  // A note judged: `side`, `lane`, `value` = JudgeKind, `note` what was
  // judged.
  kJudgement,
  // A mine exploded under a key: `side`, `lane`.
  kMineHit,
  // A lane's key went down (`value` 1) or up (`value` 0): `side`, `lane`.
  kKeyBeam,
  // The judgement display changed to slot `value` (the status's
  // last_judge_display, 1..6) after a judgement.
  kJudgeDisplay,
  // A judgement of JudgeKind `value` 0..3 counted for the combo.
  kCombo,
  // The play position reached 0 for the first time in this play.
  kBeatSync,
  // The play reached its last object with full-combo result `value` (0 all
  // cool, 1 all great, 2 full combo).
  kResultEffect,
};

// What a judgement judged.
enum class JudgedNote : uint8_t {
  kNote,           // a whole note (also a long note missed or passed unplayed)
  kLongNoteStart,  // the start of a long note, now held
  kLongNoteEnd,    // the end of a held long note (released or passed)
};

// One thing that happened in a play, at clock time `ms` (the judgement's or
// the pass's own time) with the chart's tempo / 120 in force then.
struct PlayEvent {
  uint32_t ms = 0;
  double beat_divisor = 1;
  PlayEventType type = PlayEventType::kJudgement;
  JudgedNote note = JudgedNote::kNote;
  int8_t side = 0;  // 1 or 2; 0 for events of no lane
  int8_t lane = 0;  // 0..35
  int8_t value = 0;
};

// One side's lane in a frame.
struct PlayLaneFrame {
  int target_index = 0;  // the lane's judgement target: no earlier note is drawn
  int mine_index = 0;    // the first mine still to come
  int first_object = 0;  // where the lane's judged states start in PlayFrame::judged
  bool down = false;     // the lane's key
};

// One moment of a play for the play screen. Reused from frame to frame: once
// its lists have grown to the play's size, taking a frame allocates nothing.
struct PlayFrame {
  // The play's chart, constant while the play runs.
  const BMSPlayData* chart = nullptr;
  // Clock time of the frame: the screen's animations advance to it.
  uint32_t now_ms = 0;
  // Chart tempo / 120 at `now_ms`.
  double beat_divisor = 1;
  // Play position (ticks) and tempo at the frame's note time (the frame's
  // time moved by the visual offset).
  double position = 0;
  double bpm = 130;
  // The frame's note time on the chart clock (chart/chart_timing.h: ms from
  // the start of measure 0, running on through stops): the BGA's time.
  double chart_ms = 0;
  // The scoring state: gauge, score, combo, counters, judgement display.
  BMSPlayStatus status;
  std::array<std::array<PlayLaneFrame, kLaneCount>, 2> lanes{};
  // The judged state of every play object (as PlayObject::kind), lane by
  // lane from each lane's first_object.
  std::vector<int8_t> judged;
  // Text events reached (the latest shown is c99_text[text_cursor - 1]).
  int text_cursor = 0;
  // Every note is judged (the finish prompt shows until the play ends).
  bool all_judged = false;
  bool finished = false;
  // What happened since the frame before, in order.
  std::vector<PlayEvent> events;

  // Set by the screen's owner, not by the play: the scroll multiplier and
  // the selected chart's best play rate in percent when a chart list exists
  // (not in direct play).
  double scroll_multiplier = 1.0;
  bool has_chart_list = false;
  double best_play_rate = 0;
  // The best EX score on the chart (negative: none), the lane cover and
  // lift (thousandths of the lane), whether FAST / SLOW show their ms, and
  // until when (clock ms) the green number shows.
  int64_t best_ex_score = -1;
  int lane_cover = 0;
  int lane_lift = 0;
  bool show_timing_ms = true;
  uint32_t green_number_until_ms = 0;

  const PlayLaneFrame& lane(int side, int lane_number) const {
    return lanes[size_t(side == 2 ? 1 : 0)][size_t(lane_number)];
  }
  // Judged state of object `index` of a lane; `unknown` (the object's own
  // kind) when the frame holds none for it.
  int JudgedState(int side, int lane_number, int index, int unknown) const {
    const size_t at = size_t(lane(side, lane_number).first_object) + size_t(index);
    return index >= 0 && at < judged.size() ? judged[at] : unknown;
  }
};

}  // namespace q2
