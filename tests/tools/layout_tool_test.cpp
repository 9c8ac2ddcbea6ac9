// The game layout as q2tool's commands report it, and the lane shuffle of a
// 7-key chart through chart-dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_util.h"
#include "tests/tools/tool_json.h"

namespace {

using q2test::Member;
using q2test::RunQ2Tool;
using q2test::ScratchDir;

// Uses EXPECT_EQ because the ASSERT macros return without a value and so cannot stand in a
// function that returns a string.
std::string LayoutOf(const std::vector<std::string>& args) {
  const q2test::ToolResult r = RunQ2Tool(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return Member(q2test::ParseToolJson(r.out), "layout").text();
}

TEST(LayoutToolTest, EveryCommandReportsTheLayout) {
  ScratchDir dir;
  // The text differs by as little as one channel: 11 and 16 alone give 5k, and adding 19 gives 7k.
  // On the second side, 26 gives 10k, 28 gives 14k and 25 gives 9b. The .pms chart is 9b with
  // notes on side 1 only.
  struct Case {
    const char* file;
    const char* text;
    const char* layout;
  } cases[] = {
      {"five.bms", "#BPM 150\n#00111:01\n#00116:01\n", "5k"},
      {"seven.bme", "#BPM 150\n#00111:01\n#00116:01\n#00119:01\n", "7k"},
      {"ten.bms", "#BPM 150\n#00111:01\n#00126:01\n", "10k"},
      {"fourteen.bme", "#BPM 150\n#00111:01\n#00128:01\n", "14k"},
      {"nine.bms", "#BPM 150\n#00111:01\n#00125:01\n", "9b"},
      {"nine.pms", "#BPM 150\n#00111:01\n#00118:01\n", "9b"},
      // bmson: key 6 (x 6) is lane 8, the turntable (x 8) lane 6.
      {"seven.bmson",
       "{\"version\":\"1.0.0\",\"info\":{\"title\":\"b\",\"init_bpm\":120,"
       "\"mode_hint\":\"beat-7k\",\"resolution\":240},\"sound_channels\":[{\"name\":"
       "\"a.wav\",\"notes\":[{\"x\":6,\"y\":960,\"l\":0,\"c\":false},{\"x\":8,"
       "\"y\":1200,\"l\":0,\"c\":false}]}]}",
       "7k"},
  };
  for (const Case& c : cases) {
    // Names the chart in each failure message, including those raised inside LayoutOf, which does
    // not know the file.
    SCOPED_TRACE(c.file);
    const std::string chart = dir.Write(c.file, c.text);
    EXPECT_EQ(LayoutOf({"chart-dump", chart}), c.layout);
    EXPECT_EQ(LayoutOf({"scan-header", chart}), c.layout);
    EXPECT_EQ(LayoutOf({"play", chart, "--autoplay"}), c.layout);
  }
}

// Sound id of the first object of (side, lane) in a chart-dump, -1 if none.
int LaneSound(const q2tool::JsonValue& dump, int side, int lane) {
  for (const q2tool::JsonValue& l : Member(dump, "lanes").items()) {
    // Side and lane must both match, since the two sides use the same lane numbers.
    if (Member(l, "side").number() == side && Member(l, "lane").number() == lane) {
      return static_cast<int>(Member(Member(l, "objects").items().at(0), "sound_id").number());
    }
  }
  // No chart object here has this id, so a lane that is missing shows up as a wrong order and not
  // as a crash.
  return -1;
}

TEST(LayoutToolTest, ShuffleNeverMovesTheScratchAndFollowsTheSeed) {
  ScratchDir dir;
  // Sound ids 1..8 on the scratch and keys 1-7.
  const std::string chart = dir.Write(
      "seven.bme",
      "#BPM 150\n#00116:01\n#00111:02\n#00112:03\n#00113:04\n#00114:05\n#00115:06\n#00118:07\n"
      "#00119:08\n");
  // Lane numbers follow the last digit of the channel: 11 to 15 are lanes 1 to 5, and 18 and 19
  // are lanes 8 and 9. Lane 6 is the scratch from channel 16 and is checked on its own.
  const int keys[] = {1, 2, 3, 4, 5, 8, 9};
  // Reads the sounds from the first key to the seventh. As each lane has one note with its own
  // sound, the list shows where each lane went; without a shuffle it would be 2, 3, 4, 5, 6, 7, 8.
  auto order = [&](const q2tool::JsonValue& dump) {
    std::vector<int> out;
    for (int lane : keys) out.push_back(LaneSound(dump, 1, lane));
    return out;
  };
  auto dump = [&](const char* shuffle, const char* seed) {
    const q2test::ToolResult r =
        RunQ2Tool({"chart-dump", chart, "--shuffle", shuffle, "--seed", seed});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return q2test::ParseToolJson(r.out);
  };
  const q2tool::JsonValue mirror = dump("1", "1");
  EXPECT_EQ(LaneSound(mirror, 1, 6), 1);
  // Shuffle 1 reverses the keys: sound 8 from the last key is now on the first, and sound 5 in the
  // middle stays where it was.
  EXPECT_EQ(order(mirror), (std::vector<int>{8, 7, 6, 5, 4, 3, 2}));
  std::vector<std::vector<int>> orders;
  for (const char* seed : {"1", "2", "3", "4", "5"}) {
    const q2tool::JsonValue random = dump("2", seed);
    EXPECT_EQ(LaneSound(random, 1, 6), 1);
    std::vector<int> o = order(random);
    // A second run with the same seed must give the same order.
    EXPECT_EQ(o, order(dump("2", seed)));
    // Sorting a copy shows that the order is a permutation, with no sound lost or doubled, and
    // leaves o as it was for the comparison between seeds.
    std::vector<int> sorted = o;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    orders.push_back(o);
  }
  // std::unique only drops neighbours that are equal, so the orders are sorted first. The test
  // asks for at least two different orders among the five seeds, since single seeds may happen to
  // agree.
  std::sort(orders.begin(), orders.end());
  EXPECT_GT(std::unique(orders.begin(), orders.end()) - orders.begin(), 1);
}

}  // namespace
