// q2tool bga: the BGA area of a chart alone at a chart time, as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/graphics.h"
#include "platform/video_fixtures.h"
#include "skin/play_skin_fixture.h"
#include "tests/support/test_util.h"

namespace {

using q2test::RunQ2Tool;

// Alpha is masked off so that results compare with plain RGB values. Black, 0, is also what a
// picture that fails to load or is not 256x256 gives.
uint32_t CentreOf(const std::string& png) {
  q2::ArgbImage image;
  if (q2::LoadImageFile(png, &image) != 0 || image.width != 256 || image.height != 256) return 0;
  return image.at(128, 128) & 0xFFFFFF;
}

// Compares channel by channel with a tolerance of 12, since colours from the video do not come
// back exact. Red 0xF4 against 0xFF differs by 11 and passes; 0xF2 differs by 13 and fails.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12) return false;
  }
  return true;
}

TEST(BgaTool, DrawsThePicturesOfTheChartTime) {
  q2test::ScratchDir dir;
  dir.Write("red.bmp", q2::EncodeBmp24(q2::ArgbImage(64, 64, 0xFFFF0000)));
  ASSERT_TRUE(q2::WritePng(q2::ArgbImage(256, 256, 0xFF0000FF), dir.Path("blue.png")));
  ASSERT_TRUE(q2::WritePng(q2::ArgbImage(256, 256, 0xFFFFFF00), dir.Path("poor.png")));
  ASSERT_TRUE(q2test::WriteSolidColourVideo(dir.Path("movie.mpg"),
                                            {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 64, 25));
  // 120 BPM: measure 1 at 2000 ms, the video from measure 2 (4000 ms).
  const std::string chart =
      dir.Write("c.bms",
                "#BPM 120\n#BMP01 red.bmp\n#BMP02 blue.png\n#BMP03 poor.png\n#BMP04 movie.mpg\n"
                "#00004:01\n#00006:03\n#00104:02\n#00204:04\n");
  const std::string out = dir.Path("out.png");
  struct Case {
    std::vector<std::string> extra;
    uint32_t colour;
  };
  // The times sit close to the changes: 1999.5 is just before blue replaces red at 2000. The
  // video's frames last 40 ms, so 4050 is 50 ms in and shows the second frame, green, and 4090 the
  // third, blue. Long after its end, at 9000, the last frame stays. Before time 0 the area is
  // black.
  const Case cases[] = {
      {{"--at", "-1"}, 0x000000},   {{"--at", "1999.5"}, 0xFF0000},
      {{"--at", "2000"}, 0x0000FF}, {{"--at", "2500", "--poor"}, 0xFFFF00},
      {{"--at", "4050"}, 0x00FF00}, {{"--at", "4090"}, 0x0000FF},
      {{"--at", "9000"}, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"bga", chart};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), {"-o", out});
    const q2test::ToolResult r = RunQ2Tool(args);
    // Every case writes the same output file, so a failed run must stop the test here; otherwise
    // the picture of the previous case would be compared.
    ASSERT_EQ(r.exit_code, 0) << c.extra[1] << ": " << r.err;
    EXPECT_TRUE(Near(CentreOf(out), c.colour)) << c.extra[1] << ": " << std::hex << CentreOf(out);
  }
  // Exit code 2 stands for a wrong command line, here a missing or non-numeric time, and 1 for a
  // chart that cannot be loaded.
  EXPECT_EQ(RunQ2Tool({"bga", chart, "-o", out}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"bga", chart, "--at", "soon", "-o", out}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"bga", dir.Path("none.bms"), "--at", "0", "-o", out}).exit_code, 1);
}

TEST(BgaTool, RenderPlayDrawsTheBgaAreaOfTheSkin) {
  q2test::ScratchDir dir;
  // The area is 956 - 700 = 256 wide and 656 - 400 = 256 high, so its centre is at 828,528, the
  // pixel read below.
  const std::string skin =
      dir.Write("skin/play.xml", q2test::PlaySkinXml("<bga><range>700,400,956,656</range></bga>"));
  ASSERT_TRUE(q2::WritePng(q2test::PlaySkinPicture(), dir.Path("skin/play.png")));
  ASSERT_TRUE(q2::WritePng(q2::ArgbImage(256, 256, 0xFF0000FF), dir.Path("blue.png")));
  ASSERT_TRUE(q2test::WriteSolidColourVideo(dir.Path("movie.mpg"), {0xFF0000, 0x00FF00}, 64, 25));
  const std::string chart =
      dir.Write("c.bms",
                "#BPM 120\n#BMP01 blue.png\n#BMP02 movie.mpg\n#00004:01\n#00104:02\n"
                "#00211:01\n");
  const std::string out = dir.Path("out.png");
  // Measure 1 starts at 2000 ms and brings in the video: 2010 falls in its first 40 ms frame, red,
  // and 2050 in the second, green. At 500 the still picture is shown.
  for (const auto& [at, colour] : std::vector<std::pair<std::string, uint32_t>>{
           {"500", 0x0000FF}, {"2010", 0xFF0000}, {"2050", 0x00FF00}}) {
    const q2test::ToolResult r =
        RunQ2Tool({"render", "play", "--skin", skin, "-o", out, "--chart", chart, "--at", at});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    q2::ArgbImage image;
    ASSERT_EQ(q2::LoadImageFile(out, &image), 0);
    EXPECT_TRUE(Near(image.at(828, 528) & 0xFFFFFF, colour))
        << at << ": " << std::hex << image.at(828, 528);
  }
}

}  // namespace
