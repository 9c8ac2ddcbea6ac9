// The timeline pass, through headless plays. Charts at 120 BPM, rank factor
// 1 (windows 14.3 .. 228.6 ms); the timeline passes at chart times 1000 +
// 16k - 1000, i.e. every 16 ms from the play start one second before
// measure 0 (..., 1160, 1176, ...).
#include "play/play_timeline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "play/bms_play_status.h"
#include "play/headless_play.h"
#include "tests/play/replay_util.h"

namespace q2 {
namespace {

using q2test::Autoplay;
using q2test::ChartBuilder;
using q2test::CountEvents;
using q2test::DescribeJudgements;
using q2test::OptionsWithLevel;
using q2test::Replay;
using q2test::TicksAt;
using Lines = std::vector<std::string>;

double At(double ms) {
  return TicksAt(120, ms);
}

TEST(PlayTimelineTest, UnplayedNotesPassAsMisses) {
  struct Case {
    const char* name;
    std::vector<double> notes_ms;
    Lines judgements;
  } cases[] = {
      // Once the position is judge_window[5] past the note.
      {"alone", {1000}, {"1176 1:1 miss"}},
      // Earlier when the next note's judge-from position (1050) is reached.
      {"followed", {1000, 1100}, {"1064 1:1 miss", "1272 1:1 miss"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartBuilder builder(120);
    for (double ms : c.notes_ms) builder.Note(1, 1, At(ms));
    BMSPlayData chart;
    builder.Build(&chart);
    HeadlessPlayResult result = Replay(chart, "");
    EXPECT_EQ(DescribeJudgements(result), c.judgements);
    EXPECT_EQ(result.status.result, kResultFailed);
  }
}

TEST(PlayTimelineTest, ALongNoteHeldIntoTheNextNoteEndsAsSafe) {
  BMSPlayData chart;
  ChartBuilder(120).LongNote(1, 1, At(1000), At(1500)).Note(1, 1, At(1600)).Build(&chart);
  std::vector<PlayEvent> events;
  HeadlessPlayResult result = Replay(chart, "1000 1 1 down\n3000 1 1 up\n", 0, &events);
  // The next note's judge-from position (1550) is reached at the pass of
  // 1560, before the held long note's safe window (1614) runs out; the held
  // key then never presses the next note.
  EXPECT_EQ(DescribeJudgements(result),
            (Lines{"1000 1:1 perfect start", "1560 1:1 safe end", "1784 1:1 miss"}));
  EXPECT_EQ(CountEvents(events, "ln end 1:1 safe"), 1);
}

TEST(PlayTimelineTest, ThePlayEndsAtTheChartEndOnceEveryNoteIsJudged) {
  BMSPlayData chart;
  ChartBuilder(120).Note(1, 1, At(1000)).Build(&chart);  // end: two seconds after the note
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  EXPECT_FALSE(player.RunUntil(2999));
  EXPECT_EQ(player.status().result, kResultFailed);  // decided at the last note
  EXPECT_TRUE(player.RunUntil(3000));
  EXPECT_DOUBLE_EQ(player.now_chart_ms(), 3001);
  EXPECT_EQ(CountEvents(player.context().events, "beat sync"), 1);
}

TEST(PlayTimelineTest, AnEmptyHardGaugeEndsThePlayAtOnce) {
  ChartBuilder builder(120);
  for (int i = 0; i < 20; ++i) builder.Note(1, 1, At(1000 + 100 * i));
  BMSPlayData chart;
  builder.Build(&chart);
  HeadlessPlayResult result = Replay(chart, "", /*level=*/2);
  // 5000 - 7 x 800 empties the gauge.
  EXPECT_TRUE(result.status.failed);
  EXPECT_EQ(result.judgements.size(), 7u);
  EXPECT_LT(result.ChartMs(result.judgements.back().ms), 2000);
  EXPECT_EQ(result.status.result, kResultFailed);
}

TEST(PlayTimelineTest, AutoplayOfAMixedChartIsAllCoolWithItsEffect) {
  BMSPlayData chart;
  ChartBuilder(150)
      .Note(1, 1, 1000)
      .LongNote(1, 2, 1200, 3000)
      .Note(2, 3, 1200)
      .Note(1, 1, 1500)
      .Mine(1, 4, 1800, 30)
      .Build(&chart);
  PlayOption options = OptionsWithLevel(0);
  std::vector<PlayEvent> events;
  HeadlessPlaySettings settings;
  settings.autoplay = true;
  settings.events = &events;
  HeadlessPlayResult result;
  std::string error;
  ASSERT_TRUE(RunHeadlessPlay(chart, options, settings, &result, &error)) << error;
  EXPECT_EQ(result.status.judge_count[kJudgePerfect], 4);
  EXPECT_EQ(result.status.max_combo, 4);
  EXPECT_EQ(result.status.mine_count, 0);
  EXPECT_EQ(result.status.result, kResultAllCool);
  EXPECT_EQ(result.status.playrank, 0);
  EXPECT_EQ(CountEvents(events, "result effect allcool"), 1);
  EXPECT_EQ(CountEvents(events, "ln start 1:2 perfect"), 1);
  EXPECT_EQ(CountEvents(events, "ln end 1:2 perfect"), 1);
  EXPECT_EQ(CountEvents(events, "judgement 1:1 perfect"), 2);
  EXPECT_EQ(CountEvents(events, "combo perfect"), 5);  // 4 notes and the long note's start
}

TEST(PlayTimelineTest, TheJudgementImageIsHiddenASecondAfterTheJudgement) {
  BMSPlayData chart;
  ChartBuilder(120).Note(1, 1, At(1000)).Note(1, 1, At(5000)).Build(&chart);
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  player.Queue({{1000, 1, 1, true}, {1010, 1, 1, false}});
  player.RunUntil(1999);
  EXPECT_EQ(player.status().last_judge_display, 1);
  player.RunUntil(2016);  // the first pass after 2000
  EXPECT_EQ(player.status().last_judge_display, -1);
}

TEST(PlayTimelineTest, CursorsOfMinesKeySoundsAndBackgroundSounds) {
  BMSPlayData chart;
  ChartBuilder(120)
      .Note(1, 1, At(1000), 5)
      .Note(1, 1, At(2000), 6)
      .Mine(1, 3, At(1000), 10)
      .Mine(1, 3, At(2000), 10)
      .Mine(1, 3, At(3000), 10)
      .Bgm(At(1200), 7)
      .Build(&chart);
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  PlayContext& play = player.context();
  player.RunUntil(1499);
  EXPECT_EQ(play.lane_input(1, 1).sound_index, 0);
  EXPECT_EQ(play.bgm_cursor, 1);
  // The first mine is passed once the position is judge_window[2] past it.
  EXPECT_EQ(play.lane_input(1, 3).mine_index, 1);
  EXPECT_EQ(play.mine_hit(1, 3, 0), 1);
  player.RunUntil(1520);  // judge-from of the second note: 1500
  EXPECT_EQ(play.lane_input(1, 1).sound_index, 1);
  player.RunToEnd();
  // The last mine of a lane is never passed this way.
  EXPECT_EQ(play.lane_input(1, 3).mine_index, 2);
  EXPECT_EQ(play.mine_hit(1, 3, 2), 0);
  EXPECT_EQ(player.status().mine_count, 0);
}

// The chart time at which `position` is reached with tempo changes at
// `changes` (position, BPM) from 120 BPM at position 0, summed here
// independently of the engine.
double DueMs(const std::vector<std::pair<double, double>>& changes, double position) {
  double ms = 0, at = 0, bpm = 120;
  for (const auto& [where, tempo] : changes) {
    if (where >= position) break;
    ms += (where - at) / TicksPerSecond(bpm) * 1000;
    at = where;
    bpm = tempo;
  }
  return ms + (position - at) / TicksPerSecond(bpm) * 1000;
}

TEST(PlayTimelineTest, FortyTempoChangesDoNotDrift) {
  // 40 tempo changes, some closer together than one pass, each followed by
  // a note; #RANK 0 (perfect within 5.1 ms).
  std::vector<std::pair<double, double>> changes;
  ChartBuilder builder(120, 0.36);
  double at = 0;
  for (int i = 0; i < 40; ++i) {
    at += i % 3 == 0 ? 40 : 400;  // 40 ticks: a few ms
    const double bpm = 90 + (i * 37) % 200;
    changes.push_back({at, bpm});
    builder.Tempo(at, bpm);
    builder.Note(1, 1 + i % 5, at + 30);
  }
  BMSPlayData chart;
  builder.Build(&chart);
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  std::vector<ScriptedKeyChange> script;
  for (int i = 0; i < 40; ++i) {
    const double due = DueMs(changes, changes[i].first + 30);
    script.push_back({due, 1, 1 + i % 5, true});
    script.push_back({due + 1, 1, 1 + i % 5, false});
  }
  std::stable_sort(script.begin(), script.end(),
                   [](const auto& a, const auto& b) { return a.chart_ms < b.chart_ms; });
  player.Queue(script);
  // At every pass the published position is the exact position of that time
  // (passes fall on chart times 16k - 1000).
  double largest_error = 0;
  for (double pass_ms = 8; pass_ms < DueMs(changes, at + 100); pass_ms += 16) {
    player.RunUntil(pass_ms);
    double lo = 0, hi = at + 10000;  // DueMs inverted by bisection
    for (int k = 0; k < 100; ++k) {
      const double mid = (lo + hi) / 2;
      (DueMs(changes, mid) < pass_ms ? lo : hi) = mid;
    }
    largest_error = std::max(largest_error, std::fabs(player.context().current_position - lo));
  }
  EXPECT_LT(largest_error, 1e-6);
  player.RunToEnd();
  player.Finish();
  EXPECT_EQ(player.status().judge_count[kJudgePerfect], 40);
}

TEST(PlayTimelineTest, StopsHoldThePositionForExactlyTheirLength) {
  // A stop of 192 at 120 BPM holds for 2000 ms; then twenty stops of 1 at
  // 130 BPM, 240000 / 130 / 192 = 9.615 ms each (held for 10 ms, the
  // twentieth note would be 7.7 ms late). At #RANK 0 (perfect within 5.1 ms)
  // every note after them is perfect at its due time: nothing is lost at a
  // stop's start or end.
  ChartBuilder builder(120, 0.36);
  builder.Stop(2520, 192);
  builder.Note(1, 1, 2520 + 630);
  builder.Tempo(5040, 130);
  std::vector<ScriptedKeyChange> script;
  const double stop_ms = 240000.0 / 130 / 192;
  // Measure 1 at 2000 ms, the stop, a beat: 4500 ms.
  script.push_back({4500, 1, 1, true});
  script.push_back({4520, 1, 1, false});
  const double second_measure_ms = 2000 + 2000 + 2000;  // measure 2 starts at 6000
  for (int i = 0; i < 20; ++i) {
    const double position = 5040 + 200.0 * i;
    builder.Stop(position, 1);
    builder.Note(1, 2 + i % 3, position + 100);
    const double due =
        second_measure_ms + (200.0 * i + 100) / TicksPerSecond(130) * 1000 + (i + 1) * stop_ms;
    script.push_back({due, 1, 2 + i % 3, true});
    script.push_back({due + 20, 1, 2 + i % 3, false});
  }
  std::stable_sort(script.begin(), script.end(),
                   [](const auto& a, const auto& b) { return a.chart_ms < b.chart_ms; });
  BMSPlayData chart;
  builder.Build(&chart);
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  player.RunUntil(2000 + 1999);
  EXPECT_EQ(player.context().current_position, 2520);
  EXPECT_NE(player.context().stop_until, 0u);
  player.RunUntil(2000 + 2000 + 16);
  EXPECT_GT(player.context().current_position, 2520);
  EXPECT_EQ(player.context().stop_until, 0u);
  player.Queue(script);
  player.RunToEnd();
  player.Finish();
  EXPECT_EQ(player.status().judge_count[kJudgePerfect], 21);
}

TEST(PlayTimelineTest, AStopLongerThanTheStampRangeEndsAtTheFarthestStampAhead) {
  // At 120 BPM a stop of v holds 1250 * v / 120 ms: about 3e9 ms (past the
  // signed stamp range) and 1e12 ms (past 32 bits).
  for (double value : {2.88e8, 9.6e10}) {
    SCOPED_TRACE(value);
    BMSPlayData chart;
    ChartBuilder(120).Stop(2520, value).Note(1, 1, 2520 + 630).Build(&chart);
    PlayOption options = OptionsWithLevel(0);
    HeadlessPlayer player(chart, options);
    player.RunUntil(2100);
    EXPECT_EQ(player.context().current_position, 2520);
    ASSERT_NE(player.context().stop_until, 0u);
    const uint32_t now = player.ClockMs(player.now_chart_ms());
    EXPECT_GT(static_cast<int32_t>(player.context().stop_until - now), 1000000000);
  }
}

TEST(PlayTimelineTest, AHeadlessPlayLongerThanItsCapFailsInsteadOfRunningOn) {
  // A note 20 s in at 120 BPM, and one measure in at a tempo of 0.001 (four
  // minutes short of three days): both past a cap of 5 s.
  struct Case {
    double bpm;
    double note_position;
  } cases[] = {{120, At(20000)}, {0.001, 2520}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpm);
    BMSPlayData chart;
    ChartBuilder(c.bpm).Note(1, 1, c.note_position).Build(&chart);
    HeadlessPlaySettings settings;
    settings.autoplay = true;
    settings.max_play_ms = 5000;
    settings.overrun_limit_ms = 1000;
    PlayOption options = OptionsWithLevel(0);
    HeadlessPlayResult result;
    std::string error;
    EXPECT_FALSE(RunHeadlessPlay(chart, options, settings, &result, &error));
    EXPECT_EQ(error, "the play did not end within the time limit");
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(result.judgements.empty());
  }
  // Under the default cap the first chart plays to its end.
  BMSPlayData chart;
  ChartBuilder(120).Note(1, 1, At(20000)).Build(&chart);
  EXPECT_TRUE(Autoplay(chart).finished);
}

TEST(PlayTimelineTest, AHeadlessPlayWhoseLeadInNeverEndsStopsAtItsCap) {
  // A tempo of 1e-307 reached during the lead-in (a negative measure length
  // puts it there): measure 0 lies beyond any finite time.
  BMSPlayData chart;
  ChartBuilder(130).Tempo(-630, 1e-307).Note(1, 1, 2520).Build(&chart);
  HeadlessPlaySettings settings;
  settings.autoplay = true;
  settings.max_play_ms = 5000;
  settings.overrun_limit_ms = 1000;
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayResult result;
  std::string error;
  EXPECT_FALSE(RunHeadlessPlay(chart, options, settings, &result, &error));
  EXPECT_EQ(error, "the play did not end within the time limit");
  EXPECT_FALSE(std::isfinite(result.lead_in_ms));
  EXPECT_TRUE(result.judgements.empty());
}

TEST(PlayTimelineTest, TempoAndRankChangesUpdateTheWindowsWhenReached) {
  BMSPlayData chart;
  ChartBuilder(120, 1.0)
      .Tempo(2520, 0)  // skipped
      .Tempo(5040, 240)
      .Rank(7560, 0.5)
      .Rank(8000, 5)  // skipped
      .Note(1, 1, 10080)
      .Build(&chart);
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  player.RunUntil(2500);  // measure 1
  EXPECT_EQ(player.context().current_bpm, 120);
  EXPECT_EQ(player.context().bpm_cursor, 2);
  player.RunUntil(4008);  // measure 2 begins at 4000 ms, now at 240 BPM
  EXPECT_EQ(player.context().current_bpm, 240);
  EXPECT_DOUBLE_EQ(player.context().judge_window[0], 240 * 0.15);
  EXPECT_DOUBLE_EQ(player.context().scroll_factor, 2);
  player.RunUntil(5016);  // measure 3 begins at 5000 ms
  EXPECT_EQ(player.context().current_rank, 0.5);
  EXPECT_DOUBLE_EQ(player.context().judge_window[6], 240 * 2.4 * 0.5);
  // Not moved back to the change: 16 ms past it at 240 BPM.
  EXPECT_DOUBLE_EQ(player.context().current_position, 7560 + 2.52 * 16);
  player.RunUntil(5500);
  EXPECT_EQ(player.context().current_rank, 0.5);
  EXPECT_EQ(player.context().exrank_cursor, 2);
}

}  // namespace
}  // namespace q2
