// Orders and marks the object builder must leave in the final lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/bms_play_data.h"
#include "tests/chart/load_chart_text.h"

namespace q2 {
namespace {

using q2test::LoadChartText;

TEST(ObjectOrderTest, BackgroundSoundsAtOneTickKeepTheExchangeOrder) {
  // Reading order 01@1260, 02@1260, 09@0, 02@1260: the first round
  // exchanges 01 with 09, so 02 ends before 01; the second 02 is a duplicate.
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#00001:0001\n#00001:0002\n#00001:09\n#00001:0002\n", &data));
  std::vector<int> ids;
  std::vector<double> positions;
  for (const BgmEvent& e : data.c01_bgm.items) {
    ids.push_back(e.sound_id);
    positions.push_back(e.position);
  }
  EXPECT_EQ(ids, (std::vector<int>{9, 2, 1}));
  EXPECT_EQ(positions, (std::vector<double>{0, 1260, 1260}));
}

}  // namespace
}  // namespace q2
