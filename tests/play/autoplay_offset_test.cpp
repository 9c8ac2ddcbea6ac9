// The judge offset moves every key change before it is judged; the autoplay
// source hands its presses out as the play clock reaches them.
#include <gtest/gtest.h>

#include "chart/chart_timing.h"
#include "play/autoplay_source.h"
#include "play/headless_play.h"
#include "tests/play/replay_util.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;
using q2test::TicksAt;

// The note sits at 1000 ms, and only the press time less the offset counts: 1040 with offset 40
// lands on 1000 and is perfect, while 1000 with offset 40 becomes 960 and drops to great.
TEST(JudgeOffsetTest, ChangesAreJudgedAtTheirStampMinusTheOffset) {
  struct Case {
    int press_ms;  // chart time of the press
    int offset_ms;
    int kind;
  } cases[] = {
      {1040, 0, kJudgeGreat},  {1040, 40, kJudgePerfect}, {960, -40, kJudgePerfect},
      {1000, 40, kJudgeGreat}, {1000, 0, kJudgePerfect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.press_ms) + " offset " + std::to_string(c.offset_ms));
    BMSPlayData chart;
    ChartBuilder(120).Note(1, 1, TicksAt(120, 1000)).Build(&chart);
    PlayOption options = q2test::OptionsWithLevel(0);
    HeadlessPlayer player(chart, options);
    player.context().judge_offset_ms = c.offset_ms;
    player.Queue({{double(c.press_ms), 1, 1, true}, {double(c.press_ms) + 20, 1, 1, false}});
    ASSERT_TRUE(player.RunToEnd());
    // The release 20 ms after the press must add no judgement of its own.
    ASSERT_EQ(player.judgements().size(), 1u);
    EXPECT_EQ(player.judgements()[0].kind, c.kind);
    // The judgement carries the shifted time on the player's clock, not the raw time of the press.
    EXPECT_EQ(player.judgements()[0].ms, player.ClockMs(c.press_ms - c.offset_ms));
  }
}

TEST(AutoplaySourceTest, PressesComeOutWhenDueWithTheirDueStamps) {
  BMSPlayData chart;
  ChartBuilder(120).Note(1, 2, TicksAt(120, 500)).Note(2, 3, TicksAt(120, 800)).Build(&chart);
  BMSPlayStatus status;
  PlayContext play;
  play.Reset(&chart, &status);
  ManualClock clock(5000);
  const ChartTimeMap times(chart);
  AutoplayKeySource source(play, clock, AutoplayScript(chart, [&](double position) {
                             return times.TimeMsAt(position);
                           }));
  InputChange change;
  EXPECT_FALSE(source.NextChange(&change));  // the play has not started
  play.started = true;
  play.start_ms = 5000;
  // Chart position 0 comes this long after start_ms, so a note's due stamp is start_ms + lead_in +
  // its chart time.
  const uint32_t lead_in = uint32_t(play.time_map.TimeAtPosition(0));
  // One millisecond before the first note at 500 ms, so nothing is due yet.
  clock.Set(5000 + lead_in + 499);
  EXPECT_FALSE(source.NextChange(&change));
  // The clock jumps past both notes at once; the changes must still come out in order, stamped 500
  // and 800 after the lead-in rather than 2000.
  clock.Set(5000 + lead_in + 2000);
  std::vector<InputChange> out;
  while (source.NextChange(&change)) out.push_back(change);
  // A press and a release for each of the two notes.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].ms, 5000 + lead_in + 500);
  EXPECT_EQ(out[0].code, AutoplayCode(1, 2));
  EXPECT_TRUE(out[0].down);
  EXPECT_FALSE(out[1].down);
  EXPECT_EQ(out[2].code, AutoplayCode(2, 3));
  EXPECT_EQ(out[2].ms, 5000 + lead_in + 800);
}

}  // namespace
}  // namespace q2
