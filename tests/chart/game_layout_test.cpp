/*
 * Checks how a chart's key layout is found and how the lane arrangements move its notes. Detection
 * writes each small chart to a scratch file and compares the layout from the header scan with the
 * one from the full load, since both must agree. The layout tables are then checked for their
 * names, key files and scratch positions. The arrangement tests give each lane a note with its own
 * sound id, load the chart with arrangement 1 (mirror) or 2 (random), and read the ids back to see
 * which lane each note went to. Scripted draws stand in for chance, so the expected lanes are
 * exact.
 */
#include "chart/game_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_util.h"
#include "chart/bms_info_data.h"
#include "chart/bms_object_builder.h"
#include "chart/bms_play_data.h"
#include "platform/random.h"
#include "tests/chart/load_chart_text.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// The layout of a chart text as the header scan and as the full load find
// it, under `file_name`.
struct Found {
  GameLayout scanned;
  GameLayout loaded;
};
// Writes the text once and reads it along both paths, so a difference between the two results
// comes from the readers and not from the chart. The EXPECT macros are needed because ASSERT
// macros cannot be used in a function that returns a value.
Found FindLayout(const std::string& text, const std::string& file_name) {
  q2test::ScratchDir dir;
  const std::string path = dir.Write(file_name, text);
  BMSInfoData info;
  EXPECT_TRUE(info.ScanHeader(path));
  BMSPlayData data;
  // The load is told through its last argument whether the file name means nine buttons, while the
  // header scan gets just the path and must find that out itself.
  EXPECT_TRUE(data.Load(path, dir.path(), nullptr, nullptr, nullptr, 0, ProcessRandomSource(),
                        IsNineButtonFileName(file_name)));
  return {info.layout, data.info.layout};
}

// In "#00118:01" 001 is the measure and 18 the channel, whose digits are side and lane. Lane 6 is
// the scratch, and lanes 8 and 9 are keys 6 and 7. A first digit of 5 marks a long note and D a
// mine, which both count as use of the lane, while 3 is an invisible note and does not.
TEST(GameLayoutTest, DetectedFromTheLanesTheNotesUse) {
  struct Case {
    const char* name;
    const char* text;
    const char* file;
    GameLayout want;
  } cases[] = {
      {"keys 1-5 only", "#00111:01\n#00115:01\n", "a.bms", GameLayout::k5Key},
      {"keys and scratch", "#00111:01\n#00116:01\n", "a.bms", GameLayout::k5Key},
      {"no notes at all", "#TITLE x\n#00101:01\n", "a.bms", GameLayout::k5Key},
      {"key 6", "#00111:01\n#00118:01\n", "a.bme", GameLayout::k7Key},
      {"key 7 as a long note", "#00111:01\n#00159:0101\n", "a.bme", GameLayout::k7Key},
      {"key 7 as a mine only", "#00111:01\n#001D9:01\n", "a.bme", GameLayout::k7Key},
      {"invisible key 7 does not count", "#00111:01\n#00139:01\n", "a.bme", GameLayout::k5Key},
      {"empty slots do not count", "#00111:01\n#00118:0000\n", "a.bme", GameLayout::k5Key},
      {"both sides, 5 keys", "#00111:01\n#00121:01\n#00126:01\n", "a.bms", GameLayout::k10Key},
      {"both sides, key 6 on side 2", "#00111:01\n#00128:01\n", "a.bme", GameLayout::k14Key},
      {"#PLAYER 3 without side 2", "#PLAYER 3\n#00111:01\n#00119:01\n", "a.bme",
       GameLayout::k14Key},
      {"#PLAYER 3, 5 keys", "#PLAYER 3\n#00111:01\n", "a.bms", GameLayout::k10Key},
      {"nine buttons", "#00111:01\n#00115:01\n#00122:01\n#00125:01\n", "a.bms",
       GameLayout::kNineButton},
      {"side 2 lane 1 is not nine buttons", "#00122:01\n#00121:01\n", "a.bms", GameLayout::k10Key},
      {"side 1 scratch is not nine buttons", "#00122:01\n#00116:01\n", "a.bms", GameLayout::k10Key},
      {"side 1 key 6 is not nine buttons", "#00122:01\n#00118:01\n", "a.bme", GameLayout::k14Key},
      {"a .pms file", "#00111:01\n#00116:01\n#00118:01\n", "a.pms", GameLayout::kNineButton},
      {"a .PMS file", "#00111:01\n#00116:01\n#00118:01\n", "A.PMS", GameLayout::kNineButton},
      {"lower-case ids count", "#00118:0a\n", "a.bme", GameLayout::k7Key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Found found = FindLayout(c.text, c.file);
    // Comparing the names instead of the enum values makes a failure readable, and the std::string
    // makes it a comparison of text.
    EXPECT_EQ(GameLayoutName(found.scanned), std::string(GameLayoutName(c.want)));
    EXPECT_EQ(GameLayoutName(found.loaded), std::string(GameLayoutName(c.want)));
  }
}

TEST(GameLayoutTest, NamesAndKeyFilesRoundTrip) {
  for (GameLayout layout : AllGameLayouts()) {
    GameLayout parsed = GameLayout::k5Key;
    // ASSERT ends the test here if a name is refused, so the comparison below never sees a value
    // that was not parsed.
    ASSERT_TRUE(ParseGameLayout(GameLayoutName(layout), &parsed));
    EXPECT_EQ(parsed, layout);
  }
  GameLayout parsed = GameLayout::k5Key;
  // The short form "14K" is accepted, but a bare number or an empty text must be refused.
  EXPECT_TRUE(ParseGameLayout("14K", &parsed));
  EXPECT_EQ(parsed, GameLayout::k14Key);
  EXPECT_FALSE(ParseGameLayout("7", &parsed));
  EXPECT_FALSE(ParseGameLayout("", &parsed));
  EXPECT_STREQ(GameLayoutKeyFile(GameLayout::k7Key), "7KEY.xml");
  EXPECT_STREQ(GameLayoutKeyFile(GameLayout::kNineButton), "9BUTTON.xml");
}

TEST(GameLayoutTest, ScratchIsOnTheOuterSide) {
  for (GameLayout layout : AllGameLayouts()) {
    std::span<const LayoutLane> lanes = GameLayoutLanes(layout);
    int scratches = 0;
    for (size_t i = 0; i < lanes.size(); ++i) {
      if (!lanes[i].scratch) continue;
      ++scratches;
      EXPECT_EQ(lanes[i].lane, 6);
      // Side 1's scratch is the leftmost lane, side 2's the rightmost.
      EXPECT_EQ(i, lanes[i].side == 1 ? 0u : lanes.size() - 1);
    }
    // Nine buttons have no scratch, double layouts have one for each side, and the others have
    // one. The loop above skips the other lanes, so this count is needed to notice a scratch that
    // is missing.
    EXPECT_EQ(scratches, layout == GameLayout::kNineButton ? 0 : IsDoubleLayout(layout) ? 2 : 1);
  }
}

// The sound id of each (side, lane) listed, -1 for an empty lane.
std::vector<int> LaneSounds(BMSPlayData& data, const std::vector<std::pair<int, int>>& lanes) {
  std::vector<int> out;
  for (auto [side, lane] : lanes) {
    const PlayLane& l = data.lane(side, lane);
    // A lane counts as filled only with exactly one object. Two notes moved into one lane
    // therefore also give -1 and fail the comparison.
    out.push_back(l.count() == 1 ? l.objects[0].sound_id : -1);
  }
  return out;
}

// The order is scratch, then keys 1 to 7, so the ids read back line up with the lanes as a player
// sees them.
const std::vector<std::pair<int, int>> kSeven = {{1, 6}, {1, 1}, {1, 2}, {1, 3},
                                                 {1, 4}, {1, 5}, {1, 8}, {1, 9}};
// The notes have the ids 1 to 8 in the order of kSeven, so an id minus 1 is the key that the note
// came from and 1 is the scratch. The mine on key 6 shows whether mines move along with the notes.
const char kSevenChart[] =
    "#00116:01\n#00111:02\n#00112:03\n#00113:04\n#00114:05\n#00115:06\n#00118:07\n#00119:08\n"
    "#001D8:01\n";

TEST(GameLayoutTest, MirrorReversesTheKeysAndKeepsTheScratch) {
  BMSPlayData data;
  ASSERT_TRUE(q2test::LoadChartText(kSevenChart, &data, 1));
  EXPECT_EQ(data.info.layout, GameLayout::k7Key);
  // The scratch keeps id 1 and the keys read backwards: key 1 now has id 8, which was on key 7.
  EXPECT_EQ(LaneSounds(data, kSeven), (std::vector<int>{1, 8, 7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(data.mine_lane(1, 2).count(), 1);  // key 6's mine went to key 2

  // Doubles: each side mirrors on its own.
  const std::string doubles =
      "#00116:01\n#00111:02\n#00112:03\n#00113:04\n#00114:05\n#00115:06\n"
      "#00121:11\n#00122:12\n#00123:13\n#00124:14\n#00125:15\n#00126:16\n";
  BMSPlayData d;
  ASSERT_TRUE(q2test::LoadChartText(doubles, &d, 1));
  EXPECT_EQ(d.info.layout, GameLayout::k10Key);
  EXPECT_EQ(LaneSounds(d, {{1, 6}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}),
            (std::vector<int>{1, 6, 5, 4, 3, 2}));
  // Ids are base 36, so "15" is 1 * 36 + 5 = 41. The five keys of side 2 run backwards from 41 to
  // 37 and its scratch keeps "16", which is 42.
  EXPECT_EQ(LaneSounds(d, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}}),
            (std::vector<int>{41, 40, 39, 38, 37, 42}));  // ids "15".."11", "16"
}

TEST(GameLayoutTest, LineRandomDrawsOncePerKeyAndNeverMovesAScratch) {
  // Rising draws reverse a group, as a mirror does.
  {
    q2test::ScratchDir dir;
    BMSPlayData data;
    // The expected lanes fit a rule that puts the key with the highest draw first and keeps the
    // order of equal draws. Rising draws therefore turn the seven keys round.
    q2test::ScriptedRandom script({0, 1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(data.Load(dir.Write("chart.bme", kSevenChart), dir.path(), nullptr, nullptr,
                          nullptr, 2, script));
    EXPECT_EQ(LaneSounds(data, kSeven), (std::vector<int>{1, 8, 7, 6, 5, 4, 3, 2}));
    // Seven draws for eight lanes: the scratch takes none.
    EXPECT_EQ(script.draws(), 7u);
  }
  // 14 keys: seven draws for side 1, then seven for side 2; no lane crosses
  // to the other side.
  {
    std::string text;
    for (int side = 1; side <= 2; ++side) {
      for (const char* lane : {"6", "1", "2", "3", "4", "5", "8", "9"}) {
        // Each note's id repeats its own side and lane, as in "#00129:29", so the id found in a
        // lane names the place the note came from.
        text += "#001" + std::to_string(side) + lane + ":" + std::to_string(side) + lane + "\n";
      }
    }
    q2test::ScratchDir dir;
    BMSPlayData data;
    // Side 1's 9 belongs to key 1, which is already first, so that side stays as it is. Side 2's 9
    // belongs to key 7, which moves to the first key while the other six shift up by one.
    q2test::ScriptedRandom script({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
    ASSERT_TRUE(
        data.Load(dir.Write("chart.bme", text), dir.path(), nullptr, nullptr, nullptr, 2, script));
    EXPECT_EQ(data.info.layout, GameLayout::k14Key);
    EXPECT_EQ(script.draws(), 14u);
    // Base-36 ids: "16" is 1*36+6.
    auto id = [](int side, int lane) { return side * 36 + lane; };
    EXPECT_EQ(LaneSounds(data, kSeven), (std::vector<int>{id(1, 6), id(1, 1), id(1, 2), id(1, 3),
                                                          id(1, 4), id(1, 5), id(1, 8), id(1, 9)}));
    EXPECT_EQ(LaneSounds(data, {{2, 6}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 8}, {2, 9}}),
              (std::vector<int>{id(2, 6), id(2, 9), id(2, 1), id(2, 2), id(2, 3), id(2, 4),
                                id(2, 5), id(2, 8)}));
  }
  // The same seed gives the same lanes.
  auto seeded = [](uint32_t seed) {
    // A new generator for each call, so two loads with the same seed start from the same state and
    // must give the same lanes.
    SeededRandom random(seed);
    q2test::ScratchDir dir;
    BMSPlayData data;
    EXPECT_TRUE(data.Load(dir.Write("chart.bme", kSevenChart), dir.path(), nullptr, nullptr,
                          nullptr, 2, random));
    return LaneSounds(data, kSeven);
  };
  EXPECT_EQ(seeded(7), seeded(7));
  EXPECT_EQ(seeded(7)[0], 1);
}

}  // namespace
}  // namespace q2
