// The scoring state of one play: judgement counters, combo, score with its
// score multiplier, EX score, play rate, life gauge, long-note bonuses, mine
// counter and, at the end, the result kind and play rank.
//
// Threads: both play threads call the operations, always under the play lock
// (PlaySession::lock()), so calls never interleave. The main thread reads a
// running play's status only as the copy in a frame (PlayFrame::status).
// Outside a play everything runs on the main thread. No operation blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "play/judge_kind.h"

namespace q2 {

class BMSPlayData;
class PlayOption;
struct GameLevel;

class BMSPlayStatus {
 public:
  BMSPlayStatus();
  virtual ~BMSPlayStatus() = default;
  BMSPlayStatus(const BMSPlayStatus&) = default;
  BMSPlayStatus& operator=(const BMSPlayStatus&) = default;

  // Resets the play state. With `options`, takes the gauge set-up of its
  // current game level; with both `chart` and `options`, also counts the
  // notes and computes the weights, steps, gauge deltas and rate points
  // (score_base_rate from the difficulty estimate). A chart without notes
  // keeps the previous steps, deltas and rate points.
  void PrepareForPlay(const BMSPlayData* chart, const PlayOption* options);

  // One judgement of `kind` (0..6) at `time_ms`. `deferred`: a long note has
  // just started on the lane; it moves gauge, multiplier and score now but is
  // counted (and decides the combo) at its end.
  void AddJudge(int kind, uint32_t time_ms, bool deferred);

  // Grows the bonus of the long note held on `side` (1 or 2) / `lane` when
  // another note is hit with `kind`; `held` is the held note's start kind + 1.
  void AddLongNoteBonus(int side, int lane, int held, int kind);

  // Pays out (and empties) the bonus of the long note ending on side/lane
  // with `end_kind`.
  void EndLongNote(int side, int lane, int end_kind);

  // A mine of `damage` exploded. True when it is fatal (damage >= 1295).
  bool HitMine(int damage);

  void ApplyGauge(double delta);

  // The timing of one judged press that took a note (`kind` 0..5; a long
  // note's start counts, its release does not): `offset_ms` is the press's
  // own stamp minus the note's exact time (ms, signed: negative is early,
  // FAST; positive late, SLOW). Every such press enters press_offsets; one
  // that is not perfect counts as fast or slow (an offset of exactly 0
  // counts as neither) and becomes the shown timing until time_ms + 1000;
  // every AddJudge clears the shown timing, so it is always the last
  // judgement's.
  void AddPressOffset(int kind, double offset_ms, uint32_t time_ms);

  // The gauge at play time `play_ms` (ms since the play started): appends
  // the current gauge once for every multiple of kGaugeSampleMs reached
  // since the last sample (the first sample is play time 0). The timeline
  // calls it on every pass; `FinishGaugeHistory` adds the gauge at the end.
  static constexpr double kGaugeSampleMs = 500;
  void SampleGauge(double play_ms);
  void FinishGaugeHistory();

  // The mean and the standard deviation (population) of press_offsets in
  // ms; 0 without presses.
  double OffsetMeanMs() const;
  double OffsetSdMs() const;
  // press_offsets counted into `bins` bins of `bin_ms` centred on 0 (bin
  // bins/2 holds -bin_ms/2 .. +bin_ms/2 when `bins` is odd); offsets beyond
  // either end count in the outermost bin.
  std::vector<int> OffsetHistogram(double bin_ms, int bins) const;

  // kResultUndecided until every note has been judged; then the result.
  int DecideResult();

  // End-of-play computation: result, gauge-scaled score with the game
  // level's bonus, play rank and the rates.
  void SetResult(const PlayOption& options);

  int clear_kind = kResultClear;
  std::string title, subtitle, genre, artist, subartist1, subartist2, subartist3;
  int playlevel = -1;
  std::string playlevel_text;
  int difficulty = 2;

  int notes_count = 0;
  double gauge = 0;  // 10000 = full
  double gauge_clear_line = 0;
  double gauge_max = 10000;
  bool hard = false;
  std::array<double, kJudgeKindCount> gauge_delta{};
  // 64-bit: a chart of about 71,600 notes or more passes 2^31.
  int64_t score = 0;
  std::array<double, kJudgeKindCount> score_weight{};
  double score_multiplier = 100;  // percent
  double score_multiplier_peak = 100;
  std::array<double, 4> multiplier_step{};
  double penalty = 0;  // <= 0
  std::array<double, 36> longnote_bonus_p1{};
  std::array<double, 36> longnote_bonus_p2{};
  double play_rate = 0;  // 0..10000
  std::array<double, kJudgeKindCount> rate_points{};
  int64_t ex_score = 0;
  int last_judge_display = -1;  // 1..6, -1 none
  uint32_t last_judge_until = 0;
  int combo = 0;
  int max_combo = 0;
  std::array<int, kJudgeKindCount> judge_count{};
  int mine_count = 0;
  bool failed = false;
  bool aborted = false;
  std::array<int, 3> timing_count{};  // reserved, always 0
  int result = kResultUndecided;
  int playrank = kPlayRankLowest;
  double combo_rate = 0;
  std::array<double, 5> judge_rate{};

  // The rating of the chart (difficulty estimate) and W, the points of a
  // perfect at a multiplier of 100 %.
  double score_base_rate = 0;
  // Long notes that ended with `poor` (released too early): they consume a
  // note although poor is not among the counters DecideResult sums.
  int poor_long_note_ends = 0;

  // Timing of the presses (AddPressOffset).
  enum Timing { kTimingNone = 0, kTimingFast = 1, kTimingSlow = 2 };
  int fast_count = 0;
  int slow_count = 0;
  std::vector<float> press_offsets;  // ms, in judgement order
  int last_timing = kTimingNone;     // the shown timing, kTimingNone when none
  double last_offset_ms = 0;
  uint32_t last_timing_until = 0;
  // The player's best on the chart before this play (the result screen
  // compares); absent in direct play and on a first play. Set by the game
  // when the play ends, never by the play itself.
  struct PreviousBest {
    bool present = false;
    int64_t score = 0;
    int64_t ex_score = 0;
    double play_rate = 0;  // percent
    int result = kResultUndecided;
  };
  PreviousBest previous_best;
  // The gauge (0..10000) every kGaugeSampleMs of play time, then at the end.
  std::vector<float> gauge_history;
  double next_gauge_sample_ms = 0;

 private:
  void LowerMultiplierAsMiss();
};

// The current game level of `options`, or null when it has no game levels.
const GameLevel* SelectedGameLevel(const PlayOption& options);

// The play rank (0 ssss .. 8 e) of a play rate on the 0..10000 scale.
int PlayRankOfRate(double play_rate);

}  // namespace q2
