// The timing elements of the play and result screens, drawn by q2tool
// render from small test skins and read back from the PNG.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/texture_image.h"
#include "skin/play_skin_fixture.h"
#include "tests/support/test_util.h"

namespace {

using namespace q2test;

// 120 BPM: side 1 lane 1 notes at measures 1 and 2 (2000 and 4000 ms).
const char* const kPlayChart = "#BPM 120\n#00111:01\n#00211:01\n";
// 240 BPM: lane 1 at 1000 and 1500 ms, lane 2 at 1000 ms.
const char* const kResultChart = "#BPM 240\n#00111:0101\n#00112:01\n";

constexpr uint32_t kCover = 0xFF0A141Eu, kLift = 0xFF28323Cu;
constexpr uint32_t kBars = 0xFF10E010u, kCentre = 0xFFE0E0E0u;
constexpr uint32_t kGraph = 0xFF2040F0u, kCleared = 0xFFF04020u, kGraphBack = 0xFF202020u;

// True when some pixel of `rect` is not black: a text was drawn there.
bool Drawn(const q2::ArgbImage& image, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (image.at(x, y) != 0xFF000000u) return true;
    }
  }
  return false;
}

class RenderTiming : public ::testing::Test {
 protected:
  q2::ArgbImage Render(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"render"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"-o", dir_.Path("out.png")});
    ToolResult r = RunQ2Tool(all);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    q2::ArgbImage image;
    EXPECT_EQ(q2::DecodeImageBytes(ReadFileBytes(dir_.Path("out.png")), &image), 0);
    return image;
  }
  static std::string Text(const std::string& name, const std::string& range) {
    return "<" + name + "><font_index>0</font_index><position_range>" + range +
           "</position_range></" + name + ">";
  }
  static int FirstRow(const q2::ArgbImage& image, int x, uint32_t colour, int from) {
    for (int y = from; y < image.height; ++y) {
      if (image.at(x, y) == colour) return y;
    }
    return -1;
  }

  ScratchDir dir_;
};

TEST_F(RenderTiming, LaneCoverAndLiftHideTheLaneAndRaiseTheJudgeLine) {
  dir_.Write("skin/.keep", "");
  ASSERT_TRUE(q2::WritePng(PlaySkinPicture(), dir_.Path("skin/play.png")));
  // The lane area y 50..600 (550 px), the band of the fixture.
  const std::string skin = dir_.Write(
      "skin/play.xml",
      PlaySkinXml("<lane_cover><position_range>100,50,400,600</position_range>"
                  "<color>255,10,20,30</color><lift_color>255,40,50,60</lift_color></lane_cover>" +
                  Text("timing_display", "600,300,1000,330") +
                  Text("text_green_number", "600,340,1000,370") +
                  Text("text_best_gap", "600,380,1000,410") +
                  Text("text_finish_prompt", "600,420,1000,450")));
  const std::string chart = dir_.Write("chart/play.bms", kPlayChart);
  const std::string late = dir_.Write("late.txt", "2030 1 1 down\n2080 1 1 up\n");
  // Cover 200 of 1000: 110 px from the top; lift 100: 55 px, the judge
  // line at 545 and the notes placed from it (252 px above at 0 ms).
  q2::ArgbImage image = Render(
      {"play", "--skin", skin, "--chart", chart, "--at", "0", "--cover", "200", "--lift", "100"});
  EXPECT_EQ(image.at(135, 50), kCover);
  EXPECT_EQ(image.at(135, 159), kCover);
  EXPECT_NE(image.at(135, 160), kCover);
  EXPECT_EQ(image.at(135, 570), kLift);
  EXPECT_EQ(FirstRow(image, 135, kJudgeBarColour, 200), 545);
  EXPECT_EQ(FirstRow(image, 135, kNoteColour, 160), 545 - 252);
  EXPECT_TRUE(Drawn(image, 600, 340, 1000, 370));   // the green number
  EXPECT_FALSE(Drawn(image, 600, 300, 1000, 330));  // no judgement yet
  EXPECT_FALSE(Drawn(image, 600, 380, 1000, 410));  // no best to compare
  EXPECT_FALSE(Drawn(image, 600, 420, 1000, 450));  // notes still to come
  // Without cover the judge line is where the skin puts it.
  image = Render({"play", "--skin", skin, "--chart", chart, "--at", "0"});
  EXPECT_EQ(FirstRow(image, 135, kJudgeBarColour, 200), 600);
  EXPECT_NE(image.at(135, 50), kCover);
  // 30 ms late: SLOW beside the judgement, and the gap to a best of 10.
  image = Render({"play", "--skin", skin, "--chart", chart, "--at", "2100", "--presses", late,
                  "--best-ex", "10"});
  EXPECT_TRUE(Drawn(image, 600, 300, 1000, 330));
  EXPECT_TRUE(Drawn(image, 600, 380, 1000, 410));
  // After the last note: the finish prompt.
  image = Render({"play", "--skin", skin, "--chart", chart, "--at", "4500"});
  EXPECT_TRUE(Drawn(image, 600, 420, 1000, 450));
}

TEST_F(RenderTiming, ResultDrawsTheOffsetsHistogramGaugeGraphAndBest) {
  dir_.Write("skin/.keep", "");
  const std::string layout =
      "<offset_histogram><position_range>500,100,550,200</position_range><bins>5</bins>"
      "<bin_ms>10</bin_ms><color>255,16,224,16</color><center_color>255,224,224,224</center_color>"
      "</offset_histogram>"
      "<gauge_graph><position_range>600,100,700,200</position_range><color>255,32,64,240</color>"
      "<clear_color>255,240,64,32</clear_color><background_color>255,32,32,32</background_color>"
      "</gauge_graph>" +
      Text("text_fast", "100,300,300,330") + Text("text_slow", "100,340,300,370") +
      Text("text_offset_mean", "100,380,300,410") + Text("text_best_score_diff", "100,420,300,450");
  const std::string skin =
      dir_.Write("skin/result.xml", "<skin><fonts><font><size>16</size></font></fonts><layout>" +
                                        layout + "</layout></skin>");
  const std::string chart = dir_.Write("chart/result.bms", kResultChart);
  // +20, -20 and +20 ms: bins of 10 ms from -25: -20 in bin 0, +20 in bin 4.
  const std::string presses = dir_.Write("presses.txt",
                                         "1020 1 1 down\n1060 1 1 up\n1020 1 2 down\n1060 1 2 up\n"
                                         "1480 1 1 down\n1520 1 1 up\n");
  q2::ArgbImage image = Render({"result", "--skin", skin, "--chart", chart, "--presses", presses});
  EXPECT_EQ(image.at(545, 101), kBars);  // bin 4: two presses, the full height
  EXPECT_EQ(image.at(505, 101), 0xFF000000u);
  EXPECT_EQ(image.at(505, 160), kBars);  // bin 0: one press, half the height
  EXPECT_EQ(image.at(505, 140), 0xFF000000u);
  EXPECT_EQ(image.at(515, 199), 0xFF000000u);  // bins 1..3 empty
  EXPECT_EQ(image.at(535, 199), 0xFF000000u);
  EXPECT_EQ(image.at(525, 150), kCentre);  // the 0 ms line
  // The gauge from its start (low) to its end; background above it.
  EXPECT_EQ(image.at(600, 101), kGraphBack);
  const uint32_t end = image.at(699, 199);
  EXPECT_TRUE(end == kGraph || end == kCleared);
  EXPECT_TRUE(Drawn(image, 100, 300, 300, 330));
  EXPECT_TRUE(Drawn(image, 100, 340, 300, 370));
  EXPECT_TRUE(Drawn(image, 100, 380, 300, 410));
  EXPECT_FALSE(Drawn(image, 100, 420, 300, 450));  // no previous best
  image = Render(
      {"result", "--skin", skin, "--chart", chart, "--presses", presses, "--best-score", "5"});
  EXPECT_TRUE(Drawn(image, 100, 420, 300, 450));
  // An autoplay: every press on time, no bars off the centre.
  image = Render({"result", "--skin", skin, "--chart", chart});
  EXPECT_EQ(image.at(545, 199), 0xFF000000u);
  EXPECT_EQ(image.at(505, 199), 0xFF000000u);
}

}  // namespace
