// LoadTexture from files: result codes, path resolution, texture sizing
// flags, formats handed to SDL2_image, and the PNG size probe.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/bmp.h"
#include "platform/bmp_fixtures.h"
#include "platform/graphics.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Gives each pixel its own colour, so a shifted or flipped picture shows up: red is x * 50, green
// is y * 100 and blue is 0, all opaque. Pixel (4, 2) is 0xFFC8C800. Both factors stay at 200 or
// below and fit their byte.
ArgbImage Picture5x3() {
  ArgbImage picture(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      picture.at(x, y) = 0xFF000000u | uint32_t(x * 50) << 16 | uint32_t(y * 100);
  return picture;
}

class TextureLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::CreateOffscreen();
    ASSERT_NE(device_, nullptr);
  }
  // Draws `texture` at 0,0 and reads the canvas back.
  ArgbImage DrawAndRead(Texture& texture) {
    device_->BeginFrame();
    device_->DrawSprite(texture, nullptr, 0, 0);
    ArgbImage canvas;
    EXPECT_TRUE(device_->ReadPixels(&canvas));
    return canvas;
  }

  q2test::ScratchDir dir_;
  // Outlives the textures, which are locals of the test bodies and are destroyed before the
  // fixture's members.
  std::unique_ptr<GraphicsDevice> device_;
};

TEST_F(TextureLoad, OwnFailuresAreInvalidCall) {
  const std::string bmp = dir_.Write("ok.bmp", EncodeBmp24(Picture5x3()));
  const std::string tiny = dir_.Write("tiny.bmp", "BM0123456789x");  // 13 bytes
  std::unique_ptr<Texture> texture;
  // Default-constructed instead of coming from CreateOffscreen; it must be refused just like a
  // null pointer.
  GraphicsDevice null_device;
  EXPECT_EQ(LoadTexture(&null_device, bmp, &texture), kD3DErrInvalidCall);
  EXPECT_EQ(LoadTexture(nullptr, bmp, &texture), kD3DErrInvalidCall);
  EXPECT_EQ(LoadTexture(device_.get(), "", &texture), kD3DErrInvalidCall);
  EXPECT_EQ(LoadTexture(device_.get(), dir_.Path("missing.bmp"), &texture), kD3DErrInvalidCall);
  EXPECT_EQ(LoadTexture(device_.get(), tiny, &texture), kD3DErrInvalidCall);
  EXPECT_EQ(texture, nullptr);
  // Long enough to get past the size check that stops tiny.bmp, but no image format. It gets a
  // different code from the failures above, so callers can tell a bad picture from a bad call.
  dir_.Write("junk.png", std::string(100, 'x'));
  EXPECT_EQ(LoadTexture(device_.get(), dir_.Path("junk.png"), &texture), kD3DXErrInvalidData);
  EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureLoad, BitmapLoadsThroughAWindowsStylePath) {
  dir_.Write("Images/Stage.BMP", EncodeBmp24(Picture5x3()));
  std::unique_ptr<Texture> texture;
  Rect rect;
  // The directory and file differ from disk in letter case and separator, so this works only if
  // LoadTexture resolves the path. 0 is the success code.
  ASSERT_EQ(LoadTexture(device_.get(), dir_.path() + "\\images\\stage.bmp", &texture, &rect), 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 5);
  EXPECT_EQ(texture->height(), 3);
  EXPECT_EQ(rect.right, 5);
  EXPECT_EQ(rect.bottom, 3);
  ArgbImage canvas = DrawAndRead(*texture);
  const ArgbImage picture = Picture5x3();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(canvas.at(x, y), picture.at(x, y));
}

TEST_F(TextureLoad, SizingFlagsPlaceThePictureTopLeft) {
  const std::string path = dir_.Write("p.bmp", EncodeBmp24(Picture5x3()));
  std::unique_ptr<Texture> texture;
  Rect rect;
  // With sizes of 0 the texture takes its size from the picture: 5 rounds up to 8, and the square
  // flag makes the height 8 as well, though 3 alone would need only 4. The rectangle still reports
  // the 5 x 3 picture.
  ASSERT_EQ(LoadTexture(device_.get(), path, 0, 0, kTextureSquarePowerOfTwo | kTexture32Bit,
                        &texture, &rect),
            0);
  EXPECT_EQ(texture->width(), 8);
  EXPECT_EQ(texture->height(), 8);
  EXPECT_EQ(rect.right, 5);
  EXPECT_EQ(rect.bottom, 3);
  ArgbImage canvas = DrawAndRead(*texture);
  EXPECT_EQ(canvas.at(4, 2), Picture5x3().at(4, 2));
  EXPECT_EQ(canvas.at(6, 6), 0xFF000000u);  // transparent black around it

  // Explicit sizes are used as given, with no rounding to a power of two. The rectangle keeps the
  // picture's width of 5 even though the texture is only 3 wide.
  ASSERT_EQ(LoadTexture(device_.get(), path, 3, 16, kTexture32Bit, &texture, &rect), 0);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 16);
  EXPECT_EQ(rect.right, 5);
}

TEST_F(TextureLoad, WithoutThe32BitFlagChannelsKeepFourBits) {
  ArgbImage picture(1, 1, 0xFF123456);
  const std::string path = dir_.Write("p.bmp", EncodeBmp24(picture));
  std::unique_ptr<Texture> texture;
  ASSERT_EQ(LoadTexture(device_.get(), path, 0, 0, 0, &texture, nullptr), 0);
  // Each channel keeps its high four bits, which are then repeated to fill the byte: 0x12 becomes
  // 0x11, 0x34 becomes 0x33 and 0x56 becomes 0x55.
  EXPECT_EQ(DrawAndRead(*texture).at(0, 0), 0xFF113355u);
}

TEST_F(TextureLoad, PngAndJpegGoToTheImageLibrary) {
  ArgbImage picture = Picture5x3();
  picture.at(0, 0) = 0x00000000;  // a transparent corner
  const std::string png = dir_.Path("p.png");
  ASSERT_TRUE(WritePng(picture, png));
  std::unique_ptr<Texture> texture;
  Rect rect;
  ASSERT_EQ(LoadTexture(device_.get(), png, &texture, &rect), 0);
  EXPECT_EQ(rect.right, 5);
  // A single transparent pixel is enough for the texture not to count as opaque.
  EXPECT_FALSE(texture->opaque());
  ArgbImage canvas = DrawAndRead(*texture);
  EXPECT_EQ(canvas.at(0, 0), 0xFF000000u);
  EXPECT_EQ(canvas.at(3, 2), picture.at(3, 2));

  // A flat-coloured JPEG (lossy, so compared loosely).
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_FillRect(surface, nullptr, 0xFF2080C0);
  const std::string jpeg = dir_.Path("p.jpg");
  // The result is stored instead of asserted here, because a failed ASSERT returns at once and
  // would skip SDL_FreeSurface.
  const bool saved = IMG_SaveJPG(surface, jpeg.c_str(), 95) == 0;
  SDL_FreeSurface(surface);
  ASSERT_TRUE(saved) << SDL_GetError();
  ASSERT_EQ(LoadTexture(device_.get(), jpeg, &texture, &rect), 0);
  EXPECT_EQ(rect.right, 16);
  EXPECT_EQ(rect.bottom, 8);
  // A pixel from the middle of the 16 x 8 picture, away from its edges.
  const uint32_t p = DrawAndRead(*texture).at(8, 4);
  EXPECT_NEAR(double((p >> 16) & 0xFF), 0x20, 6);
  EXPECT_NEAR(double((p >> 8) & 0xFF), 0x80, 6);
  EXPECT_NEAR(double(p & 0xFF), 0xC0, 6);
}

TEST_F(TextureLoad, TwoBitBitmapWithFourColourPalette) {
  q2test::BmpSpec spec;
  spec.width = 4;
  spec.height = 1;
  spec.bits = 2;
  spec.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // The indices run opposite to the pixel positions, so reading the packed pixels from the wrong
  // end of the byte would give other colours. Pixel 0 has index 3, the blue entry, and is read
  // back as 0xFF0000FF.
  spec.pixels = q2test::PackIndexRows({{3, 2, 1, 0}}, 2);
  const std::string path = dir_.Write("two.bmp", q2test::MakeBmp(spec));
  std::unique_ptr<Texture> texture;
  ASSERT_EQ(LoadTexture(device_.get(), path, &texture), 0);
  ArgbImage canvas = DrawAndRead(*texture);
  EXPECT_EQ(canvas.at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(canvas.at(1, 0), 0xFF00FF00u);
  EXPECT_EQ(canvas.at(2, 0), 0xFFFF0000u);
}

TEST(PngSizeProbe, OnlyAPngWithALeadingHeaderChunk) {
  q2test::ScratchDir dir;
  // A width of 300 is 0x012C and needs two bytes, so reading only the lowest byte would give 44
  // and be noticed.
  const std::string valid = EncodePng(ArgbImage(300, 80, 0xFFFFFFFF));
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  std::string bad_signature = valid;
  bad_signature[1] = 'p';
  std::string bad_length = valid;
  // Byte 11 is the low byte of the big-endian length of the first chunk, which is 13 for IHDR.
  bad_length[11] = 12;
  std::string bad_type = valid;
  // Bytes 12 to 15 hold the type of the first chunk.
  bad_type.replace(12, 4, "IDAT");
  // Width and height take bytes 16 to 23, so the probe needs 24 bytes, and the 23-byte prefix
  // lacks just the last byte of the height.
  const Case cases[] = {
      {"valid", valid, true},
      {"signature", bad_signature, false},
      {"chunk length", bad_length, false},
      {"first chunk", bad_type, false},
      {"truncated", valid.substr(0, 23), false},
      {"bitmap", EncodeBmp24(ArgbImage(2, 2)), false},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(std::string(c.name) + ".png", c.bytes);
    // Preset to values no case produces, so that both a full overwrite and an untouched rectangle
    // can be recognised.
    Rect rect{1, 2, 3, 4};
    EXPECT_EQ(ReadPngSize(path, &rect), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(rect.left, 0);
      EXPECT_EQ(rect.right, 300);
      EXPECT_EQ(rect.bottom, 80);
    } else {
      EXPECT_EQ(rect.right, 3) << c.name << ": the rectangle is left alone";
    }
  }
  EXPECT_FALSE(ReadPngSize(dir.Path("missing.png"), nullptr));
  // Uses valid.png, written by the loop above. The rectangle is optional: a null one still gets
  // the yes or no answer.
  EXPECT_TRUE(ReadPngSize(dir.Path("valid.png"), nullptr));
}

}  // namespace
}  // namespace q2
