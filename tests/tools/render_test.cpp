// q2tool render play: one frame of the play screen from a small test skin,
// read back from the PNG.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "skin/play_skin_fixture.h"
#include "tests/support/test_util.h"

namespace {

using namespace q2test;

// 120 BPM (a measure is 2000 ms): side 1 lane 1 notes at measures 1 and 2,
// a long note on lane 3 from measure 1 to 1.5, a mine on lane 4 (channel
// D4) at measure 1; a side-2 lane-2 note far later makes it a nine-button
// chart, the layout of the test skin.
const char* const kRenderChart =
    "#TITLE render test\n"
    "#BPM 120\n"
    "#00111:01\n"
    "#00211:01\n"
    "#00153:0101\n"
    "#001D4:01\n"
    "#00922:01\n";

class RenderPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("skin/.keep", "");
    ASSERT_TRUE(q2::WritePng(PlaySkinPicture(), dir_.Path("skin/play.png")));
    skin_ = dir_.Write("skin/play.xml", PlaySkinXml());
    chart_ = dir_.Write("chart/test.bms", kRenderChart);
  }

  q2::ArgbImage Render(const std::vector<std::string>& extra, ToolResult* result = nullptr) {
    std::vector<std::string> args = {"render",  "play", "--skin", skin_, "-o", dir_.Path("out.png"),
                                     "--chart", chart_};
    args.insert(args.end(), extra.begin(), extra.end());
    ToolResult r = RunQ2Tool(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (result) *result = r;
    q2::ArgbImage image;
    EXPECT_EQ(q2::DecodeImageBytes(ReadFileBytes(dir_.Path("out.png")), &image), 0);
    return image;
  }

  // The first row at or below y 200 (under the measure-2 notes).
  static int FirstRow(const q2::ArgbImage& image, int x, uint32_t colour) {
    for (int y = 200; y < image.height; ++y) {
      if (image.at(x, y) == colour) return y;
    }
    return -1;
  }

  ScratchDir dir_;
  std::string skin_, chart_;
};

TEST_F(RenderPlay, NotesSitAtTheirMeasureDistanceAboveTheJudgeLine) {
  // At 0 ms the measure-1 note is 2520 ticks ahead: 252 px above y 600.
  q2::ArgbImage image = Render({"--at", "0"});
  ASSERT_EQ(image.width, 1024);
  EXPECT_EQ(FirstRow(image, 135, kNoteColour), 600 - 252);
  EXPECT_EQ(FirstRow(image, 135, kJudgeBarColour), 600);
  EXPECT_EQ(FirstRow(image, 100 + 3 * 30 + 5, kLongTopColour), 600 - 252 - 126);
  EXPECT_EQ(FirstRow(image, 100 + 3 * 30 + 5, kLongBottomColour), 600 - 252);
  EXPECT_EQ(FirstRow(image, 100 + 4 * 30 + 5, kMineColour), 600 - 252);
  // 500 ms later (630 ticks at 120 BPM) it is 1890 ticks ahead, 189 px;
  // 7 ms more move it by the exact play time (not by 16 ms timeline
  // steps): 1881.2 ticks, 188 px.
  image = Render({"--at", "500"});
  EXPECT_EQ(FirstRow(image, 135, kNoteColour), 600 - 189);
  image = Render({"--at", "507"});
  EXPECT_EQ(FirstRow(image, 135, kNoteColour), 600 - 188);
  // Hit by autoplay at 2000 ms: gone, with its explosion at the judge line
  // and the judgement with a combo of 1.
  image = Render({"--at", "2010"});
  EXPECT_EQ(image.at(135, 600 - 12 + 2), kExplosionColour);
  EXPECT_EQ(image.at(155, 405), kJudgeColour);
  EXPECT_EQ(image.at(165, 425), 0xFF000000u | uint32_t(20 + 20 * 1));
}

TEST_F(RenderPlay, ASkinThatDoesNotLoadDrawsTheEmptySkin) {
  skin_ = dir_.Write("skin/broken.xml", "<skin><layout>");
  ToolResult result;
  const q2::ArgbImage image = Render({}, &result);
  EXPECT_NE(result.err.find("warning"), std::string::npos);
  ASSERT_FALSE(image.empty());
  for (uint32_t pixel : image.pixels) ASSERT_EQ(pixel, 0xFF000000u);
  // Usage errors.
  EXPECT_EQ(RunQ2Tool({"render", "play", "--skin", skin_, "-o", dir_.Path("x.png")}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"render", "nothing", "--skin", skin_, "-o", dir_.Path("x.png")}).exit_code,
            2);
  EXPECT_EQ(RunQ2Tool({"render", "play", "--skin", skin_, "-o", dir_.Path("x.png"), "--chart",
                       chart_, "--at", "soon"})
                .exit_code,
            2);
}

}  // namespace
