// CDXGFont8 on the software renderer: face resolution, line heights, the
// DrawText flags, the printf buffer limit and the rendered-text cache.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics.h"

namespace q2 {
namespace {

// The face name in this file's own encoding; FontFace also passes it as Shift-JIS bytes and
// expects the same font file.
const char kGothicFace[] = "ＭＳ ゴシック";

// Bounding box of the canvas pixels that are not black.
struct Ink {
  // The start values lose to the first pixel found. right and bottom are exclusive: a single pixel
  // at 5, 7 gives left 5, right 6, top 7, bottom 8. With no ink they stay at -1, so check empty()
  // before trusting the box.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
  bool empty() const { return count == 0; }
};

Ink FindInk(const ArgbImage& canvas) {
  Ink ink;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      // Alpha is masked off, so black text counts as no ink whatever its alpha.
      if ((canvas.at(x, y) & 0x00FFFFFF) == 0) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
      ++ink.count;
    }
  }
  return ink;
}

// Gives each test an offscreen device and two fonts, index 0 at size 12 and index 1 at size 18.
// Without an installed font the tests are skipped. DrawAndFind draws one text in a new frame and
// returns the box of its pixels, which is how the tests judge position, clipping and wrapping.
class FontDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ResolveFontFile(kGothicFace).empty()) GTEST_SKIP() << "no font installed";
    device_ = GraphicsDevice::CreateOffscreen();
    ASSERT_NE(device_, nullptr);
    font_.SetDevice(device_.get());
    // Both calls return 1, so the result is not the index of the font; indices follow the order of
    // adding.
    ASSERT_EQ(font_.AddFont(12, kFwNormal, false, kGothicFace), 1);
    ASSERT_EQ(font_.AddFont(18, kFwNormal, false, kGothicFace), 1);
    device_->BeginFrame();
  }
  // Runs even when SetUp skips, so Release must then cope with a font that was never given a
  // device.
  void TearDown() override { font_.Release(); }

  Ink DrawAndFind(int index, const Rect& r, uint32_t format, const char* text,
                  uint32_t colour = 0xFFFFFFFF) {
    // A new frame for each text: the alignment checks draw several in one test, and ink left from
    // an earlier one would widen the box.
    device_->BeginFrame();
    font_.Draw(index, r.left, r.top, r.right, r.bottom, format, colour, text);
    ArgbImage canvas;
    EXPECT_TRUE(device_->ReadPixels(&canvas));
    return FindInk(canvas);
  }

  std::unique_ptr<GraphicsDevice> device_;
  CDXGFont8 font_;
};

TEST(FontFace, EveryFaceResolvesToAnInstalledFontFile) {
  const std::string gothic = ResolveFontFile(kGothicFace);
  if (gothic.empty()) GTEST_SKIP() << "no font installed";
  EXPECT_TRUE(std::filesystem::is_regular_file(gothic));
  // The same face as Shift-JIS bytes, and faces that are not installed.
  EXPECT_EQ(ResolveFontFile("\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"), gothic);
  // An unknown or empty name falls back to the gothic file instead of failing.
  EXPECT_EQ(ResolveFontFile("No Such Face"), gothic);
  EXPECT_EQ(ResolveFontFile(""), gothic);
  const std::string mincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
  // Checked only where this font is installed; elsewhere the face may resolve to another file.
  if (std::filesystem::exists(mincho)) {
    EXPECT_EQ(ResolveFontFile("ＭＳ 明朝"), mincho);
  }
}

TEST_F(FontDraw, HeightIsThePixelLineHeight) {
  EXPECT_EQ(font_.count(), 2);
  // A line may come out a little lower than the size asked for, but not higher: 10 to 12 pixels
  // for 12, and 15 to 18 for 18.
  EXPECT_LE(font_.FontHeight(0), 12);
  EXPECT_GE(font_.FontHeight(0), 10);
  EXPECT_LE(font_.FontHeight(1), 18);
  EXPECT_GE(font_.FontHeight(1), 15);
  EXPECT_EQ(font_.FontHeight(2), 0);
}

TEST_F(FontDraw, TextDrawsInItsColourInsideTheRectangle) {
  Ink ink = DrawAndFind(1, Rect{100, 200, 400, 230}, kDtScreenFormat, "Quorel 2", 0xFFFF0000);
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 100);
  EXPECT_LT(ink.left, 110);
  EXPECT_GE(ink.top, 200);
  EXPECT_LE(ink.bottom, 230);
  ArgbImage canvas;
  ASSERT_TRUE(device_->ReadPixels(&canvas));
  // The mask covers green and blue, so blended edge pixels must be shades of red too.
  for (uint32_t p : canvas.pixels) ASSERT_EQ(p & 0x0000FFFF, 0u) << "red only";
}

TEST_F(FontDraw, ShiftJisTextDraws) {
  // "テスト" in CP932.
  EXPECT_FALSE(
      DrawAndFind(0, Rect{0, 0, 300, 20}, kDtScreenFormat, "\x83\x65\x83\x58\x83\x67").empty());
}

// Indices 0 and 1 exist, so 2 is the first one past the end.
TEST_F(FontDraw, IndexBeyondTheFontsDrawsNothing) {
  EXPECT_TRUE(DrawAndFind(2, Rect{0, 0, 300, 30}, kDtScreenFormat, "Quorel 2").empty());
  EXPECT_TRUE(DrawAndFind(-1, Rect{0, 0, 300, 30}, kDtScreenFormat, "Quorel 2").empty());
}

TEST_F(FontDraw, AlignmentAndVerticalCentring) {
  // The centre is at x = (100 + 600) / 2 = 350 and y = (100 + 200) / 2 = 150, the values expected
  // below. The tolerances leave room for the blank space around the glyphs.
  const Rect r{100, 100, 600, 200};
  const Ink left = DrawAndFind(1, r, kDtScreenFormat | kDtLeft, "MMMM");
  const Ink centre = DrawAndFind(1, r, kDtScreenFormat | kDtCenter, "MMMM");
  const Ink right = DrawAndFind(1, r, kDtScreenFormat | kDtRight, "MMMM");
  ASSERT_FALSE(left.empty());
  EXPECT_LT(left.left - r.left, 5);
  EXPECT_LT(r.right - right.right, 5);
  EXPECT_NEAR((centre.left + centre.right) / 2.0, 350.0, 3.0);
  EXPECT_NEAR((left.top + left.bottom) / 2.0, 150.0, 5.0) << "vertically centred";
  // Without kDtScreenFormat the text sits at the top, so the vertical centring above comes from
  // that format.
  const Ink top = DrawAndFind(1, r, kDtSingleLine | kDtNoPrefix, "MMMM");
  EXPECT_LT(top.top - r.top, 6);
  const Ink bottom = DrawAndFind(1, r, kDtSingleLine | kDtBottom, "MMMM");
  EXPECT_LT(r.bottom - bottom.bottom, 6);
}

TEST_F(FontDraw, ClippingUnlessNoClip) {
  const Rect narrow{100, 100, 130, 120};
  const Ink clipped = DrawAndFind(0, narrow, kDtSingleLine, "a long line of text");
  ASSERT_FALSE(clipped.empty());
  EXPECT_LE(clipped.right, 130);
  const Ink unclipped = DrawAndFind(0, narrow, kDtSingleLine | kDtNoClip, "a long line of text");
  EXPECT_GT(unclipped.right, 130);
}

TEST_F(FontDraw, WordBreakWrapsOnlyMultiLineTexts) {
  const Rect narrow{0, 0, 40, 200};
  const int height = font_.FontHeight(0);
  const Ink wrapped = DrawAndFind(0, narrow, kDtWordBreak | kDtNoClip, "one two three four");
  // Ink taller than two line heights needs at least three lines.
  EXPECT_GT(wrapped.bottom - wrapped.top, 2 * height);
  EXPECT_LE(wrapped.right, 42);
  const Ink single = DrawAndFind(0, narrow, kDtScreenFormat, "one two three four");
  EXPECT_LE(single.bottom - single.top, height);
  EXPECT_GT(single.right, 40);
  // Both "\r\n" and "\n" break lines without kDtWordBreak; the rectangle is wide enough that width
  // plays no part.
  const Ink lines = DrawAndFind(0, Rect{0, 0, 500, 200}, kDtNoClip, "one\r\ntwo\nthree");
  EXPECT_GT(lines.bottom - lines.top, 2 * height);
}

TEST_F(FontDraw, CalcRectMeasuresWithoutDrawing) {
  device_->BeginFrame();
  const int h = font_.Draw(0, 10, 10, 500, 100, kDtCalcRect | kDtNoPrefix, 0xFFFFFFFF, "a\nb\nc");
  EXPECT_EQ(h, 3 * font_.FontHeight(0));
  // The stored rectangle's bottom moves from the 100 passed in to the top plus the measured
  // height.
  EXPECT_EQ(font_.rect().bottom, 10 + h);
  EXPECT_GT(font_.rect().right, 10);
  ArgbImage canvas;
  ASSERT_TRUE(device_->ReadPixels(&canvas));
  EXPECT_TRUE(FindInk(canvas).empty());
}

TEST_F(FontDraw, FormattedTextIsCutTo999Bytes) {
  std::string lines;
  for (int i = 0; i < 750; ++i) lines += "x\n";  // 1500 bytes, 751 lines
  const int h = font_.DrawFormat(0, 0, 0, 500, 500, kDtCalcRect | kDtNoPrefix, 0xFFFFFFFF, "%s",
                                 lines.c_str());
  // 999 bytes: 499 "x\n" and a last "x".
  EXPECT_EQ(h, 500 * font_.FontHeight(0));
  // The result is the height of the one line "7/x", not the 20 pixels of the rectangle.
  EXPECT_EQ(
      font_.DrawFormatInRect(0, Rect{0, 0, 100, 20}, kDtCalcRect, 0xFFFFFFFF, "%d/%s", 7, "x"),
      font_.FontHeight(0));
}

TEST_F(FontDraw, SecondDrawOfTheSameTextHitsTheCache) {
  const uint64_t hits = font_.cache().hits();
  DrawAndFind(0, Rect{0, 0, 300, 20}, kDtScreenFormat, "cached");
  EXPECT_EQ(font_.cache().hits(), hits);
  EXPECT_EQ(font_.cache().size(), 1u);
  // Another position and alignment still hit the same entry, so neither belongs to the key. Colour
  // does, as the third draw adds a second entry.
  const Ink again = DrawAndFind(0, Rect{50, 0, 350, 20}, kDtScreenFormat | kDtCenter, "cached");
  EXPECT_EQ(font_.cache().hits(), hits + 1);
  EXPECT_EQ(font_.cache().size(), 1u);
  EXPECT_FALSE(again.empty());
  DrawAndFind(0, Rect{0, 0, 300, 20}, kDtScreenFormat, "cached", 0xFF00FF00);  // another colour
  EXPECT_EQ(font_.cache().size(), 2u);
}

TEST(RenderedTextCacheBounds, LeastRecentlyUsedEntriesGoFirst) {
  // Room for 2 entries and 1000 bytes; the steps below reach each bound in turn.
  RenderedTextCache cache(2, 1000);
  auto block = [](size_t bytes) {
    RenderedTextCache::Block b;
    b.bytes = bytes;
    return b;
  };
  cache.Insert("a", block(10));
  cache.Insert("b", block(10));
  ASSERT_NE(cache.Find("a"), nullptr);  // a is now the most recent
  cache.Insert("c", block(10));
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_NE(cache.Find("a"), nullptr);
  EXPECT_NE(cache.Find("c"), nullptr);
  // With a and c at 10 bytes each the total would be 1015. Dropping one leaves 1005, still over
  // 1000, so both go and 995 remain.
  cache.Insert("big", block(995));  // over the byte bound: everything older goes
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.bytes(), 995u);
  // The old 995 bytes are taken off before the new 5 count; otherwise the total would read 1000.
  cache.Insert("big", block(5));  // replacing keeps the byte count right
  EXPECT_EQ(cache.bytes(), 5u);
}

}  // namespace
}  // namespace q2
