/*
 * Checks the scoring state of one play: score, multiplier, gauge, combo, play rate, and the result
 * and rank drawn from them. Nearly every test builds a small chart, calls PrepareForPlay to derive
 * the per-note tables from the chart and the chosen level, feeds judgements in play order, and
 * reads the public fields. The live values come from AddJudge, AddLongNoteBonus, EndLongNote,
 * HitMine and ApplyGauge; SetResult then closes the play and overwrites the score with its scaled
 * value, so raw figures have to be read before it. DecideResult can be asked at any point and
 * stays undecided until enough notes are consumed.
 */
#include "play/bms_play_status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/bms_play_data.h"
#include "play/difficulty_estimate.h"
#include "tests/play/play_test_chart.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;
using q2test::OptionsWithLevel;

// A chart of `n` notes on side 1 lane 1 at 120 BPM.
void BuildNotes(BMSPlayData* chart, int n, double total = 3.0) {
  // At 120 BPM a second is 1260 ticks, so the notes stand 0.5 s apart from measure 1 on. Playtime,
  // which feeds score_base_rate, is 3 + (n - 1) x 0.5 s counted from the chart start one second
  // before measure 0: 4.5 s for four notes.
  ChartBuilder builder(120);
  builder.Total(total);
  for (int i = 0; i < n; ++i) builder.Note(1, 1, 2520.0 + i * 630);
  builder.Build(chart);
}

TEST(BMSPlayStatusTest, PrepareForPlaySetsTheTablesOfEachGameLevel) {
  BMSPlayData chart;
  BuildNotes(&chart, 8, 2.0);
  // The gauge a perfect adds on NORMAL: 10000 / 8 x 2 = 2500. Every positive note delta below is a
  // fraction or multiple of it, except the flat 10 that EASY gives for a safe.
  const double n = 8, g = 10000 / n * 2.0;
  struct Case {
    int level;
    // Indexed by judgement kind: 0 perfect, 1 cool, 2 great, 3 good, 4 safe, 5 miss, 6 poor. The
    // kind lists in the later tests use the same numbers. The losses are flat and do not depend on
    // the note count.
    std::array<double, 7> deltas;
    double gauge_start, clear_line;
    bool hard;
    int clear_kind;
  } cases[] = {
      {0, {g, g, 0.75 * g, 0.3 * g, 0, -500, -250}, 2500, 8000, false, 4},
      {1, {1.2 * g, 1.2 * g, 1.2 * 0.75 * g, 1.2 * 0.3 * g, 10, -400, -100}, 2500, 7000, false, 5},
      {2, {g, 0.8 * g, 0.5 * 0.75 * g, 0.25 * 0.3 * g, 0, -800, -400}, 5000, 9000, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    PlayOption options = OptionsWithLevel(c.level);
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    EXPECT_EQ(status.notes_count, 8);
    EXPECT_EQ(status.gauge, c.gauge_start);
    EXPECT_EQ(status.gauge_clear_line, c.clear_line);
    EXPECT_EQ(status.hard, c.hard);
    EXPECT_EQ(status.clear_kind, c.clear_kind);
    // The products are compared with a tolerance because multiplying the same factors in another
    // order can change the last bits.
    for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(status.gauge_delta[k], c.deltas[k]) << k;
    // The perfect weight is 100 times the base rate rounded to the nearest whole number, e.g.
    // 2.6938 gives floor(269.88) = 269. The lesser kinds are plain fractions of that rounded value
    // and are not rounded again.
    const double w = std::floor(status.score_base_rate * 100 + 0.5);
    EXPECT_EQ(status.score_weight[0], w);
    EXPECT_EQ(status.score_weight[2], 0.75 * w);
    EXPECT_EQ(status.score_weight[3], 0.3 * w);
    EXPECT_EQ(status.score_weight[4], 0.1 * w);
    EXPECT_EQ(status.score_weight[5], 0);
    // A chart of perfects lifts the multiplier by 900 in total, from 100 to 1000, however many
    // notes it has; here each one adds 112.5.
    EXPECT_DOUBLE_EQ(status.multiplier_step[0], 900 / n);
    EXPECT_DOUBLE_EQ(status.multiplier_step[2], 450 / n);
    EXPECT_DOUBLE_EQ(status.multiplier_step[3], 90 / n);
    EXPECT_DOUBLE_EQ(status.rate_points[2], 5000 / n);
    EXPECT_DOUBLE_EQ(status.rate_points[3], 2500 / n);
  }

  // With absolute_deltas the level's figures go into the gauge table as they are. Scaled by g =
  // 2500, the 7 would have become 17500.
  PlayOption absolute = OptionsWithLevel(0);
  absolute.game_levels[0].absolute_deltas = true;
  absolute.game_levels[0].delta_perfect = 7;
  absolute.game_levels[0].delta_good = -3;
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &absolute);
  EXPECT_EQ(status.gauge_delta[0], 7);
  EXPECT_EQ(status.gauge_delta[3], -3);
}

TEST(BMSPlayStatusTest, AllPerfectReachesTheTopOfEveryScale) {
  // 13 and 49 notes: 10000 / N added N times would fall short of 10000.
  for (int n : {10, 13, 49}) {
    SCOPED_TRACE(n);
    BMSPlayData chart;
    BuildNotes(&chart, n);
    PlayOption options = OptionsWithLevel(0);
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    // Read after PrepareForPlay, which computes the weight from the chart.
    const double w = status.score_weight[0];
    double expected_score = 0;
    for (int i = 0; i < n; ++i) {
      status.AddJudge(kJudgePerfect, 1000, false);
      // The multiplier is read after AddJudge because a hit steps it first and scores with the
      // stepped value: with 10 notes the first perfect already scores at 190, not 100. Each gain
      // is floored on its own, so the sum cannot be replaced by one product at the end.
      expected_score += std::floor(w * status.score_multiplier * 0.01);
      EXPECT_EQ(status.score, expected_score);
    }
    EXPECT_NEAR(status.score_multiplier, 1000, 1e-9);
    // Exact, unlike the multiplier above: rank 0 needs the full 10000, and 9999.9 already falls to
    // rank 1.
    EXPECT_EQ(status.play_rate, 10000);
    EXPECT_EQ(status.ex_score, 3 * n);
    EXPECT_EQ(status.max_combo, n);
    // Each perfect adds 3 x 10000 / n on top of the starting 2500, so the gauge reaches its cap
    // long before the last note and stays there.
    EXPECT_EQ(status.gauge, 10000);
    EXPECT_EQ(status.DecideResult(), kResultAllCool);
    status.SetResult(options);
    EXPECT_EQ(status.playrank, 0);
    EXPECT_EQ(status.score, expected_score);  // a full gauge keeps the whole score
    EXPECT_DOUBLE_EQ(status.combo_rate, 100);
    EXPECT_DOUBLE_EQ(status.judge_rate[0], 100);
  }
}

// Four notes at 120 BPM, #TOTAL 200: playtime 4.5 s, score_base_rate
// 1 + 0.5 + 0.008 + 0.008 + 1 + 4 / 4.5 x 0.2 = 2.6938, so W = 269; multiplier
// steps 225, 225, 112.5, 22.5; G = 10000 / 4 x 2 = 5000. Every figure below
// is worked out by hand from those, one judgement at a time, e.g. perfect,
// miss, cool, cool: m 325 (+874), 323 (+0), 325 (+874), 325 (+874) = 2622.
TEST(BMSPlayStatusTest, JudgementSequencesGiveTheHandWorkedFigures) {
  BMSPlayData chart;
  BuildNotes(&chart, 4, 2.0);
  struct Case {
    int level;
    // Kinds in the order they are judged. Order matters, since a miss lowers the multiplier for
    // what follows and a hit restores it only up to its peak.
    std::vector<int> kinds;
    int32_t score;
    int ex_score, combo, max_combo;
    double play_rate, gauge;
    int result;
    // The score after SetResult: gauge / 10000 x score x level factor, floored. The factor for a
    // cleared play is 1 on NORMAL, 0.5 on EASY and 1.5 on HARD, so 2622 becomes 2622, 1311 or
    // 3933.
    int32_t final_score;
    int playrank;
  } cases[] = {
      // Cool, great and good cannot lift m above the peak of 325.
      {0, {0, 1, 2, 3}, 874 + 874 + 655 + 262, 9, 4, 4, 6875, 10000, kResultFullCombo, 2665, 7},
      {0, {0, 5, 1, 1}, 2622, 9, 2, 2, 7500, 10000, kResultClear, 2622, 6},
      {1, {0, 5, 1, 1}, 2622, 9, 2, 2, 7500, 10000, kResultEasyClear, 1311, 6},
      {2, {0, 5, 1, 1}, 2622, 9, 2, 2, 7500, 10000, kResultHardClear, 3933, 6},
      // Misses: m 323, 317, 307. Gauge 7500 - 3 x 500 = 6000 < 8000: failed,
      // 6000 / 10000 x 874 = 524.4. On EASY 8500 - 3 x 400 = 7300 >= 7000:
      // easy clear, 0.73 x 874 x 0.5 = 319.01.
      {0, {0, 5, 5, 5}, 874, 3, 0, 1, 2500, 6000, kResultFailed, 524, 8},
      {1, {0, 5, 5, 5}, 874, 3, 0, 1, 2500, 7300, kResultEasyClear, 319, 8},
      // Safe +26 at m 100, poor m 99, good m 100 (+80), miss m 98. The poor
      // consumes no note, so the play ends failed with factor 1:
      // NORMAL 2500 + 0 - 250 + 1500 - 500 = 3250, 0.325 x 106 = 34.45;
      // HARD 5000 + 0 - 400 + 375 - 800 = 4175, 0.4175 x 106 = 44.255.
      {0, {4, 6, 3, 5}, 106, 1, 0, 1, 625, 3250, kResultFailed, 34, 8},
      {2, {4, 6, 3, 5}, 106, 1, 0, 1, 625, 4175, kResultFailed, 44, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.kinds) + " level " + std::to_string(c.level));
    PlayOption options = OptionsWithLevel(c.level);
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    // All expected scores rest on this weight, so a wrong one stops the test here instead of
    // failing every figure after it.
    ASSERT_EQ(status.score_weight[0], 269);
    for (int k : c.kinds) status.AddJudge(k, 0, false);
    EXPECT_EQ(status.score, c.score);
    EXPECT_EQ(status.ex_score, c.ex_score);
    EXPECT_EQ(status.combo, c.combo);
    EXPECT_EQ(status.max_combo, c.max_combo);
    EXPECT_DOUBLE_EQ(status.play_rate, c.play_rate);
    EXPECT_DOUBLE_EQ(status.gauge, c.gauge);
    // The failed flag is not the failed result. It is raised during play, when the hard gauge
    // empties or an instant-death mine goes off; the plays below that end as kResultFailed merely
    // finish under the clear line.
    EXPECT_FALSE(status.failed);
    // Replaces the raw score, so the checks above must come first.
    status.SetResult(options);
    EXPECT_EQ(status.result, c.result);
    EXPECT_EQ(status.score, c.final_score);
    EXPECT_EQ(status.playrank, c.playrank);
  }
}

// A long note on lane 1 (2520..4410) held over two notes on lane 2, #TOTAL
// 300: N 3, L 1, two lines, playtime 4.5 s; score_base_rate 1 + 1 + 0.006 +
// 0.005 + 0.004 + 1 + 3 / 4.5 x 0.2 + 1 / 4.5 x 2 = 3.5928, W = 359, step 300.
// Start m 400 (+1436), notes m 700 (+2513) and 1000 (+3590), each adding W to
// the bonus; the end is judged again, m 1300 (+4667), then the bonus of 718
// pays 1300 x 718 / 100 = 9334.
TEST(BMSPlayStatusTest, ALongNoteScoresAtBothEndsAndPaysItsBonusAtTheEndMultiplier) {
  BMSPlayData chart;
  // The last note position is the long note's end, 4410 ticks: 1 + 4410 / 1260 = 4.5 s of
  // playtime.
  ChartBuilder(120).LongNote(1, 1, 2520, 4410).Note(1, 2, 3150).Note(1, 2, 3780).Build(&chart);
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  ASSERT_EQ(status.notes_count, 3);
  ASSERT_EQ(status.score_weight[0], 359);
  // The true marks the start of a long note: it scores and steps the multiplier but consumes no
  // note and leaves combo and counts alone. The note is counted when its end is judged.
  status.AddJudge(kJudgePerfect, 0, true);
  EXPECT_EQ(status.score, 1436);
  for (int i = 0; i < 2; ++i) {
    status.AddJudge(kJudgePerfect, 0, false);
    // The third argument is the held state, the kind of the long note's start plus one, so 1 means
    // held from a perfect start. The fourth is the kind of the other note just hit.
    status.AddLongNoteBonus(1, 1, kJudgePerfect + 1, kJudgePerfect);
  }
  EXPECT_EQ(status.score, 1436 + 2513 + 3590);
  EXPECT_EQ(status.longnote_bonus_p1[1], 718);
  // The end is judged before EndLongNote so that the bonus is paid at the multiplier the end has
  // just raised, 1300 rather than 1000.
  status.AddJudge(kJudgePerfect, 0, false);
  status.EndLongNote(1, 1, kJudgePerfect);
  EXPECT_EQ(status.score, 1436 + 2513 + 3590 + 4667 + 9334);
  // Above the 1000 a chart of plain notes reaches, because a long note steps the multiplier at
  // both its start and its end.
  EXPECT_DOUBLE_EQ(status.score_multiplier, 1300);
  // Three points for each of three notes; the long note's start adds none, or this would be 12.
  EXPECT_EQ(status.ex_score, 9);
  EXPECT_EQ(status.max_combo, 3);
  EXPECT_EQ(status.DecideResult(), kResultAllCool);
}

TEST(BMSPlayStatusTest, PlayRatePointsPerKind) {
  BMSPlayData chart;
  BuildNotes(&chart, 50);
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  const int kinds[] = {0, 1, 2, 3, 4, 5, 6};
  for (int k : kinds) status.AddJudge(k, 0, false);
  // A perfect is worth 10000 / 50 = 200, a cool the same, a great half and a good a quarter. Safe,
  // miss and poor add nothing.
  EXPECT_DOUBLE_EQ(status.play_rate, 200 + 200 + 100 + 50);
  for (int i = 0; i < 43; ++i) status.AddJudge(kJudgePerfect, 0, false);
  EXPECT_DOUBLE_EQ(status.play_rate, 550 + 43 * 200);
  EXPECT_EQ(PlayRankOfRate(status.play_rate), 3);  // 91.5 %: s
}

TEST(BMSPlayStatusTest, CoolStepsClimbBackToThePeakButNotAbove) {
  BMSPlayData chart;
  BuildNotes(&chart, 9);
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  status.AddJudge(kJudgePerfect, 0, false);
  const double peak = status.score_multiplier;
  // Nine notes make the step 900 / 9 = 100, so one perfect takes the multiplier from 100 to 200.
  EXPECT_DOUBLE_EQ(peak, 200);
  status.AddJudge(kJudgeMiss, 0, false);
  EXPECT_DOUBLE_EQ(status.score_multiplier, 198);
  status.AddJudge(kJudgeCool, 0, false);
  // The cool's step of 100 would give 298; it is cut at the peak of 200. Only a perfect raises the
  // peak.
  EXPECT_DOUBLE_EQ(status.score_multiplier, 200);
  status.AddJudge(kJudgeCool, 0, false);
  EXPECT_DOUBLE_EQ(status.score_multiplier, 200);
  EXPECT_DOUBLE_EQ(status.score_multiplier_peak, 200);
  EXPECT_EQ(status.combo, 2);
}

TEST(BMSPlayStatusTest, MissPenaltiesGrowAndTheMultiplierFloorsAtTen) {
  BMSPlayData chart;
  BuildNotes(&chart, 11);
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  // Consecutive misses deepen the penalty by 4 up to -18 and by 2 after that. The multiplier runs
  // 98, 92, 82, 68, 50, 30, and the seventh miss would leave 8, so it stops at 10 and stays there
  // while the penalty keeps growing.
  const double penalties[11] = {-2, -6, -10, -14, -18, -20, -22, -24, -26, -28, -30};
  double m = 100;
  for (double p : penalties) {
    status.AddJudge(kJudgeMiss, 0, false);
    EXPECT_EQ(status.penalty, p);
    m = std::max(m + p, 10.0);
    EXPECT_EQ(status.score_multiplier, m);
  }
  EXPECT_EQ(status.score_multiplier, 10);
  // A poor deepens the penalty by one, never below -64; a safe clears it.
  status.penalty = -63.5;
  // -63.5 - 1 = -64.5 is cut to -64.
  status.AddJudge(kJudgePoor, 0, false);
  EXPECT_EQ(status.penalty, -64);
  status.AddJudge(kJudgeSafe, 0, false);
  EXPECT_EQ(status.penalty, 0);
}

TEST(BMSPlayStatusTest, GaugeClampsAndOnlyTheHardGaugeFails) {
  BMSPlayData chart;
  BuildNotes(&chart, 4);
  for (int level : {0, 2}) {
    PlayOption options = OptionsWithLevel(level);
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    // Far beyond either end of the range, so the result shows the clamp and not the size of the
    // change.
    status.ApplyGauge(1e9);
    EXPECT_EQ(status.gauge, 10000);
    status.ApplyGauge(-1e9);
    EXPECT_EQ(status.gauge, 0);
    EXPECT_EQ(status.failed, level == 2);
  }
}

TEST(BMSPlayStatusTest, AnInstantDeathMineFailsOnAnyGauge) {
  BMSPlayData chart;
  BuildNotes(&chart, 4);
  for (int level : {0, 1, 2}) {
    PlayOption options = OptionsWithLevel(level);
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    // Gives the mine a combo of 1 to break; max_combo must still keep it.
    status.AddJudge(kJudgePerfect, 0, false);
    // Set by hand so that the loss is measured from the same gauge on every level.
    status.gauge = 10000;
    EXPECT_FALSE(status.HitMine(100));
    // A mine takes 50 gauge units per point of damage: 100 points cost 5000, and 1294 points cost
    // 64700, far more than is left.
    EXPECT_EQ(status.gauge, 10000 - 50.0 * 100);
    EXPECT_FALSE(status.HitMine(1294));  // empties the gauge, which fails only the hard gauge
    EXPECT_EQ(status.failed, level == 2) << level;
    EXPECT_EQ(status.gauge, 0);
    EXPECT_EQ(status.combo, 0);
    EXPECT_EQ(status.max_combo, 1);
    EXPECT_EQ(status.mine_count, 2);
    // Two mines deepen the penalty like two misses, -2 and then -6, though the miss count below
    // stays at zero and no note is consumed.
    EXPECT_EQ(status.penalty, -6);
    EXPECT_EQ(status.judge_count[kJudgeMiss], 0);
    // HitMine returns true only for the mine that ends the play at once, even if an empty hard
    // gauge has already failed it.
    EXPECT_TRUE(status.HitMine(1295));
    EXPECT_TRUE(status.failed) << level;
    // Damage 0 is no hit at all: the mine count stays at 3.
    EXPECT_FALSE(status.HitMine(0));
    EXPECT_EQ(status.mine_count, 3);
  }
}

TEST(BMSPlayStatusTest, LongNotesCountAtTheirEndAndPayTheirBonus) {
  BMSPlayData chart;
  BuildNotes(&chart, 2);
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  const double w = status.score_weight[0];
  status.AddJudge(kJudgeGreat, 0, true);  // a long note starts with great
  EXPECT_EQ(status.judge_count[kJudgeGreat], 0);
  EXPECT_EQ(status.combo, 0);
  EXPECT_GT(status.score, 0);
  // Another note hit perfect while it is held: bonus W x 0.75 (held = 3).
  status.AddLongNoteBonus(1, 5, 3, kJudgePerfect);
  EXPECT_DOUBLE_EQ(status.longnote_bonus_p1[5], w * 0.75);
  // Held 4 is a good start, 0.3, and the other note is a great, 0.75. The bonus grows by the
  // product of both fractions, kept separately for each side and lane.
  status.AddLongNoteBonus(2, 5, 4, kJudgeGreat);
  EXPECT_DOUBLE_EQ(status.longnote_bonus_p2[5], 0.75 * w * 0.3);
  status.AddLongNoteBonus(1, 6, 9, kJudgePerfect);  // not a held value: no change
  EXPECT_EQ(status.longnote_bonus_p1[6], 0);
  const int32_t before = status.score;
  // Taken after the great start, which stepped it from 100 by 450 / 2 = 225 to 325. Paying the
  // bonus does not step it again.
  const double m = status.score_multiplier;
  status.EndLongNote(1, 5, kJudgeGreat);
  // The first 0.75 is already in the stored bonus, from the great start; the second is the great
  // release. The payout is floored once, as a single gain.
  EXPECT_EQ(status.score, before + static_cast<int32_t>(std::floor(m * w * 0.75 * 0.75 * 0.01)));
  EXPECT_EQ(status.longnote_bonus_p1[5], 0);
  const int32_t after = status.score;
  status.EndLongNote(2, 5, kJudgeMiss);  // miss pays nothing, empties it
  EXPECT_EQ(status.score, after);
  EXPECT_EQ(status.longnote_bonus_p2[5], 0);
}

TEST(BMSPlayStatusTest, DecideResultWaitsForEveryNoteThenClassifies) {
  BMSPlayData chart;
  BuildNotes(&chart, 3);
  PlayOption options = OptionsWithLevel(0);
  // Three checks in order: an open note leaves the play undecided, an unbroken combo is classed by
  // its worst kind, and everything else depends on the gauge against the clear line of 8000, which
  // itself counts as cleared.
  struct Case {
    std::vector<int> kinds;
    double gauge;
    int result;
  } cases[] = {
      {{0, 1, 0}, 10000, kResultAllCool},
      {{0, 2, 1}, 0, kResultAllGreat},  // a full combo clears whatever the gauge
      {{3, 0, 0}, 0, kResultFullCombo},
      {{0, 0, 4}, 8000, kResultClear},
      {{0, 0, 5}, 7999, kResultFailed},
      {{0, 6, 0}, 10000, kResultUndecided},  // a poor consumes no note
      {{0, 6, 0, 0}, 10000, kResultClear},
  };
  for (const Case& c : cases) {
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    for (int k : c.kinds) status.AddJudge(k, 0, false);
    // AddJudge moves the gauge, so the wanted value is set only after the last judgement.
    status.gauge = c.gauge;
    EXPECT_EQ(status.DecideResult(), c.result) << ::testing::PrintToString(c.kinds);
  }
}

TEST(BMSPlayStatusTest, ALongNoteEndedWithPoorStillConsumesItsNote) {
  BMSPlayData chart;
  BuildNotes(&chart, 2);
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  status.AddJudge(kJudgePerfect, 0, false);
  // The start consumes nothing, and neither does the poor that follows, so only one of the two
  // notes is used up when the result is first asked.
  status.AddJudge(kJudgePerfect, 0, true);
  status.AddJudge(kJudgePoor, 0, false);  // released far too early
  EXPECT_EQ(status.DecideResult(), kResultUndecided);
  // AddJudge cannot tell a poor release from a stray poor press, which leaves its note open.
  // EndLongNote consumes the note here; without that the play would never be decided.
  status.EndLongNote(1, 1, kJudgePoor);
  status.gauge = 10000;
  // Both notes are consumed, but the poor rules out a full combo, so the gauge decides.
  EXPECT_EQ(status.DecideResult(), kResultClear);
}

TEST(BMSPlayStatusTest, SetResultScalesTheScoreByGaugeAndLevelBonus) {
  BMSPlayData chart;
  BuildNotes(&chart, 2);
  struct Case {
    int level;
    double gauge;
    bool all_miss;
    int expected_result;
    double factor;
  } cases[] = {
      {0, 10000, false, kResultAllCool, 1.0},
      {1, 10000, false, kResultAllCool, 0.5},
      {2, 10000, false, kResultAllCool, 1.5},
      {2, 5000, true, kResultFailed, 0.5},  // failed: factor 1, still scaled by the gauge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    PlayOption options = OptionsWithLevel(c.level);
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    // The 1.5 is still expected with this flag cleared, so the level factor does not come from it.
    status.hard = false;
    for (int i = 0; i < 2; ++i) status.AddJudge(c.all_miss ? kJudgeMiss : kJudgePerfect, 0, false);
    // An odd score makes the flooring visible: 1001 x 0.5 = 500.5 gives 500, and 1001 x 1.5 =
    // 1501.5 gives 1501.
    status.score = 1001;
    status.gauge = c.gauge;
    status.SetResult(options);
    EXPECT_EQ(status.result, c.expected_result);
    EXPECT_EQ(status.score, static_cast<int32_t>(std::floor(1001 * c.factor)));
  }

  // Scores past 2^31 and 2^32 (a chart of some 72,000 notes and more) stay
  // whole through the scaling.
  PlayOption options = OptionsWithLevel(0);
  // The first value lies between 2^31 and 2^32, the second above 2^32. Neither fits a float
  // exactly, while a double holds both, so the scaling has to stay in double and 64-bit integers.
  for (int64_t score : {int64_t{2443684737}, int64_t{9876543210}}) {
    BMSPlayStatus status;
    status.PrepareForPlay(&chart, &options);
    status.AddJudge(kJudgePerfect, 0, false);
    status.score = score - 1;
    // The second of two notes, so the play is complete and all cool, and the full gauge gives a
    // scaling of exactly 1.
    status.AddJudge(kJudgePerfect, 0, false);  // adds more on top
    EXPECT_GT(status.score, score - 1);
    status.score = score;
    status.gauge = 10000;
    status.SetResult(options);
    EXPECT_EQ(status.score, score);
  }
}

TEST(BMSPlayStatusTest, AnAbortedPlayFailsWithScoreZeroAndRankE) {
  BMSPlayData chart;
  BuildNotes(&chart, 2);
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  status.AddJudge(kJudgePerfect, 0, false);
  status.AddJudge(kJudgePerfect, 0, false);
  // Must be set before SetResult, which otherwise would class these two perfects as all cool.
  status.aborted = true;
  status.SetResult(options);
  EXPECT_EQ(status.result, kResultFailed);
  EXPECT_EQ(status.score, 0);
  // The rank is forced to the lowest although the play rate has reached its maximum.
  EXPECT_EQ(status.playrank, 8);
  EXPECT_DOUBLE_EQ(status.judge_rate[0], 100);  // the rates are still computed
}

TEST(BMSPlayStatusTest, PlayRankBoundaries) {
  struct Case {
    double rate;
    int rank;
  } cases[] = {{10000, 0}, {9999.9, 1}, {9800, 1}, {9799.9, 2}, {9500, 2},   {9000, 3}, {8500, 4},
               {8000, 5},  {7999.9, 6}, {7000, 6}, {5000, 7},   {4999.9, 8}, {0, 8}};
  for (const Case& c : cases) EXPECT_EQ(PlayRankOfRate(c.rate), c.rank) << c.rate;
  EXPECT_STREQ(PlayRankName(0), "ssss");
  EXPECT_STREQ(PlayRankName(8), "e");
}

TEST(BMSPlayStatusTest, AChartWithoutNotesKeepsThePreviousStepsAndIsAllCoolAtOnce) {
  BMSPlayData full, empty;
  BuildNotes(&full, 5);
  ChartBuilder(120).Build(&empty);
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&full, &options);
  // Copies, so the second PrepareForPlay cannot change what it is compared with. For five notes
  // the perfect step is 900 / 5 = 180.
  const auto steps = status.multiplier_step;
  const auto deltas = status.gauge_delta;
  // The per-note values divide by the note count, so with zero notes the tables are left as the
  // last chart set them.
  status.PrepareForPlay(&empty, &options);
  EXPECT_EQ(status.notes_count, 0);
  EXPECT_EQ(status.multiplier_step, steps);
  EXPECT_EQ(status.gauge_delta, deltas);
  // Zero of zero notes are open and none was judged badly, so the play counts as complete from the
  // start.
  EXPECT_EQ(status.DecideResult(), kResultAllCool);
  status.SetResult(options);
  // Zero rather than the NaN that 0 / 0 would give.
  EXPECT_EQ(status.combo_rate, 0);
  EXPECT_EQ(status.judge_rate[0], 0);
}

TEST(BMSPlayStatusTest, PrepareForPlayClearsTheLastPlay) {
  BMSPlayData chart;
  BuildNotes(&chart, 3);
  chart.info.title = "T";
  chart.info.difficulty = 4;
  PlayOption options = OptionsWithLevel(0);
  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  status.AddJudge(kJudgeGood, 500, true);
  status.AddLongNoteBonus(1, 3, 1, kJudgePerfect);  // left held by an aborted play
  status.HitMine(3);
  status.aborted = true;
  status.SetResult(options);
  // The same object is prepared again after a full play, so every field a play touches must be
  // reset here or it leaks into the next one.
  status.PrepareForPlay(&chart, &options);
  EXPECT_EQ(status.title, "T");
  EXPECT_EQ(status.difficulty, 4);
  EXPECT_EQ(status.score, 0);
  EXPECT_EQ(status.mine_count, 0);
  EXPECT_EQ(status.longnote_bonus_p1[3], 0);
  EXPECT_EQ(status.score_multiplier, 100);
  EXPECT_EQ(status.result, kResultUndecided);
  EXPECT_EQ(status.playrank, 8);
  EXPECT_FALSE(status.aborted);
  // -1 means no judgement is on show; a shown kind is stored as kind + 1.
  EXPECT_EQ(status.last_judge_display, -1);
  EXPECT_EQ(status.gauge, 2500);
}

TEST(BMSPlayStatusTest, AddJudgeShowsTheJudgementForOneSecond) {
  BMSPlayStatus status;
  status.AddJudge(kJudgeGreat, 4000, false);
  // Great is kind 2, shown as 3, until 4000 + 1000 ms. No chart is prepared, so the display does
  // not depend on one.
  EXPECT_EQ(status.last_judge_display, 3);
  EXPECT_EQ(status.last_judge_until, 5000u);
  status.AddJudge(kJudgeMiss, 4100, false);
  EXPECT_EQ(status.last_judge_display, 6);
  status.AddJudge(kJudgePoor, 4200, false);
  // A poor is kind 6 but is shown with the miss value 6, not 7.
  EXPECT_EQ(status.last_judge_display, 6);
}

}  // namespace
}  // namespace q2
