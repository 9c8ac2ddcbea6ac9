/*
 * Checks that SaveKeyFileLanes changes the lanes it is given in a key assignment file and leaves
 * the rest alone. Codes for a side and a lane go in, and come back through PlayKeyAssign; the raw
 * bytes are read where text must survive. The last test covers the table of layouts and the
 * channel text.
 */
#include "library/key_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_util.h"

namespace q2 {
namespace {

// The ch text is the side followed by the lane. The last line has 2a in lower case, which is side
// 2, lane 10.
constexpr char kShipped[] =
    "<?xml version=\"1.0\"?>\n"
    "<!-- key assignment -->\n"
    "<input>\n  <input_list>\n"
    "    <!-- button 1 -->\n"
    "    <line ch=\"11\"><dxi_index>30</dxi_index><dxi_index>282</dxi_index></line>\n"
    "    <line ch=\"12\"><dxi_index>31</dxi_index></line>\n"
    "    <line ch=\"2a\" note=\"mine\"><dxi_index>44</dxi_index></line>\n"
    "  </input_list>\n</input>\n";

PlayKeyAssign Read(const std::string& path) {
  PlayKeyAssign keys;
  // EXPECT, because ASSERT can only be used in a function that returns void.
  EXPECT_TRUE(keys.Load(path));
  return keys;
}

TEST(KeyFileTest, ARebindReadsBackAndTheRestStays) {
  q2test::ScratchDir dir;
  const std::string path = dir.Write("9BUTTON.xml", kShipped);
  std::string error;
  // A lane has four slots and -1 marks an empty one, so four of them unbind lane 10.
  ASSERT_TRUE(
      SaveKeyFileLanes(path, {{1, 1, {16, 282, -1, -1}}, {2, 10, {-1, -1, -1, -1}}}, &error))
      << error;
  const PlayKeyAssign keys = Read(path);
  EXPECT_EQ(keys.Codes(1, 1), (PlayKeyAssign::LaneCodes{16, 282, -1, -1}));
  EXPECT_EQ(keys.Codes(1, 2), (PlayKeyAssign::LaneCodes{31, -1, -1, -1}));
  EXPECT_EQ(keys.Codes(2, 10), (PlayKeyAssign::LaneCodes{-1, -1, -1, -1}));
  const std::string text = q2test::ReadFileBytes(path);
  for (const char* kept : {"<!-- key assignment -->", "<!-- button 1 -->", "note=\"mine\""}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
  }
}

TEST(KeyFileTest, DuplicateLinesAndNewLanesReadBackAsWritten) {
  q2test::ScratchDir dir;
  const std::string path =
      dir.Write("5KEY.xml",
                "<input><input_list>"
                "<line ch=\"13\"><dxi_index>1</dxi_index></line>"
                "<line ch=\"13\"><dxi_index>2</dxi_index><dxi_index>3</dxi_index></line>"
                "</input_list></input>");
  // Channel 13 has two lines; codes 2 and 3 of the second must not come back beside 50. Lane 6 has
  // no line, so one is added with ch 16.
  ASSERT_TRUE(SaveKeyFileLanes(path, {{1, 3, {50, -1, -1, -1}}, {1, 6, {42, 300, -1, -1}}}));
  const PlayKeyAssign keys = Read(path);
  EXPECT_EQ(keys.Codes(1, 3), (PlayKeyAssign::LaneCodes{50, -1, -1, -1}));
  EXPECT_EQ(keys.Codes(1, 6), (PlayKeyAssign::LaneCodes{42, 300, -1, -1}));
  EXPECT_NE(q2test::ReadFileBytes(path).find("ch=\"16\""), std::string::npos);
}

TEST(KeyFileTest, AMissingFileIsMadeAndOtherFilesAreNotTouched) {
  q2test::ScratchDir dir;
  const std::string made = dir.Path("7KEY.xml");
  ASSERT_TRUE(SaveKeyFileLanes(made, {{1, 9, {0x2C, -1, -1, -1}}}));
  EXPECT_EQ(Read(made).Codes(1, 9)[0], 0x2C);

  // Text cut off inside a tag, and another root element: both are refused unchanged.
  for (const std::string bytes : {"<input><input_list><line ch=", "<system/>"}) {
    const std::string path = dir.Write("bad.xml", bytes);
    std::string error;
    EXPECT_FALSE(SaveKeyFileLanes(path, {{1, 1, {1, -1, -1, -1}}}, &error));
    EXPECT_NE(error.find("kept as it is"), std::string::npos) << error;
    EXPECT_EQ(q2test::ReadFileBytes(path), bytes);
  }
}

TEST(KeyFileTest, LayoutsNameTheirFilesAndLanes) {
  const auto& layouts = KnownKeyLayouts();
  ASSERT_EQ(layouts.size(), 5u);
  EXPECT_EQ(layouts[0].name, "9b");
  EXPECT_EQ(layouts[0].file, "9BUTTON.xml");
  EXPECT_EQ(layouts[0].lanes.size(), 9u);
  EXPECT_EQ(layouts[4].lanes.size(), 16u);
  // The sixth of nine lanes is side 2, lane 2: position in a layout is not the lane number.
  EXPECT_EQ(KeyChannelText(layouts[0].lanes[5].side, layouts[0].lanes[5].lane), "22");
  EXPECT_EQ(KeyChannelText(2, 10), "2A");
}

}  // namespace
}  // namespace q2
