#include "play/play_time_map.h"

#include <gtest/gtest.h>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "play/play_context.h"
#include "play/play_frame.h"
#include "tests/play/play_test_chart.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;

TEST(PlayTimeMapTest, ConstantTempoMovesFromTheChartStart) {
  BMSPlayData chart;
  ChartBuilder(120).Note(1, 1, 2520).Build(&chart);
  PlayTimeMap map(chart);
  EXPECT_EQ(map.PositionAt(0), -1260);
  EXPECT_EQ(map.PositionAt(-50), -1260);
  EXPECT_DOUBLE_EQ(map.PositionAt(1000), 0);
  EXPECT_DOUBLE_EQ(map.PositionAt(3000), 2520);
  EXPECT_DOUBLE_EQ(map.TimeAtPosition(0), 1000);
  EXPECT_DOUBLE_EQ(map.TimeAtPosition(2520), 3000);
  EXPECT_EQ(map.TimeAtPosition(-5000), 0);
}

TEST(PlayTimeMapTest, TempoChangesCarryTheTimePastTheEvent) {
  // 40 tempo changes, a quarter measure apart, cycling through four tempos.
  const double tempos[4] = {150, 97.5, 222, 180};
  ChartBuilder builder(120);
  for (int i = 0; i < 40; ++i) builder.Tempo(630.0 * i, tempos[i % 4]);
  BMSPlayData chart;
  builder.Build(&chart);
  PlayTimeMap map(chart);

  // The time each change is reached, summed independently.
  double reached = 1000;  // measure 0 after the one-second lead-in at 120 BPM
  for (int i = 0; i < 40; ++i) {
    EXPECT_NEAR(map.TimeAtPosition(630.0 * i), reached, 1e-9) << i;
    // 5 ms after the change the position has moved 5 ms at the new tempo.
    EXPECT_NEAR(map.PositionAt(reached + 5), 630.0 * i + TicksPerSecond(tempos[i % 4]) * 0.005,
                1e-9);
    reached += 630.0 / TicksPerSecond(tempos[i % 4]) * 1000;
  }
  const PlaySegment& last = map.SegmentAt(1e9);
  EXPECT_EQ(last.bpm, tempos[39 % 4]);
  EXPECT_EQ(last.bpm_cursor, 41);
}

TEST(PlayTimeMapTest, StopsLastTheirExactLength) {
  // A stop of 192 at 120 BPM (one measure, 2000 ms) and a stop of 1 at
  // 130 BPM (240000 / 130 / 192 = 9.615... ms, not rounded).
  BMSPlayData chart;
  ChartBuilder(120)
      .Stop(2520, 192)
      .Tempo(5040, 130)
      .Stop(5040, 1)
      .Stop(6000, 0)  // length 0: skipped
      .Build(&chart);
  PlayTimeMap map(chart);
  EXPECT_DOUBLE_EQ(map.TimeAtPosition(2520), 3000);
  EXPECT_EQ(map.PositionAt(3000), 2520);
  EXPECT_EQ(map.PositionAt(4999.5), 2520);
  EXPECT_TRUE(map.SegmentAt(4000).stopped);
  EXPECT_DOUBLE_EQ(map.SegmentAt(4000).stop_end_ms, 5000);
  EXPECT_DOUBLE_EQ(map.PositionAt(5010), 2520 + 1260 * 0.010);
  // The tempo change at the second stop's position comes first: the stop
  // lasts at 130 BPM.
  const double stop_start = 7000;
  EXPECT_DOUBLE_EQ(map.TimeAtPosition(5040), stop_start);
  const double length = 240000.0 / 130 / 192;
  EXPECT_DOUBLE_EQ(map.SegmentAt(stop_start).stop_end_ms, stop_start + length);
  EXPECT_EQ(map.PositionAt(stop_start + length - 0.001), 5040);
  EXPECT_DOUBLE_EQ(map.PositionAt(stop_start + length + 1), 5040 + TicksPerSecond(130) * 0.001);
  EXPECT_NEAR(map.PositionAt(stop_start + length + 10), 5040 + TicksPerSecond(130) * 0.010, 1e-9);
  EXPECT_NEAR(map.TimeAtPosition(6000), stop_start + length + 960 / TicksPerSecond(130) * 1000,
              1e-9);
  EXPECT_EQ(map.SegmentAt(1e9).stop_cursor, 3);
}

TEST(PlayTimeMapTest, InvalidEventsAreSkippedButAdvanceTheirCursor) {
  BMSPlayData chart;
  ChartBuilder(120, 1.0).Tempo(1260, 0).Tempo(2520, -30).Rank(2520, 2.5).Rank(3780, 0.5).Build(
      &chart);
  PlayTimeMap map(chart);
  const PlaySegment& after = map.SegmentAt(map.TimeAtPosition(3000));
  EXPECT_EQ(after.bpm, 120);
  EXPECT_EQ(after.rank, 1.0);
  EXPECT_EQ(after.bpm_cursor, 3);
  EXPECT_EQ(after.rank_cursor, 1);
  // A valid rank change narrows the windows from its position on and does
  // not move the position.
  const double at = map.TimeAtPosition(3780);
  EXPECT_DOUBLE_EQ(at, 1000 + 3000);
  EXPECT_EQ(map.SegmentAt(at).rank, 0.5);
  EXPECT_EQ(map.SegmentAt(at - 0.01).rank, 1.0);
  EXPECT_DOUBLE_EQ(map.PositionAt(at + 100), 3780 + 126);
}

TEST(PlayTimeMapTest, WindowsMatchTheChartFormula) {
  PlayContext play;
  for (double bpm : {60.0, 150.0, 333.3}) {
    for (double rank : {0.36, 1.0, 1.4}) {
      play.SetTempoAndRank(bpm, rank);
      EXPECT_EQ(JudgeWindowsAt(bpm, rank), play.judge_window);
      EXPECT_DOUBLE_EQ(play.scroll_factor, bpm / 120);
    }
  }
}

}  // namespace
}  // namespace q2

namespace q2 {
namespace {

// The frame's chart time (the BGA's clock) is the chart's own time of the
// position: equal to ChartTimeMap's wherever the position moves, and
// running on through a stop.
TEST(PlayFrameChartTime, FollowsTheChartClockThroughTempoAndStops) {
  BMSPlayData chart;
  q2test::ChartBuilder(120).Note(1, 1, 5040).Tempo(2520, 240).Stop(3780, 96).Build(&chart);
  const ChartTimeMap times(chart);
  PlayContext play;
  play.Reset(&chart, nullptr);
  play.started = true;
  play.start_ms = 10000;
  PlayFrame frame;
  play.TakeFrame(10000, 10000, &frame);
  EXPECT_DOUBLE_EQ(frame.chart_ms, -1000);
  for (uint32_t ms : {10500u, 11000u, 12500u, 13000u, 13200u, 13600u, 14200u, 14600u}) {
    play.TakeFrame(ms, ms, &frame);
    EXPECT_NEAR(frame.chart_ms, double(ms) - 11000, 1e-9) << ms;
    // The stop at 3780 (reached at 2500 ms of chart time; 96/192 of a
    // measure at 240 BPM: 500 ms) holds the position; elsewhere the clocks
    // agree.
    const double chart_ms = frame.chart_ms;
    if (chart_ms < 2500 || chart_ms > 3000) {
      EXPECT_NEAR(times.TimeMsAt(frame.position), chart_ms, 1e-6) << ms;
    } else {
      EXPECT_DOUBLE_EQ(frame.position, 3780) << ms;
    }
  }
}

}  // namespace
}  // namespace q2
