// The BGA area: pictures by chart time through stops and tempo changes, the
// layer's transparent black, the poor picture, #BGA crops and video frames
// on the chart's clock.
#include "play/bga_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "chart/bms_play_data.h"
#include "platform/bmp.h"
#include "platform/graphics.h"
#include "platform/video_fixtures.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF, kYellow = 0xFFFFFF00, kBlack = 0xFF000000;

class BgaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::CreateOffscreen();
    ASSERT_TRUE(device_);
    Picture("red.bmp", kRed);
    Picture("green.png", kGreen);
    Picture("blue.bmp", kBlue);
    Picture("yellow.png", kYellow);
    // Black with a white square in the middle.
    ArgbImage layer(256, 256, kBlack);
    for (int y = 96; y < 160; ++y) {
      for (int x = 96; x < 160; ++x) layer.at(x, y) = kWhite;
    }
    ASSERT_TRUE(WritePng(layer, dir_.Path("layer.png")));
  }

  void Picture(const std::string& name, uint32_t colour, int w = 256, int h = 256) {
    ArgbImage image(w, h, colour);
    if (name.ends_with(".bmp")) {
      dir_.Write(name, EncodeBmp24(image));
    } else {
      ASSERT_TRUE(WritePng(image, dir_.Path(name)));
    }
  }

  bool Load(const std::string& text) {
    const std::string path = dir_.Write("chart.bms", text);
    return chart_.Load(path, dir_.path(), device_.get(), nullptr, nullptr, 0);
  }

  // The canvas pixel at (x, y) after drawing the area at 0,0 - 256,256.
  uint32_t PixelAt(int x, int y) {
    device_->BeginFrame();
    player_.Draw(device_.get(), Rect{0, 0, 256, 256});
    ArgbImage canvas;
    EXPECT_TRUE(device_->ReadPixels(&canvas));
    device_->EndFrame();
    return canvas.empty() ? 0 : canvas.at(x, y) | 0xFF000000u;
  }

  q2test::ScratchDir dir_;
  std::unique_ptr<GraphicsDevice> device_;
  BMSPlayData chart_;
  BgaPlayer player_;
};

bool Near(uint32_t a, uint32_t b, int tolerance = 12) {
  for (int shift : {16, 8, 0}) {
    const int x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}

TEST_F(BgaPlayerTest, PictureIsTheLastEventAtOrBeforeTheChartTimeThroughStopsAndTempo) {
  // 120 BPM (2000 ms a measure); a one-measure stop at measure 1 (2000 to
  // 4000 ms); base 2 half-way through measure 1 (5000 ms); 240 BPM from
  // measure 2 (6000 ms); base 3 half-way through it (6500 ms); the layer
  // at the stop's position (reached when the stop begins).
  ASSERT_TRUE(
      Load("#BPM 120\n#BMP01 red.bmp\n#BMP02 green.png\n#BMP03 blue.bmp\n"
           "#BMP04 layer.png\n#STOP01 192\n#00004:01\n#00109:01\n#00104:0002\n"
           "#00107:04\n#00203:F0\n#00204:0003\n"));
  EXPECT_EQ(chart_.bga_media.loaded_pictures(), 4);
  player_.Attach(&chart_);
  struct Case {
    double ms;
    int base, layer;
  };
  const Case cases[] = {{-500, 0, 0},   {0, 1, 0},    {1999.9, 1, 0}, {2000, 1, 4}, {3999.9, 1, 4},
                        {4999.9, 1, 4}, {5000, 2, 4}, {6499.9, 2, 4}, {6500, 3, 4}, {1e9, 3, 4}};
  for (const Case& c : cases) {
    player_.Update(c.ms, false, device_.get());
    EXPECT_EQ(player_.base_id(), c.base) << c.ms;
    EXPECT_EQ(player_.layer_id(), c.layer) << c.ms;
  }
  player_.Update(5500, false, device_.get());
  EXPECT_EQ(PixelAt(128, 128), kWhite);
  EXPECT_EQ(PixelAt(10, 10), kGreen);  // the layer's black lets the base through
}

TEST_F(BgaPlayerTest, PoorPictureShowsAsPoorBgaChooses) {
  const std::string body =
      "#BMP01 red.bmp\n#BMP05 yellow.png\n#BMP04 layer.png\n"
      "#00004:01\n#00007:04\n#00006:05\n";
  struct Case {
    const char* poorbga;
    uint32_t corner, middle;  // drawn during a poor
  };
  const Case cases[] = {
      {"", kYellow, kYellow}, {"#POORBGA 1\n", kYellow, kYellow}, {"#POORBGA 2\n", kRed, kWhite}};
  for (const Case& c : cases) {
    BMSPlayData chart;
    chart_.Clear(true);
    ASSERT_TRUE(Load(std::string(c.poorbga) + body));
    player_.Attach(&chart_);
    player_.Update(100, false, device_.get());
    EXPECT_EQ(player_.poor_id(), -1);
    EXPECT_EQ(PixelAt(10, 10), kRed);
    player_.Update(100, true, device_.get());
    EXPECT_EQ(PixelAt(10, 10), c.corner) << c.poorbga;
    EXPECT_EQ(PixelAt(128, 128), c.middle) << c.poorbga;
  }
  // Without poor events #BMP00 is the poor picture.
  chart_.Clear(true);
  ASSERT_TRUE(Load("#BMP00 blue.bmp\n#BMP01 red.bmp\n#00004:01\n"));
  player_.Attach(&chart_);
  player_.Update(100, true, device_.get());
  EXPECT_EQ(player_.poor_id(), 0);
  EXPECT_EQ(PixelAt(10, 10), kBlue);
}

TEST_F(BgaPlayerTest, PicturesFitTheAreaKeepingProportionsAndCropsKeepTheirPlace) {
  Picture("wide.png", kGreen, 128, 64);  // scaled to 256 x 128, centred
  ASSERT_TRUE(
      Load("#BMP01 wide.png\n#BMP02 red.bmp\n#BGA03 02 0 0 32 32 200 10\n"
           "#00004:01\n#00007:03\n"));
  player_.Attach(&chart_);
  player_.Update(0, false, device_.get());
  EXPECT_EQ(PixelAt(128, 128), kGreen);
  EXPECT_EQ(PixelAt(128, 40), kBlack);
  EXPECT_EQ(PixelAt(128, 200), kBlack);
  EXPECT_EQ(PixelAt(210, 20), kRed);  // the crop at 200,10 - 232,42
  EXPECT_EQ(PixelAt(190, 20), kBlack);
}

TEST_F(BgaPlayerTest, NothingLoadsWithBgaOffOrMissingFiles) {
  chart_.bga_enabled = false;
  ASSERT_TRUE(Load("#BMP01 red.bmp\n#00004:01\n"));
  EXPECT_EQ(chart_.bga_media.loaded_pictures(), 0);
  player_.Attach(&chart_);
  player_.Update(10, false, device_.get());
  EXPECT_EQ(PixelAt(10, 10), kBlack);

  BMSPlayData other;
  const std::string path =
      dir_.Write("missing.bms", "#BMP01 none.bmp\n#BMP02 red.png\n#00004:0102\n");
  ASSERT_TRUE(other.Load(path, dir_.path(), device_.get(), nullptr, nullptr, 0));
  // red.png is found as red.bmp; none.bmp shows nothing.
  EXPECT_EQ(other.bga_media.loaded_pictures(), 1);
}

// A video of four solid colours at 25 frames a second, started by a base
// event at 2000 ms: the colour shown follows the chart time, also when the
// player jumps ahead of the decoder.
TEST_F(BgaPlayerTest, VideoShowsTheFrameForTheChartTime) {
  ASSERT_TRUE(q2test::WriteSolidColourVideo(dir_.Path("v.mpg"),
                                            {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 64, 25));
  dir_.Write("broken.avi", "RIFF not a video at all");
  for (bool threaded : {false, true}) {
    // A video plays once per load: each way of decoding gets its own.
    player_.Detach();
    chart_.Clear(true);
    ASSERT_TRUE(Load("#BPM 120\n#BMP01 v.mpg\n#BMP02 broken.avi\n#00104:01\n#00204:02\n"));
    EXPECT_EQ(chart_.bga_media.loaded_videos(), 1);
    player_.Attach(&chart_, threaded);
    struct Case {
      double ms;
      uint32_t colour;
    };
    // Frames at 0, 40, 80, 120 ms of the video; white stays after the end.
    const Case cases[] = {{1990, kBlack}, {2010, kRed}, {2130, kWhite}, {2500, kWhite}};
    const Case first_pass[] = {{2010, kRed}, {2050, kGreen}, {2090, kBlue}, {2130, kWhite}};
    for (const Case& c : threaded ? cases : first_pass) {
      uint32_t got = 0;
      // The decoder thread may still be on its way to the frame.
      for (int tries = 0; tries < 200; ++tries) {
        player_.Update(c.ms, false, device_.get());
        got = PixelAt(32, 128);
        if (Near(got, c.colour)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      EXPECT_TRUE(Near(got, c.colour)) << threaded << " @" << c.ms << ": " << std::hex << got;
    }
  }
  // The broken file shows nothing.
  player_.Update(4010, false, device_.get());
  EXPECT_EQ(player_.base_id(), 2);
  EXPECT_EQ(PixelAt(128, 128), kBlack);
}

}  // namespace
}  // namespace q2
