#include "chart/bms_play_data.h"

#include <gtest/gtest.h>

namespace q2 {
namespace {

TEST(BMSPlayDataTest, JudgeWindowsScaleWithTempoAndRank) {
  EXPECT_DOUBLE_EQ(JudgeWindowsAt(150, 1.2)[0], 27.0);  // 17.1 ms at 150 BPM
  EXPECT_DOUBLE_EQ(JudgeWindowsAt(300, 1.2)[0], 54.0);
}

TEST(BMSJudgeRangeTest, ParseNeedsSixPiecesAndNeverSetsTheSeventh) {
  BMSJudgeRange five;
  five.Parse("2,2,2,2,2");
  EXPECT_EQ(five.multiplier[0], 1.0);
  BMSJudgeRange seven;
  seven.Parse("1.5,2,3x,,5,6,7");
  EXPECT_EQ(seven.multiplier[0], 1.5);
  EXPECT_EQ(seven.multiplier[2], 3.0);
  EXPECT_EQ(seven.multiplier[3], 0.0);
  EXPECT_EQ(seven.multiplier[5], 6.0);
  EXPECT_EQ(seven.multiplier[6], 1.0);
  // Pieces read as every chart number: no infinite or undefined window.
  BMSJudgeRange odd;
  odd.Parse("inf,nan,0x10,1e400, 2.5,-1");
  EXPECT_EQ(odd.multiplier, (std::array<double, 7>{0.0, 0.0, 0.0, 0.0, 2.5, -1.0, 1.0}));
}

}  // namespace
}  // namespace q2
