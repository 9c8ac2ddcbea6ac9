// Key presses against notes, as replays. Charts run at 120 BPM with rank
// factor 1 unless said otherwise: 1.26 ticks per ms, and the windows are
// 14.3 (perfect), 28.6, 57.1, 85.7, 114.3, 171.4 and 228.6 ms (poor).
//
//   time (ms)    ...  772   886   914  943  971 986 | 1014 1029 1057 1086 1114 1171 1229
//   window           poor  miss  safe good great cool perfect cool great good safe miss poor
#include "play/input_judge.h"

#include <gtest/gtest.h>

#include "play/bms_play_status.h"
#include "play/headless_play.h"
#include "tests/play/replay_util.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;
using q2test::CountEvents;
using q2test::DescribeJudgements;
using q2test::Replay;
using q2test::TicksAt;
using Lines = std::vector<std::string>;

double At(double ms) {
  return TicksAt(120, ms);
}

TEST(InputJudgeTest, APressIsJudgedByItsDistanceToTheNote) {
  struct Case {
    int offset_ms;
    Lines judgements;
  } cases[] = {
      {0, {"1000 1:1 perfect"}},
      {14, {"1014 1:1 perfect"}},
      {-14, {"986 1:1 perfect"}},
      {20, {"1020 1:1 cool"}},
      {-40, {"960 1:1 great"}},
      {80, {"1080 1:1 good"}},
      {-110, {"890 1:1 safe"}},
      {150, {"1150 1:1 miss"}},  // between safe and miss: the note is consumed
      // Between miss and poor: poor, and the note is left to be hit later.
      {-200, {"800 1:1 poor", "1000 1:1 perfect"}},
      // Beyond poor: nothing; the note passes as a miss.
      {-240, {"1000 1:1 perfect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset_ms);
    BMSPlayData chart;
    ChartBuilder(120).Note(1, 1, At(1000)).Build(&chart);
    std::string script = std::to_string(1000 + c.offset_ms) + " 1 1 down\n" +
                         std::to_string(1010 + c.offset_ms) + " 1 1 up\n";
    if (c.offset_ms < -170) script += "1000 1 1 down\n1010 1 1 up\n";
    HeadlessPlayResult result = Replay(chart, script);
    EXPECT_EQ(DescribeJudgements(result), c.judgements);
  }
}

TEST(InputJudgeTest, ALatePoorLeavesTheNoteToBeMissedAndThePlayStillEnds) {
  // The press lands 175 ms late, before the timeline's next pass (1176) has
  // seen the note pass its miss window. The next playable note is close
  // enough to be taken as the next target, and an invisible object just
  // before it keeps the timeline from switching to it earlier. The poor must
  // not skip the unjudged note, which would then never be judged.
  BMSPlayData chart;
  ChartBuilder(120)
      .Note(1, 1, At(1000))
      .Invisible(1, 1, At(1240))
      .Note(1, 1, At(1250))
      .Build(&chart);
  HeadlessPlayResult result =
      Replay(chart, "1175 1 1 down\n1185 1 1 up\n1260 1 1 down\n1270 1 1 up\n");
  EXPECT_EQ(DescribeJudgements(result),
            (Lines{"1175 1:1 poor", "1176 1:1 miss", "1260 1:1 perfect"}));
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.status.result, kResultClear);
}

TEST(InputJudgeTest, LongNotes) {
  struct Case {
    const char* name;
    std::string script;
    Lines judgements;
  } cases[] = {
      {"held to its end",
       "1000 1 1 down\n2000 1 1 up\n",
       {"1000 1:1 perfect start", "2000 1:1 perfect end"}},
      // A release cannot be judged better than the start.
      {"great start, perfect release",
       "1040 1 1 down\n2000 1 1 up\n",
       {"1040 1:1 great start", "2000 1:1 great end"}},
      {"held through",
       "1000 1 1 down\n2600 1 1 up\n",
       {"1000 1:1 perfect start", "2115 1:1 safe end"}},
      {"released 100 ms early",
       "1000 1 1 down\n1900 1 1 up\n",
       {"1000 1:1 perfect start", "1900 1:1 safe end"}},
      {"released 150 ms early",
       "1000 1 1 down\n1850 1 1 up\n",
       {"1000 1:1 perfect start", "1850 1:1 miss end"}},
      {"released 200 ms early",
       "1000 1 1 down\n1800 1 1 up\n",
       {"1000 1:1 perfect start", "1800 1:1 poor end"}},
      {"released far too early",
       "1000 1 1 down\n1500 1 1 up\n",
       {"1000 1:1 perfect start", "1500 1:1 poor end"}},
      {"start missed", "850 1 1 down\n2000 1 1 up\n", {"850 1:1 miss"}},
      // A long note passes at its safe window (114.3 ms), seen by the pass at 1128.
      {"never pressed", "", {"1128 1:1 miss"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BMSPlayData chart;
    ChartBuilder(120).LongNote(1, 1, At(1000), At(2000)).Build(&chart);
    HeadlessPlayResult result = Replay(chart, c.script);
    EXPECT_EQ(DescribeJudgements(result), c.judgements);
    // Every long note is counted exactly once, so the play always ends.
    EXPECT_TRUE(result.finished);
    EXPECT_NE(result.status.result, kResultUndecided);
  }
}

TEST(InputJudgeTest, HitsWhileALongNoteIsHeldGrowItsBonus) {
  BMSPlayData chart;
  ChartBuilder(120)
      .LongNote(1, 1, At(1000), At(3000))
      .Note(1, 2, At(1500))
      .Note(2, 3, At(2000))
      .Build(&chart);
  PlayOption options = q2test::OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  std::vector<ScriptedKeyChange> script;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("1000 1 1 down\n1500 1 2 down\n1510 1 2 up\n"
                     "2010 2 3 down\n2020 2 3 up\n3000 1 1 up\n",
                     &script, &error));
  player.Queue(script);
  player.RunUntil(2100);
  const double w = player.status().score_weight[0];
  // A perfect and a cool (10 ms) while held from a perfect start.
  EXPECT_DOUBLE_EQ(player.status().longnote_bonus_p1[1], w + w);
  EXPECT_EQ(player.status().longnote_bonus_p1[2], 0);  // the pressing lane gets nothing
  const int32_t before = player.status().score;
  const double m = player.status().score_multiplier;
  player.RunUntil(3000);
  EXPECT_EQ(player.status().longnote_bonus_p1[1], 0);
  // The end pays the perfect release: its weight plus the whole bonus.
  EXPECT_GT(player.status().score, before + static_cast<int32_t>(m * 2 * w * 0.01) - 1);
}

TEST(InputJudgeTest, AMineUnderAHeldKeyExplodesOnce) {
  BMSPlayData chart;
  ChartBuilder(120)
      .Note(1, 2, At(500))
      .Mine(1, 3, At(1000), 10)
      .Mine(1, 3, At(3000), 20)
      .Build(&chart);
  // Lane 3 held over the first mine; pressed 100 ms after the second
  // (outside the great window); lane 4 has no mine.
  std::vector<ScriptedKeyChange> presses;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("500 1 2 down\n510 1 2 up\n900 1 3 down\n1200 1 3 up\n"
                     "3100 1 3 down\n3110 1 3 up\n1000 1 4 down\n1010 1 4 up\n",
                     &presses, &error))
      << error;
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  player.Queue(presses);
  player.RunUntil(3500);
  EXPECT_EQ(player.status().mine_count, 1);
  EXPECT_EQ(CountEvents(player.context().events, "mine 1:3"), 1);
  EXPECT_EQ(CountEvents(player.context().events, "mine 1:4"), 0);
  EXPECT_EQ(player.context().mine_hit(1, 3, 0), 1);
  EXPECT_EQ(player.context().mine_hit(1, 3, 1), 0);
  // The chart itself is what it was.
  EXPECT_EQ(chart.cDX_eventobject[3].count(), 2);
}

TEST(InputJudgeTest, TheRePressGuardIgnoresAPressWithin32Ms) {
  struct Case {
    int second_press;
    Lines judgements;
  } cases[] = {
      // 20 ms after the first press: ignored (even though held), the note
      // passes as a miss.
      {1020, {"1000 1:1 perfect", "1192 1:1 miss"}},
      {1040, {"1000 1:1 perfect", "1040 1:1 perfect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_press);
    BMSPlayData chart;
    ChartBuilder(120).Note(1, 1, At(1000)).Note(1, 1, At(c.second_press)).Build(&chart);
    const std::string p = std::to_string(c.second_press);
    HeadlessPlayResult result =
        Replay(chart, "1000 1 1 down\n1010 1 1 up\n" + p + " 1 1 down\n" +
                          std::to_string(c.second_press + 100) + " 1 1 up\n");
    EXPECT_EQ(DescribeJudgements(result), c.judgements);
  }
}

TEST(InputJudgeTest, AKeySeenDownRightAfterItsReleaseStaysReleased) {
  // Held from 700 (too early to judge), released and pressed again within
  // one poll at 1000: that press judges nothing, and the released key beam
  // restarts at every poll until the key is up.
  BMSPlayData chart;
  ChartBuilder(120).Note(1, 1, At(1000)).Build(&chart);
  std::vector<PlayEvent> events;
  HeadlessPlayResult result =
      Replay(chart, "700 1 1 down\n1000 1 1 up\n1000 1 1 down\n1009 1 1 up\n", 0, &events);
  EXPECT_EQ(DescribeJudgements(result), Lines{"1176 1:1 miss"});
  EXPECT_EQ(CountEvents(events, "beam 1:1 held"), 1);
  // At 1000 the release, the re-press and that millisecond's poll; then the
  // polls of 1001..1008.
  EXPECT_EQ(CountEvents(events, "beam 1:1 released"), 11);
}

TEST(InputJudgeTest, ChangesOfOnePassAreEachJudgedAtTheirOwnTime) {
  // Two presses reach the input pass together at 2016 ms of play time; the
  // timeline last ran at 2000. Each is judged at its stamp.
  BMSPlayData chart;
  ChartBuilder(120).Note(1, 1, At(1001)).Note(1, 2, At(1013)).Build(&chart);
  PlayOption options = q2test::OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  player.RunUntil(1000);  // the pass at chart 1000 (play 2000) has run
  const uint32_t base = player.ClockMs(0);
  const LaneChange changes[] = {{base + 1001, 1, 1, true}, {base + 1013, 1, 2, true}};
  InputPass(player.context(), base + 1016, changes);
  ASSERT_EQ(player.judgements().size(), 2u);
  EXPECT_EQ(player.judgements()[0].kind, kJudgePerfect);
  EXPECT_EQ(player.judgements()[0].ms, base + 1001);
  EXPECT_EQ(player.judgements()[1].kind, kJudgePerfect);
}

TEST(InputJudgeTest, PressesWithinTenMsOfTheNoteArePerfectWhateverThePassPhase) {
  // #RANK 2 (factor 1) at a constant tempo: notes at every phase of the
  // 16 ms timeline pass, each pressed up to 10 ms off.
  ChartBuilder builder(137);
  std::string script;
  const int offsets[] = {-10, -7, -3, 0, 4, 8, 10};
  int n = 0;
  for (int i = 0; i < 64; ++i) {
    const int due = 1000 + i * 301;  // 301 ms apart: every phase of 16 ms
    builder.Note(1, 1 + i % 5, TicksAt(137, due));
    const int press = due + offsets[i % 7];
    script += std::to_string(press) + " 1 " + std::to_string(1 + i % 5) + " down\n" +
              std::to_string(press + 30) + " 1 " + std::to_string(1 + i % 5) + " up\n";
    ++n;
  }
  BMSPlayData chart;
  builder.Build(&chart);
  HeadlessPlayResult result = Replay(chart, script);
  EXPECT_EQ(result.status.judge_count[kJudgePerfect], n);
  EXPECT_EQ(result.status.result, kResultAllCool);
}

TEST(PlayContextTest, APlayLeavesTheChartAsLoadedAndResetStartsAfresh) {
  BMSPlayData chart;
  ChartBuilder(120)
      .Note(1, 1, At(1000))
      .Invisible(1, 1, At(1500))
      .Note(1, 1, At(2000))
      .Mine(1, 2, At(1000), 10)
      .Build(&chart);
  std::vector<ScriptedKeyChange> presses;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("1000 1 1 down\n1010 1 1 up\n990 1 2 down\n1010 1 2 up\n", &presses, &error))
      << error;
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  player.Queue(presses);
  ASSERT_TRUE(player.RunToEnd());
  PlayContext& play = player.context();
  EXPECT_EQ(play.judged(1, 1, 0), ObjectJudgedAs(kJudgePerfect));
  EXPECT_EQ(play.judged(1, 1, 1), kObjectInvisible);
  EXPECT_EQ(play.judged(1, 1, 2), kObjectMissed);
  EXPECT_EQ(play.mine_hit(1, 2, 0), 1);
  EXPECT_EQ(play.lane_input(1, 1).target_index, 2);
  EXPECT_GT(play.current_position, 0);
  EXPECT_EQ(play.text_cursor, 0);
  // The chart's objects keep their loaded kinds.
  EXPECT_EQ(chart.lane(1, 1).objects[0].kind, kObjectUnjudged);
  EXPECT_EQ(chart.lane(1, 1).objects[1].kind, kObjectInvisible);

  BMSPlayStatus status;
  status.PrepareForPlay(&chart, &options);
  play.Reset(&chart, &status);
  EXPECT_EQ(play.current_position, chart.chart_start);
  EXPECT_EQ(play.current_bpm, 120);
  EXPECT_EQ(play.judge_window, JudgeWindowsAt(120, 1.0));
  EXPECT_EQ(play.judged(1, 1, 0), kObjectUnjudged);
  EXPECT_EQ(play.judged(1, 1, 1), kObjectInvisible);
  EXPECT_EQ(play.judged(1, 1, 2), kObjectUnjudged);
  EXPECT_EQ(play.mine_hit(1, 2, 0), 0);
  EXPECT_EQ(play.lane_input(1, 1).target_index, 0);
  EXPECT_EQ(play.lane_input(1, 2).mine_index, 0);
  EXPECT_TRUE(play.events.empty());
  EXPECT_FALSE(play.started);
}

}  // namespace
}  // namespace q2
