#include "play/difficulty_estimate.h"

#include <gtest/gtest.h>

#include "tests/play/play_test_chart.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;

TEST(DifficultyEstimateTest, OneLaneOfOneHundredNotes) {
  // 100 notes a quarter measure apart from measure 1 at 120 BPM, #TOTAL 200.
  ChartBuilder builder(120);
  builder.Total(2.0);
  for (int i = 0; i < 100; ++i) builder.Note(1, 1, 2520.0 + i * 630);
  BMSPlayData chart;
  builder.Build(&chart);
  DifficultyEstimate e = EstimateDifficulty(chart);
  // From the start (one second before measure 0) to the last note.
  const double playtime = (chart.last_note_position - chart.chart_start) / 1260.0;
  EXPECT_DOUBLE_EQ(e.playtime_sec, playtime);
  EXPECT_DOUBLE_EQ(e.playtime_sec, 52.5);
  EXPECT_EQ(e.lines, 0.5);
  EXPECT_DOUBLE_EQ(e.notes, 0.2);
  EXPECT_DOUBLE_EQ(e.notes_per_total, 0.2);
  EXPECT_EQ(e.judge, 1);
  EXPECT_EQ(e.bpm_range, 0);
  EXPECT_EQ(e.bpm_changes, 0);
  EXPECT_EQ(e.stops, 0);
  EXPECT_DOUBLE_EQ(e.note_density, 100 / 52.5 * 0.2);
  EXPECT_DOUBLE_EQ(e.score_base_rate, 1 + 0.5 + 0.2 + 0.2 + 1 + 100 / 52.5 * 0.2);
}

TEST(DifficultyEstimateTest, EveryTermIsCapped) {
  ChartBuilder builder(120, 0.1);
  builder.Total(0.01);
  // 30 lanes with 400 notes each, half of them long notes, densely packed.
  for (int lane = 0; lane < 30; ++lane) {
    for (int i = 0; i < 400; ++i) {
      const double at = 10.0 * (lane * 400 + i);
      if (i % 2) {
        builder.LongNote(lane < 15 ? 1 : 2, lane % 15, at, at + 1);
      } else {
        builder.Note(lane < 15 ? 1 : 2, lane % 15, at);
      }
    }
  }
  for (int i = 0; i < 11000; ++i) builder.Mine(1, 20, i, 1295);
  for (int i = 0; i < 120; ++i) builder.Stop(i, 1);
  for (int i = 0; i < 30; ++i) builder.Tempo(100.0 + i, i % 2 ? 1000 : 10);
  BMSPlayData chart;
  builder.Build(&chart);
  DifficultyEstimate e = EstimateDifficulty(chart);
  EXPECT_EQ(e.lines, 10);
  EXPECT_EQ(e.notes, 20);
  EXPECT_EQ(e.long_notes, 20);
  EXPECT_EQ(e.mines, 20);
  EXPECT_EQ(e.mine_damage, 20);
  EXPECT_EQ(e.notes_per_total, 20);
  EXPECT_EQ(e.judge, 50);
  EXPECT_EQ(e.bpm_range, 10);
  EXPECT_EQ(e.bpm_changes, 10);
  EXPECT_EQ(e.stops, 10);
  EXPECT_EQ(e.note_density, 10);
  EXPECT_EQ(e.long_note_density, 10);
  EXPECT_DOUBLE_EQ(e.score_base_rate, 1 + 10 + 20 * 5 + 50 + 10 * 5);
}

TEST(DifficultyEstimateTest, TempoRangeAndChanges) {
  struct Case {
    std::vector<double> tempos;  // after the initial 100 BPM, one per measure
    double range;
    int changes;
  } cases[] = {
      {{150}, 0.75, 0},            // 150 < 2 x 100: no change term
      {{250, 100, 120}, 1.25, 2},  // step (250 - 100) / 4 = 37.5
      {{200}, 1.0, 1},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    ChartBuilder builder(100);
    for (size_t i = 0; i < c.tempos.size(); ++i) builder.Tempo(2520.0 * (i + 1), c.tempos[i]);
    builder.Note(1, 1, 2520.0 * (c.tempos.size() + 1));
    BMSPlayData chart;
    builder.Build(&chart);
    DifficultyEstimate e = EstimateDifficulty(chart);
    SCOPED_TRACE(::testing::PrintToString(c.tempos));
    EXPECT_DOUBLE_EQ(e.bpm_range, c.range);
    EXPECT_EQ(e.tempo_changes, c.changes);
    EXPECT_DOUBLE_EQ(e.bpm_changes, c.changes * 0.5);
  }
}

TEST(DifficultyEstimateTest, PlaytimeFollowsTheTempoUpToTheLastNote) {
  // 120 BPM for the lead-in and measure 0, then 240 BPM; a tempo after the
  // last note neither adds time nor widens the range.
  BMSPlayData chart;
  ChartBuilder(120).Tempo(2520, 240).Note(1, 1, 2520 * 3).Tempo(2520 * 4, 960).Build(&chart);
  DifficultyEstimate e = EstimateDifficulty(chart);
  EXPECT_DOUBLE_EQ(e.playtime_sec, 1 + 2 + 2);
  EXPECT_EQ(e.highest_bpm, 240);
  EXPECT_DOUBLE_EQ(e.bpm_range, 1.0);
  EXPECT_EQ(e.tempo_changes, 2);  // K counts over the whole list
}

TEST(DifficultyEstimateTest, ATempoChangeAtTheLastNoteEndsTheWalkUnseen) {
  // The segment of the 100 BPM entry already reaches the last note, so the
  // 300 BPM entry standing on it is never walked: no range, and with the
  // highest still 100 no change term either. Playtime from the start 1050
  // ticks before measure 0: 3570 / 2520 x 2.4 s = 3.4 s.
  BMSPlayData chart;
  ChartBuilder(100).Note(1, 1, 2520).Tempo(2520, 300).Build(&chart);
  DifficultyEstimate e = EstimateDifficulty(chart);
  EXPECT_DOUBLE_EQ(e.playtime_sec, 3.4);
  EXPECT_EQ(e.highest_bpm, 100);
  EXPECT_EQ(e.bpm_range, 0);
  EXPECT_EQ(e.tempo_changes, 0);
  EXPECT_DOUBLE_EQ(e.note_density, 1 / 3.4 * 0.2);
}

TEST(DifficultyEstimateTest, NoNotesLeavesOnlyTheChartTerms) {
  // Without notes the tempo walk ends at position 0, so the tempo change
  // after it widens no range.
  BMSPlayData chart;
  ChartBuilder(100).Tempo(2520, 150).Stop(100, 48).Mine(1, 1, 100, 300).Build(&chart);
  DifficultyEstimate e = EstimateDifficulty(chart);
  EXPECT_EQ(e.counts.notes, 0);
  EXPECT_EQ(e.notes_per_total, 0);
  EXPECT_EQ(e.note_density, 0);
  EXPECT_EQ(e.bpm_range, 0);
  EXPECT_DOUBLE_EQ(e.playtime_sec, 1);
  EXPECT_DOUBLE_EQ(e.score_base_rate, 1 + 0 + 0.002 + 0.2 + 1 + 0.1);
}

TEST(DifficultyEstimateTest, CountsSkipInvisibleObjectsAndCapMineDamage) {
  BMSPlayData chart;
  ChartBuilder(120)
      .Note(1, 1, 100)
      .Invisible(1, 2, 200)
      .LongNote(2, 5, 300, 400)
      .Mine(1, 3, 10, 1295)
      .Mine(1, 3, 20, 250)
      .Mine(2, 3, 30, 199)
      .Build(&chart);
  chart.cEX_eventobject[3].mines[0].reserved = 1;  // reserved mines are not counted
  ChartNoteCounts counts = CountChartNotes(chart);
  EXPECT_EQ(counts.notes, 2);
  EXPECT_EQ(counts.long_notes, 1);
  EXPECT_EQ(counts.lines, 2);
  EXPECT_EQ(counts.mines, 2);
  EXPECT_EQ(counts.mine_damage, 700);
}

TEST(DifficultyEstimateTest, ANonPositiveTempoNeitherPlaysNorCounts) {
  BMSPlayData chart;
  ChartBuilder(120).Tempo(2520, 0).Tempo(5040, -5).Note(1, 1, 7560).Build(&chart);
  DifficultyEstimate e = EstimateDifficulty(chart);
  EXPECT_DOUBLE_EQ(e.playtime_sec, 1 + 6);
  EXPECT_EQ(e.lowest_bpm, 120);
  EXPECT_EQ(e.bpm_range, 0);
}

}  // namespace
}  // namespace q2
