// Sprite drawing read back from the software renderer: position, source
// rectangle, scale, mirroring and colour modulation.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/graphics.h"

namespace q2 {
namespace {

// Draws a 4 x 2 picture of known colours with an offscreen device and compares single canvas
// pixels with exact or near ARGB values. The fixture needs its order: the device comes first, the
// texture is created from it, and BeginFrame runs before a test draws. Each fixture test then
// calls DrawSprite and reads the result through Canvas() while the frame is still open. The null
// device test stands apart and uses a plain GraphicsDevice without the fixture.
class SpriteDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::CreateOffscreen();
    ASSERT_NE(device_, nullptr);
    // A 4 x 2 picture: top row red, green, blue, white; bottom row all grey.
    ArgbImage picture(4, 2);
    picture.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                      0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
    texture_ = CreateTextureFromImage(device_.get(), picture);
    ASSERT_NE(texture_, nullptr);
    device_->BeginFrame();
  }

  ArgbImage Canvas() {
    ArgbImage canvas;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(device_->ReadPixels(&canvas));
    EXPECT_EQ(canvas.width, kCanvasWidth);
    EXPECT_EQ(canvas.height, kCanvasHeight);
    return canvas;
  }

  // Declared before the texture so that it is destroyed after it: members go in reverse order.
  std::unique_ptr<GraphicsDevice> device_;
  std::unique_ptr<Texture> texture_;
};

TEST_F(SpriteDraw, WholePictureAtItsPosition) {
  device_->DrawSprite(*texture_, nullptr, 10, 20);
  ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(10, 20), 0xFFFF0000u);
  EXPECT_EQ(canvas.at(13, 20), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.at(12, 21), 0xFF808080u);
  EXPECT_EQ(canvas.at(9, 20), 0xFF000000u);  // cleared to opaque black around it
  EXPECT_EQ(canvas.at(14, 20), 0xFF000000u);
  EXPECT_EQ(canvas.at(10, 22), 0xFF000000u);
}

TEST_F(SpriteDraw, SourceRectangleAndScale) {
  // Edges are left, top, right, bottom, with right and bottom exclusive: texels 1 and 2 of the top
  // row. Scaled by 2 and 3 they fill x 100 to 103 and y 50 to 52.
  Rect green_blue{1, 0, 3, 1};
  device_->DrawSprite(*texture_, &green_blue, 100, 50, kColourWhite, 2.0f, 3.0f);
  ArgbImage canvas = Canvas();
  for (int y = 50; y < 53; ++y) {
    EXPECT_EQ(canvas.at(100, y), 0xFF00FF00u);
    EXPECT_EQ(canvas.at(101, y), 0xFF00FF00u);
    EXPECT_EQ(canvas.at(102, y), 0xFF0000FFu);
    EXPECT_EQ(canvas.at(103, y), 0xFF0000FFu);
  }
  EXPECT_EQ(canvas.at(104, 50), 0xFF000000u);
  EXPECT_EQ(canvas.at(100, 53), 0xFF000000u);
}

TEST_F(SpriteDraw, SourceOutsideTheTextureKeepsTheVisiblePartInPlace) {
  Rect overhanging{-2, 0, 2, 1};  // two texels left of the picture, then red, green
  device_->DrawSprite(*texture_, &overhanging, 200, 10);
  ArgbImage canvas = Canvas();
  // The two missing texels still take up their place, x 200 and 201, so red lands at 200 + 2 =
  // 202.
  EXPECT_EQ(canvas.at(201, 10), 0xFF000000u);
  EXPECT_EQ(canvas.at(202, 10), 0xFFFF0000u);
  EXPECT_EQ(canvas.at(203, 10), 0xFF00FF00u);
  EXPECT_EQ(canvas.at(204, 10), 0xFF000000u);
}

TEST_F(SpriteDraw, NegativeScaleMirrorsLeftOfThePosition) {
  Rect top_row{0, 0, 4, 1};
  device_->DrawSprite(*texture_, &top_row, 300, 10, kColourWhite, -1.0f, 1.0f);
  ArgbImage canvas = Canvas();
  // Texel column c lands at 299 - c: red at 299, white at 296. The position itself, 300, stays
  // untouched.
  EXPECT_EQ(canvas.at(299, 10), 0xFFFF0000u);
  EXPECT_EQ(canvas.at(296, 10), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.at(300, 10), 0xFF000000u);
}

TEST_F(SpriteDraw, ColourModulatesAndWhiteResetsIt) {
  Rect white_texel{3, 0, 4, 1};
  device_->DrawSprite(*texture_, &white_texel, 0, 0, 0xFFFF8000);
  device_->DrawSprite(*texture_, &white_texel, 1, 0, 0x80FFFFFF);  // half alpha over black
  device_->DrawSprite(*texture_, &white_texel, 2, 0, kColourWhite);
  ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(0, 0), 0xFFFF8000u);
  const uint32_t half = canvas.at(1, 0) & 0xFF;
  // 255 * 0x80 / 255 is 128 over black; the tolerance leaves room for rounding in the blend.
  EXPECT_NEAR(double(half), 128.0, 2.0);
  EXPECT_EQ(canvas.at(2, 0), 0xFFFFFFFFu);

  Uint8 r = 0, g = 0, b = 0, a = 0;
  SDL_GetTextureColorMod(texture_->sdl(), &r, &g, &b);
  SDL_GetTextureAlphaMod(texture_->sdl(), &a);
  // The AND is 0xFF only if all four values are 255.
  EXPECT_EQ(r & g & b & a, 0xFF) << "a white draw leaves the texture unmodulated";
}

TEST_F(SpriteDraw, TranslucentTexelsBlendOverTheCanvas) {
  ArgbImage half_red(1, 1, 0x80FF0000);
  auto translucent = CreateTextureFromImage(device_.get(), half_red);
  ASSERT_NE(translucent, nullptr);
  EXPECT_FALSE(translucent->opaque());
  EXPECT_TRUE(texture_->opaque());
  device_->DrawSprite(*texture_, nullptr, 0, 0);  // white texel at 3, 0
  device_->DrawSprite(*translucent, nullptr, 3, 0);
  ArgbImage canvas = Canvas();
  const uint32_t p = canvas.at(3, 0);
  // Red gets 128 from the sprite plus about 127 from the white below; green gets only the 127.
  EXPECT_NEAR(double((p >> 16) & 0xFF), 255.0, 3.0);
  EXPECT_NEAR(double((p >> 8) & 0xFF), 127.0, 2.0);
}

TEST(NullDevice, DrawsNothingAndCreatesNothing) {
  GraphicsDevice null_device;
  EXPECT_EQ(CreateTextureFromImage(&null_device, ArgbImage(2, 2, 0xFFFFFFFF)), nullptr);
  ArgbImage canvas;
  EXPECT_FALSE(null_device.ReadPixels(&canvas));
  // No result to compare: the frame calls just have to return on a device without a renderer.
  null_device.BeginFrame();
  null_device.EndFrame();
}

}  // namespace
}  // namespace q2
