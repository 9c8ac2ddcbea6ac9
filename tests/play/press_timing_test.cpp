// The timing of presses (fast/slow from the judgement's exact times), the
// gauge history, the end once every note is judged, the green number and
// the lane cover settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "chart/chart_timing.h"
#include "play/green_number.h"
#include "play/headless_play.h"
#include "play/lane_cover_settings.h"
#include "play/play_time_map.h"
#include "tests/play/replay_util.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;

// Notes a beat apart at 120 BPM, a tempo change to 240 and a one-measure
// stop (1000 ms at 240) between them, so that every note falls on a whole
// millisecond but the ticks per ms differ along the chart.
void BuildTimingChart(BMSPlayData* chart) {
  ChartBuilder b(120);
  for (int i = 0; i < 6; ++i) b.Note(1, 1 + i % 3, 630.0 * (i + 2));
  b.Tempo(2520 * 2, 240);
  for (int i = 0; i < 6; ++i) b.Note(1, 1 + i % 3, 2520 * 2 + 630.0 * (i + 1));
  b.Stop(2520 * 4, 192);
  for (int i = 0; i < 4; ++i) b.Note(2, 2 + i % 2, 2520 * 4 + 630.0 * (i + 1));
  b.Build(chart);
}

// A presses script pressing every note of `chart` `shift_ms` after its time.
std::string ShiftedPresses(BMSPlayData& chart, double shift_ms) {
  const ChartTimeMap times(chart);
  std::string script;
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
      for (const PlayObject& o : chart.lane(side, lane).objects) {
        const double at = times.TimeMsAt(o.position) + shift_ms;
        const std::string where = " " + std::to_string(side) + " " + std::to_string(lane);
        script += std::to_string(at) + where + " down\n";
        script += std::to_string(at + 40) + where + " up\n";
      }
    }
  }
  return script;
}

TEST(PressTimingTest, ShiftedPressesGiveThatManyFastOrSlowAndTheirMean) {
  for (double shift : {20.0, -20.0, 0.0}) {
    SCOPED_TRACE(shift);
    BMSPlayData chart;
    BuildTimingChart(&chart);
    const int notes = 16;
    const HeadlessPlayResult r = q2test::Replay(chart, ShiftedPresses(chart, shift));
    const BMSPlayStatus& s = r.status;
    ASSERT_EQ(s.press_offsets.size(), size_t(notes));
    EXPECT_EQ(s.slow_count, shift > 0 ? notes : 0);
    EXPECT_EQ(s.fast_count, shift < 0 ? notes : 0);
    // 20 ms is outside the perfect window (0.15 x BPM ticks, 14.3 ms).
    EXPECT_EQ(s.judge_count[kJudgePerfect], shift == 0 ? notes : 0);
    EXPECT_NEAR(s.OffsetMeanMs(), shift, 1e-3);
    EXPECT_NEAR(s.OffsetSdMs(), 0, 1e-3);
    int with_offset = 0;
    for (const JudgementRecord& j : r.judgements) {
      if (!j.has_offset) continue;
      ++with_offset;
      EXPECT_NEAR(j.offset_ms, shift, 1e-3);
    }
    EXPECT_EQ(with_offset, notes);
    if (shift != 0) {
      EXPECT_EQ(s.last_timing, shift > 0 ? BMSPlayStatus::kTimingSlow : BMSPlayStatus::kTimingFast);
      EXPECT_NEAR(s.last_offset_ms, shift, 1e-3);
    }
  }
}

TEST(PressTimingTest, OffsetsFollowTheTimeMapNotThePassesOrTicks) {
  // A note where a stop holds the position: any press during the stop is
  // on time; a press after the stop is late by the time since its end.
  BMSPlayData chart;
  ChartBuilder(120).Stop(2520, 192).Note(1, 1, 2520).Note(1, 2, 2520).Build(&chart);
  const ChartTimeMap times(chart);
  const double at = times.TimeMsAt(2520);  // 2000 ms; the stop lasts 2000 ms
  const std::string script = std::to_string(at + 900) + " 1 1 down\n" + std::to_string(at + 950) +
                             " 1 1 up\n" + std::to_string(at + 2000 + 7) + " 1 2 down\n" +
                             std::to_string(at + 2000 + 60) + " 1 2 up\n";
  const HeadlessPlayResult r = q2test::Replay(chart, script);
  ASSERT_EQ(r.status.press_offsets.size(), 2u);
  EXPECT_FLOAT_EQ(r.status.press_offsets[0], 0.0f);
  EXPECT_NEAR(r.status.press_offsets[1], 7.0, 1e-3);
  EXPECT_EQ(r.status.judge_count[kJudgePerfect], 2);
  EXPECT_EQ(r.status.slow_count, 0);  // perfect presses are neither fast nor slow
}

TEST(PressTimingTest, HistogramMeanAndSpreadOfGivenOffsets) {
  BMSPlayStatus s;
  for (double v : {-30.0, -10.0, -2.0, 0.0, 3.0, 10.0, 60.0}) s.AddPressOffset(kJudgeCool, v, 0);
  s.AddPressOffset(kJudgePoor, -200, 0);  // a poor takes no note: no timing
  s.AddPressOffset(kJudgePerfect, 1, 0);  // counted, neither fast nor slow
  EXPECT_EQ(s.press_offsets.size(), 8u);
  EXPECT_EQ(s.fast_count, 3);
  EXPECT_EQ(s.slow_count, 3);
  EXPECT_NEAR(s.OffsetMeanMs(), 32.0 / 8, 1e-9);
  double sq = 0;
  for (double v : {-30.0, -10.0, -2.0, 0.0, 3.0, 10.0, 60.0, 1.0}) sq += (v - 4) * (v - 4);
  EXPECT_NEAR(s.OffsetSdMs(), std::sqrt(sq / 8), 1e-6);
  // Five bins of 10 ms: -25..-15 .. 15..25, the ends catch the rest.
  const std::vector<int> bins = s.OffsetHistogram(10, 5);
  EXPECT_EQ(bins, (std::vector<int>{1, 1, 4, 1, 1}));
  EXPECT_TRUE(s.OffsetHistogram(0, 5) == std::vector<int>(5, 0));
  EXPECT_TRUE(s.OffsetHistogram(10, 0).empty());
}

TEST(GaugeHistoryTest, SampledEveryHalfSecondOfPlayTimeThenAtTheEnd) {
  BMSPlayData chart;
  ChartBuilder b(120);
  for (int i = 0; i < 8; ++i) b.Note(1, 1 + i % 5, 630.0 * (i + 1));
  b.Build(&chart);
  const HeadlessPlayResult r = q2test::Autoplay(chart);
  const BMSPlayStatus& s = r.status;
  const std::vector<float>& h = s.gauge_history;
  ASSERT_GE(h.size(), 3u);
  // Play time runs from 0 to the last pass; one sample per 500 ms reached
  // (time 0 included) and one at the end.
  const PlayTimeMap map(chart);
  const double end_ms = map.TimeAtPosition(chart.chart_end);
  EXPECT_NEAR(double(h.size() - 1), std::floor(end_ms / 500) + 1, 1.0);
  EXPECT_FLOAT_EQ(h.front(), float(q2test::OptionsWithLevel(0).CurrentGameLevel().gauge_start));
  for (size_t i = 1; i < h.size(); ++i) EXPECT_GE(h[i], h[i - 1]) << i;  // autoplay never drops
  EXPECT_FLOAT_EQ(h.back(), float(s.gauge));
  EXPECT_GT(h.back(), h.front());
}

TEST(PlayEndTest, EndsThreeSecondsAfterTheLastJudgementOrOnRequest) {
  // Background sounds go on for 20 s after the last note.
  auto build = [](BMSPlayData* chart) {
    ChartBuilder(120).Note(1, 1, 1260).Note(1, 2, 2520).Bgm(2520 * 10, 1).Build(chart);
  };
  PlayOption options = q2test::OptionsWithLevel(0);
  const double last_note_ms = 2000;
  {
    BMSPlayData chart;
    build(&chart);
    HeadlessPlayer player(chart, options);
    player.context().end_after_key_silence = true;
    player.Queue(
        {{1000, 1, 1, true}, {1050, 1, 1, false}, {2000, 1, 2, true}, {2050, 1, 2, false}});
    ASSERT_TRUE(player.RunToEnd());
    ASSERT_TRUE(player.context().all_judged);
    const double judged = player.ChartMs(player.context().all_judged_ms);
    EXPECT_GE(judged, last_note_ms);
    EXPECT_LT(judged, last_note_ms + 20);  // the next timeline pass
    EXPECT_NEAR(player.now_chart_ms(), judged + 3000, 17);
  }
  {
    BMSPlayData chart;
    build(&chart);
    HeadlessPlayer player(chart, options);
    EXPECT_FALSE(player.context().RequestFinish());  // nothing judged yet
    player.Queue(
        {{1000, 1, 1, true}, {1050, 1, 1, false}, {2000, 1, 2, true}, {2050, 1, 2, false}});
    ASSERT_FALSE(player.RunUntil(2500));
    ASSERT_TRUE(player.context().RequestFinish());
    ASSERT_TRUE(player.RunUntil(2600));
    EXPECT_EQ(player.status().result, kResultAllCool);
  }
  {
    // Without the setting (headless tools), the play runs to the chart's end.
    BMSPlayData chart;
    build(&chart);
    HeadlessPlayer player(chart, options);
    ASSERT_TRUE(player.RunToEnd());
    EXPECT_GT(player.now_chart_ms(), 20000);
  }
}

TEST(GreenNumberTest, TimeOnScreenAndTheMultiplierForIt) {
  // 120 BPM: 1.26 ticks a ms, 0.126 px a ms at 1.0; 504 px take 4000 ms.
  EXPECT_NEAR(GreenNumberMs(504, 1.0, 120), 4000, 1e-9);
  EXPECT_NEAR(GreenNumberMs(504, 2.0, 240), 1000, 1e-9);
  EXPECT_EQ(GreenNumberMs(504, 1.0, 0), 0);
  EXPECT_EQ(GreenNumberMs(504, 0, 120), 0);
  EXPECT_NEAR(MultiplierForGreenNumber(504, 1000, 120, 0.25, 10, 1), 4.0, 1e-9);
  EXPECT_NEAR(MultiplierForGreenNumber(504, 1000, 60, 0.25, 10, 1), 8.0, 1e-9);
  EXPECT_EQ(MultiplierForGreenNumber(504, 1, 120, 0.25, 10, 1), 10);  // clamped
  EXPECT_EQ(MultiplierForGreenNumber(504, 0, 120, 0.25, 10, 1.5), 1.5);
  EXPECT_NEAR(VisibleLanePixels(500, 200, 100), 350, 1e-9);
  EXPECT_NEAR(VisibleLanePixels(500, 900, 400), 0, 1e-9);  // the lift gives way
  EXPECT_NEAR(VisibleLanePixels(500, -5, 2000), 0, 1e-9);
}

TEST(GreenNumberTest, MainTempoIsTheLongestOneUpToTheLastNote) {
  BMSPlayData chart;
  // 120 for 2 measures (4 s), 200 for 8 measures (9.6 s), then 90 after
  // the last note.
  ChartBuilder(120)
      .Tempo(2520 * 2, 200)
      .Note(1, 1, 2520 * 10)
      .Tempo(2520 * 10, 90)
      .Stop(2520 * 3, 192 * 50)
      .Build(&chart);
  const PlayTimeMap map(chart);
  EXPECT_DOUBLE_EQ(MainBpm(map, chart.last_note_position), 200);
  EXPECT_EQ(MainBpm(PlayTimeMap(), 100), 0);
}

TEST(LaneCoverSettingsTest, KeptPerLayoutClampedAndReadBack) {
  LaneCoverSettings s;
  EXPECT_TRUE(
      s.Parse("<lane_cover><layout name=\"9b\"><cover>250</cover><lift>80</lift></layout>"
              "<layout name=\"7k\"><cover>1200</cover><lift>40</lift></layout>"
              "<layout><cover>5</cover></layout>"
              "<layout name=\"5k\"><cover>x</cover><lift>-3</lift></layout></lane_cover>"));
  EXPECT_EQ(s.Get("9b"), (LaneCover{250, 80}));
  EXPECT_EQ(s.Get("7k"), (LaneCover{1000, 0}));
  EXPECT_EQ(s.Get("5k"), (LaneCover{0, 0}));
  EXPECT_EQ(s.Get("14k"), (LaneCover{0, 0}));
  EXPECT_EQ(s.layouts().size(), 3u);
  EXPECT_FALSE(s.Parse("<system/>"));
  EXPECT_FALSE(s.Parse("<lane_cover>"));
  EXPECT_TRUE(s.layouts().empty());

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("q2_lane_cover_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "lane_cover.xml").string();
  s.Set("9b", {300, 710});
  s.Set("10k", {0, 150});
  ASSERT_TRUE(s.Save(path));
  LaneCoverSettings back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.Get("9b"), (LaneCover{300, 700}));
  EXPECT_EQ(back.Get("10k"), (LaneCover{0, 150}));
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  EXPECT_FALSE(back.Save((dir / "missing" / "x.xml").string()));
  EXPECT_FALSE(back.Load((dir / "none.xml").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace q2
