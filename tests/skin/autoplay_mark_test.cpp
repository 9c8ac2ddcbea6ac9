#include "skin/autoplay_mark.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/font.h"
#include "platform/graphics.h"

namespace q2 {
namespace {

// Pixels of the mark's yellow (more red and green than blue) in and out of
// its rectangle.
TEST(AutoplayMarkTest, DrawsTheWordOverThePlayfield) {
  std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateOffscreen();
  ASSERT_NE(device, nullptr);
  CDXGFont8 font;
  font.SetDevice(device.get());
  ASSERT_EQ(font.AddFont(12, kFwNormal, false, "ＭＳ ゴシック"), 1);
  ASSERT_EQ(font.AddFont(18, kFwNormal, false, "ＭＳ ゴシック"), 1);
  auto count = [&](bool inside) {
    ArgbImage canvas;
    EXPECT_TRUE(device->ReadPixels(&canvas));
    int yellow = 0;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        const bool in = x >= kAutoplayMarkLeft && x < kAutoplayMarkRight && y >= kAutoplayMarkTop &&
                        y < kAutoplayMarkBottom;
        const uint32_t p = canvas.at(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (in == inside && r > 128 && g > 128 && b < 96) ++yellow;
      }
    }
    return yellow;
  };
  device->BeginFrame();
  EXPECT_EQ(count(true), 0);
  DrawAutoplayMark(&font);
  EXPECT_GT(count(true), 40);  // eight letters
  EXPECT_EQ(count(false), 0);
  // Without a font nothing is drawn (and nothing fails).
  device->BeginFrame();
  DrawAutoplayMark(nullptr);
  EXPECT_EQ(count(true), 0);
}

}  // namespace
}  // namespace q2
