// A play skin of one layout drawing a chart of another: every lane of the
// chart's layout gets graphics inside the skin's playfield, and the skin's
// own lanes come back for its own layout.
#include "skin/play_lane_fit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "skin/play_skin.h"

namespace q2 {
namespace {

float NoteLeft(const PlaySkin& skin, const LayoutLane& lane) {
  return skin.lane(lane.side, lane.lane).normal.offset.x;
}

TEST(PlayLaneFitTest, TheNineButtonSkinDrawsEveryLaneOfTheOtherLayouts) {
  const std::string path = std::string(Q2_BINARY_DIR) + "/dist/Paper Parade 3/skin/play.xml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "runtime tree not staged";
  PlaySkin skin(path, "", nullptr);
  ASSERT_EQ(skin.layout(), GameLayout::kNineButton);
  const PlayLaneSkin own_first = skin.lane(1, 1);
  const float left = NoteLeft(skin, {1, 1, 1, false});
  const float right = NoteLeft(skin, {2, 5, 9, false}) + 40;  // the ninth note is 40 px wide
  for (GameLayout layout :
       {GameLayout::k5Key, GameLayout::k7Key, GameLayout::k10Key, GameLayout::k14Key}) {
    SCOPED_TRACE(GameLayoutName(layout));
    skin.FitLanesTo(layout);
    float previous = left - 1;
    for (const LayoutLane& lane : GameLayoutLanes(layout)) {
      const PlayLaneSkin& fitted = skin.lane(lane.side, lane.lane);
      EXPECT_GE(fitted.normal.animation_index, 0) << lane.side << ":" << lane.lane;
      EXPECT_GE(fitted.long_note.animation_index[1], 0);
      EXPECT_GE(fitted.explosion[0].animation_index, 0);
      // Left to right inside the skin's own playfield, each graphic moved
      // with its note.
      const float x = NoteLeft(skin, lane);
      EXPECT_GT(x, previous);
      EXPECT_GE(x + 20, left);
      EXPECT_LE(x + 20, right);
      EXPECT_FLOAT_EQ(fitted.long_note.offset.x, x);
      previous = x;
    }
  }
  // Back to its own layout: its own lanes, as read.
  skin.FitLanesTo(GameLayout::kNineButton);
  EXPECT_FLOAT_EQ(skin.lane(1, 1).normal.offset.x, own_first.normal.offset.x);
  EXPECT_FLOAT_EQ(skin.lane(1, 1).explosion[0].position.x, own_first.explosion[0].position.x);
  EXPECT_LT(skin.lane(1, 6).normal.animation_index, 0);  // no scratch of its own
}

// A chart whose notes lie only on lanes the skin draws keeps the skin's own
// lanes; one note on a lane it lacks (the scratch) fits them.
TEST(PlayLaneFitTest, AChartOnTheSkinsOwnLanesKeepsThem) {
  const std::string path = std::string(Q2_BINARY_DIR) + "/dist/Paper Parade 3/skin/play.xml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "runtime tree not staged";
  PlaySkin skin(path, "", nullptr);
  const float own = skin.lane(1, 3).normal.offset.x;
  BMSPlayData chart;
  chart.info.layout = GameLayout::k5Key;
  chart.lane(1, 1).objects.push_back(PlayObject{});
  chart.mine_lane(1, 3).mines.push_back(MineObject{});
  skin.FitLanesTo(GameLayout::k5Key, &chart);
  EXPECT_FLOAT_EQ(skin.lane(1, 3).normal.offset.x, own);
  EXPECT_LT(skin.lane(1, 6).normal.animation_index, 0);
  chart.lane(1, 6).objects.push_back(PlayObject{});
  skin.FitLanesTo(GameLayout::k5Key, &chart);
  EXPECT_GE(skin.lane(1, 6).normal.animation_index, 0);
  EXPECT_NE(skin.lane(1, 3).normal.offset.x, own);
}

TEST(PlayLaneFitTest, ASkinWithoutNotesOnlyChangesTheLaneLists) {
  PlaySkin skin("/nonexistent/skin.xml", "", nullptr);
  skin.FitLanesTo(GameLayout::k7Key);
  EXPECT_LT(skin.lane(1, 6).normal.animation_index, 0);
  skin.FitLanesTo(GameLayout::kNineButton);
  EXPECT_LT(skin.lane(1, 1).normal.animation_index, 0);
}

}  // namespace
}  // namespace q2
