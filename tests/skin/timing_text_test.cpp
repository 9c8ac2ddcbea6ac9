// The texts the timing elements of the play and result screens show.
#include <gtest/gtest.h>

#include "play/bms_play_status.h"
#include "skin/play_timing.h"
#include "skin/result_timing.h"

namespace q2 {
namespace {

TEST(TimingTextTest, FastSlowWithOrWithoutTheMs) {
  EXPECT_EQ(TimingText(BMSPlayStatus::kTimingFast, -12.4, true), "FAST 12ms");
  EXPECT_EQ(TimingText(BMSPlayStatus::kTimingSlow, 3.5, true), "SLOW 4ms");
  EXPECT_EQ(TimingText(BMSPlayStatus::kTimingSlow, 3.5, false), "SLOW");
  EXPECT_EQ(TimingText(BMSPlayStatus::kTimingNone, 3.5, true), "");
  EXPECT_EQ(TimingText(BMSPlayStatus::kTimingFast, -1e300, true), "FAST 99999ms");
}

TEST(TimingTextTest, GapToTheBestsPaceAndTheRunningRate) {
  BMSPlayStatus s;
  s.notes_count = 100;
  EXPECT_EQ(BestGapText(s, -1), "");  // no best
  // With no note judged yet the pace is 0, whatever the best score.
  EXPECT_EQ(BestGapText(s, 240), "+0");
  s.judge_count[kJudgePerfect] = 10;
  s.judge_count[kJudgeGreat] = 10;
  s.ex_score = 50;
  s.play_rate = (10 * 10000.0 + 10 * 5000.0) / 100;
  // The best's pace after 20 of 100 notes: 240 x 0.2 = 48.
  EXPECT_EQ(BestGapText(s, 240), "+2");
  EXPECT_EQ(BestGapText(s, 300), "-10");
  // The running rate divides by the notes judged so far, not by all 100: 150000 points over 20
  // notes is 7500 a note, or 75 percent.
  EXPECT_DOUBLE_EQ(RunningRate(s), 75.0);
  EXPECT_DOUBLE_EQ(RunningRate(BMSPlayStatus()), 0.0);
}

TEST(TimingTextTest, ResultFigures) {
  EXPECT_EQ(SignedMsText(8.14), "+8.1ms");
  EXPECT_EQ(SignedMsText(-4), "-4.0ms");
  EXPECT_EQ(MsText(23.04), "23.0ms");
  // A negative spread has no meaning here and is shown as zero.
  EXPECT_EQ(MsText(-1), "0.0ms");
  EXPECT_EQ(SignedCountText(0), "+0");
  EXPECT_EQ(SignedCountText(-46772), "-46772");
}

}  // namespace
}  // namespace q2
