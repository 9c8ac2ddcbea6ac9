// The bitmap reader: header forms, bit counts, run-length pixels, wrong
// header fields and damaged files, through DecodeImageBytes (the loader's
// path without a device).
#include "platform/bmp.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/bmp_fixtures.h"
#include "platform/graphics.h"

namespace q2 {
namespace {

using q2test::BmpSpec;
using q2test::MakeBmp;
using q2test::PackDirectRows;
using q2test::PackIndexRows;

uint32_t PaletteColour(int index) {
  static const uint32_t kColours[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                      0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080};
  return index < 8 ? kColours[index] : uint32_t(0x010203 * index);
}

// An indexed picture of `width` x `height` whose index at x, y is
// (x + 2y) mod 2^bits, with a full palette.
BmpSpec IndexedSpec(int header_size, int bits, int width, int height) {
  BmpSpec spec;
  spec.header_size = header_size;
  spec.width = width;
  spec.height = height;
  spec.bits = bits;
  for (int i = 0; i < (1 << bits); ++i) spec.palette.push_back(PaletteColour(i));
  std::vector<std::vector<int>> rows(static_cast<size_t>(height),
                                     std::vector<int>(static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[y][x] = (x + 2 * y) % (1 << bits);
  spec.pixels = PackIndexRows(rows, bits);
  return spec;
}

void ExpectIndexedPicture(const ArgbImage& image, int bits, int width, int height) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(image.at(x, y), 0xFF000000u | PaletteColour((x + 2 * y) % (1 << bits)))
          << "x=" << x << " y=" << y;
}

TEST(BitmapForms, EveryHeaderFormAndPaletteDepthDecodes) {
  for (int header : {12, 40, 108, 124}) {
    for (int bits : {1, 2, 4, 8}) {
      SCOPED_TRACE("header " + std::to_string(header) + " bits " + std::to_string(bits));
      ArgbImage image;
      ASSERT_EQ(DecodeImageBytes(MakeBmp(IndexedSpec(header, bits, 5, 3)), &image), 0);
      ExpectIndexedPicture(image, bits, 5, 3);
    }
  }
}

TEST(BitmapForms, DirectColourDepthsDecode) {
  const std::vector<std::vector<uint32_t>> rows = {{0xFF112233, 0xFF445566, 0xFF778899},
                                                   {0xFFAABBCC, 0xFFDDEEFF, 0xFF010203}};
  for (int header : {12, 40, 108, 124}) {
    for (int bits : {24, 32}) {
      SCOPED_TRACE("header " + std::to_string(header) + " bits " + std::to_string(bits));
      BmpSpec spec;
      spec.header_size = header;
      spec.width = 3;
      spec.height = 2;
      spec.bits = bits;
      // Alpha bytes all 0 in the 32-bit file: the picture is opaque.
      std::vector<std::vector<uint32_t>> stored = rows;
      for (auto& row : stored)
        for (auto& p : row) p &= 0x00FFFFFF;
      spec.pixels = PackDirectRows(stored, bits);
      ArgbImage image;
      ASSERT_EQ(DecodeImageBytes(MakeBmp(spec), &image), 0);
      ASSERT_EQ(image.width, 3);
      ASSERT_EQ(image.height, 2);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image.at(x, y), rows[y][x]);
    }
  }
}

TEST(BitmapForms, ThirtyTwoBitAlphaIsKeptWhenPresent) {
  BmpSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.bits = 32;
  spec.pixels = PackDirectRows({{0x80FF0000, 0x0000FF00}}, 32);
  ArgbImage image;
  ASSERT_EQ(DecodeImageBytes(MakeBmp(spec), &image), 0);
  EXPECT_EQ(image.at(0, 0), 0x80FF0000u);
  EXPECT_EQ(image.at(1, 0), 0x0000FF00u);
}

TEST(BitmapForms, SixteenBitIsFiveFiveFive) {
  BmpSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.bits = 16;
  // 0x7C00 pure red, 0x001F pure blue, two bytes each, row padded to 4.
  spec.pixels = std::string("\x00\x7C\x1F\x00", 4);
  ArgbImage image;
  ASSERT_EQ(DecodeImageBytes(MakeBmp(spec), &image), 0);
  EXPECT_EQ(image.at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(image.at(1, 0), 0xFF0000FFu);
}

TEST(BitmapForms, TopDownRowsAndShortPalette) {
  BmpSpec spec = IndexedSpec(40, 8, 3, 2);
  spec.height = -2;
  spec.palette.resize(8);
  spec.colours_used = 8;  // the palette holds 8 entries, pixels follow at once
  std::vector<std::vector<int>> rows = {{0, 1, 2}, {3, 4, 5}};
  // PackIndexRows writes bottom-up; a top-down file stores the top row first.
  spec.pixels = PackIndexRows({rows[1], rows[0]}, 8);
  ArgbImage image;
  ASSERT_EQ(DecodeImageBytes(MakeBmp(spec), &image), 0);
  EXPECT_EQ(image.at(0, 0), 0xFF000000u | PaletteColour(0));
  EXPECT_EQ(image.at(2, 1), 0xFF000000u | PaletteColour(5));
}

TEST(BitmapForms, WrongPixelOffsetAndFileSizeAreRecomputed) {
  for (int64_t claimed : {int64_t(0), int64_t(14), int64_t(54), int64_t(0x7FFFFFFF)}) {
    BmpSpec spec = IndexedSpec(40, 4, 5, 3);
    spec.offset = claimed;
    std::string file = MakeBmp(spec);
    file[2] = '\x01';  // a wrong total size too
    file[5] = '\x7F';
    ArgbImage image;
    ASSERT_EQ(DecodeImageBytes(file, &image), 0) << "offset " << claimed;
    ExpectIndexedPicture(image, 4, 5, 3);
  }
  std::string plain;
  ASSERT_EQ(RewriteBitmap(MakeBmp(IndexedSpec(40, 4, 5, 3)), &plain), BitmapRewrite::kPlain);
  EXPECT_EQ(uint8_t(plain[10]), 14 + 40 + 64);  // pixel offset after the 16-entry palette
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(char(v));
  return out;
}

// RLE8, 6 x 3, four colours used. Rows are stored bottom first.
std::string Rle8Pixels() {
  return Bytes({
      3, 1,           // bottom row: 3 x index 1
      0, 3, 2, 3, 0,  // literal run of 3: 2 3 0, padded to an even count
      0,              //
      0, 0,           // end of line
      0, 2, 2, 0,     // delta: right 2, down 0
      2, 3,           // 2 x index 3
      0, 0,           // end of line
      2, 9,           // top row: 2 x index 9 (>= colours used: becomes 0)
      4, 2,           // 4 x index 2
      0, 1,           // end of bitmap
  });
}

TEST(BitmapRunLength, Rle8DecodesRunsLiteralsDeltasAndEscapes) {
  BmpSpec spec;
  spec.width = 6;
  spec.height = 3;
  spec.bits = 8;
  spec.compression = 1;
  spec.colours_used = 4;
  spec.palette = {PaletteColour(0), PaletteColour(1), PaletteColour(2), PaletteColour(3)};
  spec.pixels = Rle8Pixels();
  ArgbImage image;
  ASSERT_EQ(DecodeImageBytes(MakeBmp(spec), &image), 0);
  const int expected[3][6] = {{0, 0, 2, 2, 2, 2}, {0, 0, 3, 3, 0, 0}, {1, 1, 1, 2, 3, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(image.at(x, y), 0xFF000000u | PaletteColour(expected[y][x]))
          << "x=" << x << " y=" << y;
}

TEST(BitmapRunLength, Rle4DecodesAlternatingNibblesIntoEightBit) {
  BmpSpec spec;
  spec.width = 5;
  spec.height = 2;
  spec.bits = 4;
  spec.compression = 2;
  for (int i = 0; i < 16; ++i) spec.palette.push_back(PaletteColour(i));
  spec.pixels = Bytes({
      5, 0x12,           // bottom row: 1 2 1 2 1
      0, 0,              // end of line
      0, 3, 0x34, 0x50,  // top row: literal 3 4 5 (two bytes, already even)
      0, 1,              // end of bitmap
  });
  std::string file = MakeBmp(spec);
  std::string plain;
  ASSERT_EQ(RewriteBitmap(file, &plain), BitmapRewrite::kPlain);
  EXPECT_EQ(uint8_t(plain[14 + 14]), 8);  // bit count of the rewritten header
  ArgbImage image;
  ASSERT_EQ(DecodeImageBytes(file, &image), 0);
  const int expected[2][5] = {{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(image.at(x, y), 0xFF000000u | PaletteColour(expected[y][x]))
          << "x=" << x << " y=" << y;
}

TEST(BitmapRunLength, OverrunsAreClippedToThePicture) {
  BmpSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.bits = 8;
  spec.compression = 1;
  spec.palette = {PaletteColour(0), PaletteColour(1), PaletteColour(2)};
  spec.colours_used = 3;
  spec.pixels = Bytes({
      255, 1,          // a run far past the row width
      0, 2, 255, 255,  // a delta far past the last row
      1, 2,            // never reached
  });
  ArgbImage image;
  ASSERT_EQ(DecodeImageBytes(MakeBmp(spec), &image), 0);
  EXPECT_EQ(image.at(0, 1), 0xFF000000u | PaletteColour(1));
  EXPECT_EQ(image.at(1, 1), 0xFF000000u | PaletteColour(1));
  EXPECT_EQ(image.at(0, 0), 0xFF000000u | PaletteColour(0));

  // A literal run that claims more bytes than the file has.
  spec.pixels = Bytes({0, 254, 1, 2});
  ASSERT_EQ(DecodeImageBytes(MakeBmp(spec), &image), 0);
  EXPECT_EQ(image.at(0, 1), 0xFF000000u | PaletteColour(1));
  EXPECT_EQ(image.at(1, 1), 0xFF000000u | PaletteColour(2));
}

TEST(BitmapRefusals, FormsOutsideTheRulesFailAsInvalidCall) {
  struct Case {
    const char* name;
    std::function<void(BmpSpec*)> change;
  };
  const Case cases[] = {
      {"RLE8 header on a 4-bit picture", [](BmpSpec* s) { s->compression = 1; }},
      {"RLE4 header on an 8-bit picture",
       [](BmpSpec* s) {
         *s = IndexedSpec(40, 8, 5, 3);
         s->compression = 2;
       }},
      {"RLE8 without image size",
       [](BmpSpec* s) {
         *s = IndexedSpec(40, 8, 5, 3);
         s->compression = 1;
         s->size_image = 0;
       }},
      {"header size 64", [](BmpSpec* s) { s->header_size = 64; }},
      {"header size 56", [](BmpSpec* s) { s->header_size = 56; }},
      {"3 bits per pixel", [](BmpSpec* s) { s->bits = 3; }},
      {"core header with 3 bits",
       [](BmpSpec* s) {
         s->header_size = 12;
         s->bits = 3;
       }},
  };
  for (const Case& c : cases) {
    BmpSpec spec = IndexedSpec(40, 4, 5, 3);
    c.change(&spec);
    ArgbImage image;
    EXPECT_EQ(DecodeImageBytes(MakeBmp(spec), &image), kD3DErrInvalidCall) << c.name;
    EXPECT_TRUE(image.empty()) << c.name;
  }
  ArgbImage image;
  EXPECT_EQ(DecodeImageBytes(std::string("BM\0\0\0\0\0\0\0\0\0\0\0", 13), &image),
            kD3DErrInvalidCall);
}

TEST(BitmapRefusals, HugeDimensionsFailWithoutAllocating) {
  for (int header : {12, 40}) {
    for (uint32_t compression : {0u, 1u}) {
      BmpSpec spec;
      spec.header_size = header;
      spec.width = header == 12 ? 65535 : 1000000;
      spec.height = header == 12 ? 65535 : -1000000;
      spec.bits = 8;
      spec.compression = compression;
      spec.palette.assign(256, 0);
      spec.pixels = Bytes({2, 1, 0, 1});
      ArgbImage image;
      EXPECT_LT(DecodeImageBytes(MakeBmp(spec), &image), 0);
      EXPECT_TRUE(image.empty());
    }
  }
}

TEST(BitmapPassThrough, BitFieldsGoToTheGeneralDecoder) {
  BmpSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.bits = 32;
  spec.compression = 3;  // bit fields: masks follow the header
  spec.offset = 14 + 40 + 12;
  std::string masks;
  q2test::Put32(&masks, 0x00FF0000);
  q2test::Put32(&masks, 0x0000FF00);
  q2test::Put32(&masks, 0x000000FF);
  spec.pixels = masks + PackDirectRows({{0x00FF0000, 0x000000FF}}, 32);
  spec.size_image = 8;
  std::string plain;
  EXPECT_EQ(RewriteBitmap(MakeBmp(spec), &plain), BitmapRewrite::kPassThrough);
  ArgbImage image;
  ASSERT_EQ(DecodeImageBytes(MakeBmp(spec), &image), 0);
  ASSERT_EQ(image.width, 2);
  EXPECT_EQ(image.at(0, 0) & 0x00FFFFFF, 0xFF0000u);
  EXPECT_EQ(image.at(1, 0) & 0x00FFFFFF, 0x0000FFu);
}

// Every prefix and every single-byte corruption of valid files must give a
// clean result: success with a picture, or a negative code with none. The
// sanitizers catch any read outside the input.
TEST(BitmapDamage, TruncatedAndCorruptFilesNeverCrash) {
  std::vector<std::string> files;
  for (int header : {12, 40, 124}) files.push_back(MakeBmp(IndexedSpec(header, 2, 5, 3)));
  files.push_back(MakeBmp(IndexedSpec(40, 8, 4, 2)));
  BmpSpec rle;
  rle.width = 6;
  rle.height = 3;
  rle.bits = 8;
  rle.compression = 1;
  rle.colours_used = 4;
  rle.palette = {0, 1, 2, 3};
  rle.pixels = Rle8Pixels();
  files.push_back(MakeBmp(rle));
  for (const std::string& file : files) {
    ArgbImage whole;
    ASSERT_EQ(DecodeImageBytes(file, &whole), 0);
    for (size_t length = 0; length < file.size(); ++length) {
      ArgbImage image;
      const int result = DecodeImageBytes(file.substr(0, length), &image);
      EXPECT_EQ(result == 0, !image.empty()) << "prefix " << length;
      if (length < 14 + 12) {
        EXPECT_LT(result, 0) << "prefix " << length;
      }
    }
    for (size_t at = 0; at < file.size(); ++at) {
      for (char value : {'\x00', '\xFF', '\x80'}) {
        std::string corrupt = file;
        corrupt[at] = value;
        ArgbImage image;
        const int result = DecodeImageBytes(corrupt, &image);
        EXPECT_EQ(result == 0, !image.empty()) << "byte " << at;
      }
    }
  }
}

TEST(BitmapWriter, EncodedBitmapDecodesBack) {
  ArgbImage picture(3, 2);
  picture.pixels = {0xFF010203, 0xFF040506, 0xFF070809, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF102030};
  ArgbImage image;
  ASSERT_EQ(DecodeImageBytes(EncodeBmp24(picture), &image), 0);
  EXPECT_EQ(image.pixels, picture.pixels);
}

}  // namespace
}  // namespace q2
