/*
 * Holds the running totals of a play and turns them into a final score, result and rank.
 * PrepareForPlay derives tables indexed by judgement kind from the note count and the game level,
 * and it has to run before the first judgement because AddJudge and AddLongNoteBonus only look
 * values up in them. Judgements, long-note payouts and mines then move the gauge, the multiplier
 * and the score, which share one running penalty. SetResult belongs after the last of these and
 * runs once per play, since it rescales the score in place.
 */
#include "play/bms_play_status.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/bms_play_data.h"
#include "platform/trace.h"
#include "play/difficulty_estimate.h"
#include "play/play_option.h"

namespace q2 {
namespace {

// floor(value) as the amount it adds to the score; values outside the range
// (negative, NaN, past 2^62) saturate instead of being undefined.
int64_t FloorToScore(double value) {
  double f = std::floor(value);
  // NaN fails every comparison, so the negated test sends it here together with zero and negative
  // values.
  if (!(f > 0)) return 0;
  constexpr int64_t kMax = int64_t{1} << 62;
  // 2^62 is exact as a double, so this test is precise and the cast below stays within the range
  // of int64_t.
  if (f >= static_cast<double>(kMax)) return kMax;
  return static_cast<int64_t>(f);
}

// Adds without overflow: the score stops at 2^62.
void AddToScore(int64_t* score, int64_t amount) {
  // The test subtracts from the cap instead of adding to the score, so it cannot overflow itself.
  constexpr int64_t kMax = int64_t{1} << 62;
  *score = amount > kMax - *score ? kMax : *score + amount;
}

}  // namespace

const GameLevel* SelectedGameLevel(const PlayOption& options) {
  if (options.game_levels.empty()) return nullptr;
  return &options.CurrentGameLevel();
}

int PlayRankOfRate(double play_rate) {
  // Bounds are inclusive and descending, and the first match wins: 9800 gives rank 1, 9799 gives
  // rank 2, and anything below 5000 drops out of the loop. Rank 0 needs the full 10000, so a rate
  // that falls short by a rounding error would lose it.
  static const double kLowerBounds[8] = {10000, 9800, 9500, 9000, 8500, 8000, 7000, 5000};
  for (int rank = 0; rank < 8; ++rank) {
    if (play_rate >= kLowerBounds[rank]) return rank;
  }
  return kPlayRankLowest;
}

BMSPlayStatus::BMSPlayStatus() {
  PrepareForPlay(nullptr, nullptr);
}

void BMSPlayStatus::PrepareForPlay(const BMSPlayData* chart, const PlayOption* options) {
  if (chart) {
    const BMSInfoData& info = chart->info;
    title = info.title;
    subtitle = info.subtitle;
    genre = info.genre;
    artist = info.artist;
    subartist1 = info.subartist1;
    subartist2 = info.subartist2;
    subartist3 = info.subartist3;
    playlevel = info.playlevel;
    playlevel_text = info.playlevel_text;
    difficulty = info.difficulty;
  }

  gauge = 0;
  last_judge_display = -1;
  last_judge_until = 0;
  notes_count = 0;
  combo = max_combo = 0;
  judge_count.fill(0);
  mine_count = 0;
  timing_count.fill(0);
  poor_long_note_ends = 0;
  // A long note left held by an aborted play must not pay its bonus into
  // the next one.
  longnote_bonus_p1.fill(0);
  longnote_bonus_p2.fill(0);
  ex_score = 0;
  score = 0;
  score_multiplier = score_multiplier_peak = 100;
  failed = aborted = false;
  play_rate = 0;
  result = kResultUndecided;
  playrank = kPlayRankLowest;
  combo_rate = 0;
  judge_rate.fill(0);
  fast_count = slow_count = 0;
  press_offsets.clear();
  last_timing = kTimingNone;
  last_offset_ms = 0;
  last_timing_until = 0;
  gauge_history.clear();
  next_gauge_sample_ms = 0;
  previous_best = {};

  const GameLevel* level = options ? SelectedGameLevel(*options) : nullptr;
  if (level) {
    gauge = level->gauge_start;
    gauge_clear_line = level->gauge_clear_line;
    gauge_max = level->gauge_max;
    hard = level->hard;
    clear_kind = level->clear_kind;
  }
  // The gauge set-up above needs only a level, but the tables below need the note count as well.
  if (!chart || !level) return;

  DifficultyEstimate estimate = EstimateDifficulty(*chart);
  notes_count = estimate.counts.notes;
  // Room for the whole play, so that judging allocates nothing.
  press_offsets.reserve(static_cast<size_t>(std::max(notes_count, 0)));
  gauge_history.reserve(1024);
  score_base_rate = estimate.score_base_rate;
  // Rounds to a whole number of points: a rate of 12.34 gives 1234 for a perfect, 925.5 for a
  // great and 123.4 for a safe.
  const double w = std::floor(score_base_rate * 100 + 0.5);
  score_weight = {w, w, 0.75 * w, 0.3 * w, 0.1 * w, 0, 0};
  if (notes_count == 0) return;

  const double n = notes_count;
  // N perfects add 900 in total, so a play of nothing but perfects climbs from 100 to 1000 percent
  // whatever the chart's size. The indexes are the judgement kinds perfect to good.
  multiplier_step = {900 / n, 900 / n, 450 / n, 90 / n};
  penalty = 0;
  const double t = chart->total > 0 ? chart->total : 3.0;
  // A full gauge is 10000, so N perfects are worth `t` full gauges before the level's factors:
  // with t = 3 and 1000 notes, each one adds 30.
  const double g = 10000 / n * t;
  gauge_delta = {g, g, 0.75 * g, 0.3 * g, 0, -500, -250};
  const double level_deltas[4] = {level->delta_perfect, level->delta_cool, level->delta_great,
                                  level->delta_good};
  for (int k = 0; k < 4; ++k) {
    // The level's four values either replace the chart-based deltas or act as factors on them.
    if (level->absolute_deltas) {
      gauge_delta[k] = level_deltas[k];
    } else {
      gauge_delta[k] *= level_deltas[k];
    }
  }
  // These three come from the level as they are, whatever absolute_deltas says, so the -500 and
  // -250 set above do not survive.
  gauge_delta[kJudgeSafe] = level->delta_safe;
  gauge_delta[kJudgeMiss] = level->delta_miss;
  gauge_delta[kJudgePoor] = level->delta_poor;
  rate_points = {10000 / n, 10000 / n, 5000 / n, 2500 / n, 0, 0, 0};
}

// On a hard level touching zero sets `failed`, and a later gain does not clear it. On other levels
// the gauge can climb again from zero.
void BMSPlayStatus::ApplyGauge(double delta) {
  gauge += delta;
  if (gauge <= 0) {
    gauge = 0;
    if (hard) failed = true;
  } else if (gauge > gauge_max) {
    gauge = gauge_max;
  }
}

// The penalty grows with each miss in a row, and the multiplier drops by the whole penalty every
// time. From 0 it runs -2, -6, -10, -14, -18, -20, -22, down to -64 at the lowest. A multiplier of
// 100 thus goes 98, 92, 82, 68, 50, 30 and then stops at the floor of 10. Any judgement from
// perfect to safe sets the penalty back to 0.
void BMSPlayStatus::LowerMultiplierAsMiss() {
  if (penalty >= 0) {
    penalty = -2;
  } else if (penalty >= -16) {
    penalty -= 4;
  } else {
    penalty -= 2;
  }
  penalty = std::max(penalty, -64.0);
  score_multiplier = std::max(score_multiplier + penalty, 10.0);
}

void BMSPlayStatus::AddJudge(int kind, uint32_t time_ms, bool deferred) {
  if (kind < 0 || kind >= kJudgeKindCount) return;
  // Kinds 0 to 5 show as 1 to 6; poor has no number of its own and shares 6 with miss.
  last_judge_display = kind <= kJudgeMiss ? kind + 1 : 6;
  last_judge_until = time_ms + 1000;
  // FAST / SLOW belong to the judgement they came with (AddPressOffset
  // follows this call for a press).
  last_timing = kTimingNone;
  ApplyGauge(gauge_delta[kind]);

  switch (kind) {
    case kJudgePerfect:
      score_multiplier += multiplier_step[0];
      // Only a perfect can raise the peak. The lesser hits below win back lost ground but stop at
      // the highest value that perfects have reached.
      score_multiplier_peak = std::max(score_multiplier_peak, score_multiplier);
      penalty = 0;
      break;
    case kJudgeCool:
    case kJudgeGreat:
    case kJudgeGood:
      score_multiplier = std::min(score_multiplier + multiplier_step[kind], score_multiplier_peak);
      penalty = 0;
      break;
    case kJudgeSafe:
      penalty = 0;
      break;
    case kJudgeMiss:
      LowerMultiplierAsMiss();
      break;
    case kJudgePoor:
      // A poor deepens the penalty by just 1, yet it still subtracts all that earlier misses have
      // built up.
      penalty = std::max(penalty - 1, -64.0);
      score_multiplier = std::max(score_multiplier + penalty, 10.0);
      break;
  }
  // The multiplier has already moved for this judgement. With W = 1234 and 900 notes, a first
  // perfect lifts it from 100 to 101 and pays floor(1246.34) = 1246.
  AddToScore(&score, FloorToScore(score_weight[kind] * score_multiplier * 0.01));
  if (deferred) return;

  ++judge_count[kind];
  static const int kExPoints[kJudgeKindCount] = {3, 3, 2, 1, 0, 0, 0};
  ex_score += kExPoints[kind];
  // The sum of rate_points over the counted judgements, taken from the
  // counts: adding 10000 / N once per note drifts below 10000 for most N and
  // would rank an all-perfect play sss.
  if (notes_count > 0) {
    play_rate = (10000.0 * (judge_count[kJudgePerfect] + judge_count[kJudgeCool]) +
                 5000.0 * judge_count[kJudgeGreat] + 2500.0 * judge_count[kJudgeGood]) /
                notes_count;
  }
  // Perfect to good carry the combo on; safe, miss and poor break it.
  if (kind <= kJudgeGood) {
    ++combo;
    max_combo = std::max(max_combo, combo);
  } else {
    combo = 0;
  }
}

void BMSPlayStatus::AddPressOffset(int kind, double offset_ms, uint32_t time_ms) {
  // A single NaN or infinity in press_offsets would spoil the mean and the deviation of the whole
  // play, so such offsets are dropped here.
  if (kind < 0 || kind > kJudgeMiss || !std::isfinite(offset_ms)) return;
  press_offsets.push_back(static_cast<float>(offset_ms));
  if (kind == kJudgePerfect || offset_ms == 0) return;
  if (offset_ms < 0) {
    ++fast_count;
    last_timing = kTimingFast;
  } else {
    ++slow_count;
    last_timing = kTimingSlow;
  }
  last_offset_ms = offset_ms;
  last_timing_until = time_ms + 1000;
}

void BMSPlayStatus::SampleGauge(double play_ms) {
  // A bound on the samples of one call: a clock jump must not fill memory.
  for (int n = 0; n < 100000 && next_gauge_sample_ms <= play_ms; ++n) {
    gauge_history.push_back(static_cast<float>(gauge));
    next_gauge_sample_ms += kGaugeSampleMs;
  }
}

void BMSPlayStatus::FinishGaugeHistory() {
  gauge_history.push_back(static_cast<float>(gauge));
}

double BMSPlayStatus::OffsetMeanMs() const {
  if (press_offsets.empty()) return 0;
  double sum = 0;
  for (float v : press_offsets) sum += v;
  return sum / static_cast<double>(press_offsets.size());
}

double BMSPlayStatus::OffsetSdMs() const {
  if (press_offsets.empty()) return 0;
  const double mean = OffsetMeanMs();
  double sum = 0;
  for (float v : press_offsets) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(press_offsets.size()));
}

std::vector<int> BMSPlayStatus::OffsetHistogram(double bin_ms, int bins) const {
  std::vector<int> counts(static_cast<size_t>(std::max(bins, 0)), 0);
  if (bins <= 0 || !(bin_ms > 0)) return counts;
  // Five bins of 10 ms start at -25, so an offset of 7 gives floor(3.2) and lands in bin 3, while
  // -100 gives -8 and is put in bin 0. The range is checked on the double, before the cast,
  // because casting a value that does not fit an int is undefined.
  const double low = -bin_ms * bins / 2.0;
  for (float v : press_offsets) {
    const double at = std::floor((v - low) / bin_ms);
    const int bin = at < 0 ? 0 : at >= bins ? bins - 1 : static_cast<int>(at);
    ++counts[static_cast<size_t>(bin)];
  }
  return counts;
}

// The held note's start kind scales the weight of the note just hit: with W = 1000, a perfect hit
// while a great is held (`held` 3) adds 750. Other values of `held`, such as 0 for no held note,
// add nothing.
void BMSPlayStatus::AddLongNoteBonus(int side, int lane, int held, int kind) {
  if (lane < 0 || lane >= 36 || kind < 0 || kind >= kJudgeKindCount) return;
  double factor;
  switch (held) {
    case 1:
    case 2:
      factor = 1.0;
      break;
    case 3:
      factor = 0.75;
      break;
    case 4:
      factor = 0.3;
      break;
    case 5:
      factor = 0.1;
      break;
    default:
      return;
  }
  double& bonus = side == 2 ? longnote_bonus_p2[lane] : longnote_bonus_p1[lane];
  bonus += score_weight[kind] * factor;
  DebugTrace("AddLongNoteBonus/longnote_bonus_p%d[%d]: %f\n", side == 2 ? 2 : 1, lane, bonus);
}

void BMSPlayStatus::EndLongNote(int side, int lane, int end_kind) {
  if (lane < 0 || lane >= 36) return;
  if (end_kind == kJudgePoor) ++poor_long_note_ends;
  double& bonus = side == 2 ? longnote_bonus_p2[lane] : longnote_bonus_p1[lane];
  static const double kEndFactors[kJudgeKindCount] = {1, 1, 0.75, 0.3, 0.1, 0, 0};
  // An end kind outside the table pays nothing, but the lane's bonus is still emptied below.
  double factor = end_kind >= 0 && end_kind < kJudgeKindCount ? kEndFactors[end_kind] : 0;
  double paid = bonus * factor;
  if (paid > 0) {
    DebugTrace("EndLongNote/longnote_bonus_p%d[%d]: %f\n", side == 2 ? 2 : 1, lane, paid);
  }
  // The multiplier at the moment of release applies, not the one in force while the bonus grew: a
  // bonus of 2000 ended with a great at 150 percent pays 2250.
  AddToScore(&score, FloorToScore(score_multiplier * paid * 0.01));
  bonus = 0;
}

// A mine costs 50 gauge units per point of damage, so damage 10 takes 500 of 10000. It lowers the
// multiplier and breaks the combo like a miss but stays out of judge_count, so it does not by
// itself rule out a full combo in DecideResult.
bool BMSPlayStatus::HitMine(int damage) {
  if (damage <= 0) return false;
  ApplyGauge(-50.0 * damage);
  LowerMultiplierAsMiss();
  ++mine_count;
  combo = 0;
  if (damage >= 1295) {
    failed = true;
    return true;
  }
  return false;
}

int BMSPlayStatus::DecideResult() {
  int consumed = poor_long_note_ends;
  // Poor is left out of the sum, so notes still to come are not taken as judged because of it.
  for (int k = 0; k <= kJudgeMiss; ++k) consumed += judge_count[k];
  if (consumed < notes_count) return result;

  const int n = notes_count;
  result = kResultFailed;
  if (judge_count[kJudgeSafe] + judge_count[kJudgeMiss] + judge_count[kJudgePoor] > 0) {
    if (gauge >= gauge_clear_line) result = clear_kind;
    DebugTrace("not fullcombo\n");
  } else if (judge_count[kJudgePerfect] + judge_count[kJudgeCool] >= n) {
    // The tests go from strictest to loosest, each adding one more kind, so the first match is the
    // best result earned.
    result = kResultAllCool;
    DebugTrace("BMS_RESULT_ALLCOOL\n");
  } else if (judge_count[kJudgePerfect] + judge_count[kJudgeCool] + judge_count[kJudgeGreat] >= n) {
    result = kResultAllGreat;
    DebugTrace("BMS_RESULT_ALLGREAT\n");
  } else if (judge_count[kJudgePerfect] + judge_count[kJudgeCool] + judge_count[kJudgeGreat] +
                 judge_count[kJudgeGood] >=
             n) {
    result = kResultFullCombo;
    DebugTrace("BMS_RESULT_FULLCOMBO\n");
  }
  return result;
}

void BMSPlayStatus::SetResult(const PlayOption& options) {
  DebugTrace("BMSPlayStatus::SetResult\n");
  if (aborted) {
    result = kResultFailed;
    score = 0;
    playrank = kPlayRankLowest;
  } else {
    // A play that failed before every note was judged is failed, never
    // "undecided".
    if (DecideResult() == kResultUndecided) result = kResultFailed;
    double bonus = 1;
    const GameLevel* level = SelectedGameLevel(options);
    if (result <= kResultEasyClear && level) {
      bonus = 1 + level->score_bonus_rate;
      DebugTrace("score_bonus_rate: %f\n", level->score_bonus_rate);
    }
    // The remaining gauge scales the score: 100000 points at gauge 8000 with a bonus rate of 0.5
    // become 120000, and an empty gauge leaves 0.
    double scaled = gauge * 0.0001 * static_cast<double>(score) * bonus;
    score = FloorToScore(scaled);
    playrank = PlayRankOfRate(play_rate);
  }
  combo_rate = 0;
  judge_rate.fill(0);
  if (notes_count >= 1) {
    const double n = notes_count;
    if (max_combo >= 1) combo_rate = max_combo / n * 100;
    // judge_rate has five entries, so the loop ends at safe; misses and poors get no percentage.
    for (int k = 0; k <= kJudgeSafe; ++k) {
      if (judge_count[k] >= 1) judge_rate[k] = judge_count[k] / n * 100;
    }
  }
}

}  // namespace q2
