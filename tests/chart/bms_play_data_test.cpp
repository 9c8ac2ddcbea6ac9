#include "chart/bms_play_data.h"

#include <gtest/gtest.h>

namespace q2 {
namespace {

TEST(BMSPlayDataTest, JudgeWindowsScaleWithTempoAndRank) {
  BMSPlayData data;
  data.current_bpm = 150;
  data.current_rank = 1.2;
  data.UpdateJudgeWindows();
  EXPECT_DOUBLE_EQ(data.judge_window[0], 27.0);  // 17.1 ms at 150 BPM
  EXPECT_DOUBLE_EQ(data.scroll_factor, 1.25);
  data.current_bpm = 300;
  data.UpdateJudgeWindows();
  EXPECT_DOUBLE_EQ(data.judge_window[0], 54.0);
}

TEST(BMSPlayDataTest, ResetForPlayRestoresStartStateButKeepsInvisibleObjects) {
  BMSPlayData data;
  data.chart_start = -1365;
  data.initial_bpm = 130;
  PlayObject visible, invisible;
  visible.kind = 3;
  invisible.kind = -1;
  data.playobj_data_p1[1].objects = {visible, invisible};
  data.playobj_data_p1[1].target_index = 1;
  data.cEX_eventobject[4].mines.push_back(MineObject{10, 0, 1, 5});
  data.cEX_eventobject[4].mine_index = 1;
  data.current_position = 9999;
  data.ResetForPlay();
  EXPECT_EQ(data.current_position, -1365);
  EXPECT_EQ(data.playobj_data_p1[1].objects[0].kind, 0);
  EXPECT_EQ(data.playobj_data_p1[1].objects[1].kind, -1);
  EXPECT_EQ(data.playobj_data_p1[1].target_index, 0);
  EXPECT_EQ(data.cEX_eventobject[4].mines[0].hit, 0);
  EXPECT_EQ(data.cEX_eventobject[4].mine_index, 0);
  EXPECT_EQ(data.cEX_eventobject[4].count(), 1);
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
