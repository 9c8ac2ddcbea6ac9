// Key assignment from the input XML, and the shipped nine-button file.
#include <gtest/gtest.h>

#include <filesystem>

#include "play/play_key_assign.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using Codes = PlayKeyAssign::LaneCodes;

// Wraps the given line elements in the input/input_list envelope, so an empty argument still gives
// a well-formed document that assigns nothing.
std::string InputXml(const std::string& lines) {
  return "<?xml version=\"1.0\"?>\n<input><input_list>\n" + lines + "</input_list></input>\n";
}

TEST(PlayKeyAssignTest, StartsWithoutCodes) {
  PlayKeyAssign keys;
  for (int lane = 0; lane < PlayKeyAssign::kLaneCount; ++lane) {
    EXPECT_EQ(keys.Codes(1, lane), (Codes{-1, -1, -1, -1}));
    EXPECT_EQ(keys.Codes(2, lane), (Codes{-1, -1, -1, -1}));
  }
  // Lookups outside the table must answer with the same empty slots. Side 0 lies below the two
  // sides, and lane 36 is one past 35, the highest lane a single base-36 digit can name.
  EXPECT_EQ(keys.Codes(0, 1), (Codes{-1, -1, -1, -1}));
  EXPECT_EQ(keys.Codes(1, 36), (Codes{-1, -1, -1, -1}));
}

// In ch the first character is the side and the rest is the lane in base 36, upper or lower case:
// "2A" is side 2, lane 10, and "1z" is side 1, lane 35. By the same rule "1ZZ" would be 35 * 36 +
// 35 = 1295, far beyond the table.
TEST(PlayKeyAssignTest, ReadsLinesOfBothSides) {
  q2test::ScratchDir dir;
  std::string path = dir.Write(
      "Settings/Input/keys.xml",
      InputXml("<line ch=\"11\"><dxi_index>30</dxi_index><dxi_index>282</dxi_index></line>\n"
               "<line ch=\"2A\"><dxi_index> 57 </dxi_index></line>\n"
               "<line ch=\"1z\"><dxi_index>1</dxi_index><dxi_index>2</dxi_index>"
               "<dxi_index>3</dxi_index><dxi_index>4</dxi_index><dxi_index>5</dxi_index>"
               "<dxi_index>6</dxi_index></line>\n"
               "<line ch=\"31\"><dxi_index>44</dxi_index></line>\n"
               "<line ch=\"1ZZ\"><dxi_index>45</dxi_index></line>\n"
               "<line><dxi_index>46</dxi_index></line>\n"
               "<line ch=\"12\"><dxi_index></dxi_index><dxi_index>-1</dxi_index></line>\n"));
  PlayKeyAssign keys;
  // Either separator and any case, as the game names its files.
  ASSERT_TRUE(keys.Load(dir.path() + "\\settings\\INPUT\\keys.xml"));
  EXPECT_EQ(keys.Codes(1, 1), (Codes{30, 282, -1, -1}));
  // The blanks around 57 in the file do not spoil the number.
  EXPECT_EQ(keys.Codes(2, 10), (Codes{57, -1, -1, -1}));
  EXPECT_EQ(keys.Codes(1, 35), (Codes{1, 2, 3, 4}));  // only the first four
  // An empty element still takes its slot and reads as 0, not as -1. The second slot shows the -1
  // written in the file.
  EXPECT_EQ(keys.Codes(1, 2), (Codes{0, -1, -1, -1}));
  // "31" (side 3), lane 1295 and a line without ch change nothing.
  for (int lane = 0; lane < PlayKeyAssign::kLaneCount; ++lane) {
    for (int side = 1; side <= 2; ++side) {
      // The codes 44, 45 and 46 occur only in the three rejected lines, so searching both sides
      // and every lane also catches one that was stored in the wrong place.
      for (int code : keys.Codes(side, lane)) {
        EXPECT_NE(code, 44);
        EXPECT_NE(code, 45);
        EXPECT_NE(code, 46);
      }
    }
  }
}

// Loading merges by slot position and does not clear the lane first: 1, 2, 3 followed by a file
// with only 9 gives 9, 2, 3. Codes from an earlier file therefore survive unless a later one has
// an entry at the same position.
TEST(PlayKeyAssignTest, LaterFilesChangeOnlyTheSlotsTheyName) {
  q2test::ScratchDir dir;
  PlayKeyAssign keys;
  ASSERT_TRUE(keys.Load(
      dir.Write("a.xml", InputXml("<line ch=\"13\"><dxi_index>1</dxi_index><dxi_index>2</dxi_index>"
                                  "<dxi_index>3</dxi_index></line>"))));
  ASSERT_TRUE(
      keys.Load(dir.Write("b.xml", InputXml("<line ch=\"13\"><dxi_index>9</dxi_index></line>"))));
  EXPECT_EQ(keys.Codes(1, 3), (Codes{9, 2, 3, -1}));
}

TEST(PlayKeyAssignTest, MalformedOrMissingFilesKeepTheCodes) {
  q2test::ScratchDir dir;
  PlayKeyAssign keys;
  ASSERT_TRUE(
      keys.Load(dir.Write("ok.xml", InputXml("<line ch=\"15\"><dxi_index>57</dxi_index></line>"))));
  // The first text gives the same lane the code 1 before its end tags go missing. A loader that
  // stored codes while still parsing would leave 1 there instead of 57, so nothing may be applied
  // until the whole document has parsed.
  const std::string bad[] = {
      "<input><input_list><line ch=\"15\"><dxi_index>1</dxi_index></line>",  // unclosed
      "not xml at all",
      "",
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(keys.Load(dir.Write("bad.xml", text))) << text;
    EXPECT_EQ(keys.Codes(1, 5), (Codes{57, -1, -1, -1})) << text;
  }
  EXPECT_FALSE(keys.Load(dir.Path("none.xml")));
  EXPECT_EQ(keys.Codes(1, 5), (Codes{57, -1, -1, -1}));
  // A document of another shape parses but assigns nothing.
  EXPECT_TRUE(keys.Load(dir.Write("other.xml", "<keys><line ch=\"15\"/></keys>")));
  EXPECT_EQ(keys.Codes(1, 5), (Codes{57, -1, -1, -1}));
}

// The current directory belongs to the whole process, so a load that left it changed would shift
// every relative path used afterwards. The file lies two directories deep and its list is empty,
// which leaves the directory as the only thing under test.
TEST(PlayKeyAssignTest, LoadRestoresTheCurrentDirectory) {
  q2test::ScratchDir dir;
  std::filesystem::path before = std::filesystem::current_path();
  PlayKeyAssign keys;
  ASSERT_TRUE(keys.Load(dir.Write("deep/er/k.xml", InputXml(""))));
  EXPECT_EQ(std::filesystem::current_path(), before);
}

// The file the runtime tree ships (staged by the content tool with the
// build): the nine buttons on the home row and on the first controller.
TEST(PlayKeyAssignTest, ShippedNineButtonLayout) {
  std::string path = std::string(Q2_BINARY_DIR) + "/dist/quorel2_data/settings/input/9BUTTON.xml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "runtime tree not staged: " << path;
  PlayKeyAssign keys;
  ASSERT_TRUE(keys.Load(path));
  struct Button {
    int side, lane, key, controller_code;
  };
  // The nine buttons are split over both sides: lanes 1 to 5 of side 1, then lanes 2 to 5 of side
  // 2. The controller codes run on across the split, from 282 to 290.
  const Button buttons[] = {
      {1, 1, 0x1E, 282}, {1, 2, 0x1F, 283}, {1, 3, 0x20, 284}, {1, 4, 0x21, 285}, {1, 5, 0x39, 286},
      {2, 2, 0x24, 287}, {2, 3, 0x25, 288}, {2, 4, 0x26, 289}, {2, 5, 0x27, 290},
  };
  int assigned = 0;
  for (const Button& b : buttons) {
    EXPECT_EQ(keys.Codes(b.side, b.lane), (Codes{b.key, b.controller_code, -1, -1}))
        << b.side << "/" << b.lane;
  }
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < PlayKeyAssign::kLaneCount; ++lane) {
      // The checks above look only at the expected lanes. Counting the filled first slots of both
      // sides shows that the file assigns no further lane.
      if (keys.Codes(side, lane)[0] >= 0) ++assigned;
    }
  }
  EXPECT_EQ(assigned, 9);
}

}  // namespace
}  // namespace q2
