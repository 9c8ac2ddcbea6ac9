// Telling UTF-8, CP932 and EUC-KR chart texts apart, with a fixture in
// each; the raw bytes are never changed, only converted for display.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include "platform/font.h"

namespace q2 {
namespace {

struct Fixture {
  const char* raw;
  TextEncoding encoding;
  const char* shown;
};

const Fixture kFixtures[] = {
    {"plain [Hard]", TextEncoding::kUtf8, "plain [Hard]"},
    {"魂の歌 (ロング)", TextEncoding::kUtf8, "魂の歌 (ロング)"},
    {"사랑의 노래", TextEncoding::kUtf8, "사랑의 노래"},
    // CP932: kana and kanji; half-width katakana of odd length.
    {"\x8D\xB0\x82\xCC\x89\xCC\x20\x28\x83\x8D\x83\x93\x83\x4F\x29", TextEncoding::kCp932,
     "魂の歌 (ロング)"},
    {"\xC3\xBD\xC4", TextEncoding::kCp932, "ﾃｽﾄ"},
    {"\x87\x40", TextEncoding::kCp932, "①"},
    // EUC-KR that is not CP932 at all.
    {"\xBB\xE7\xB6\xFB\xC0\xC7\x20\xB3\xEB\xB7\xA1", TextEncoding::kEucKr, "사랑의 노래"},
    // EUC-KR that CP932 also reads, as half-width katakana: Hangul is the
    // more plausible reading.
    {"\xC5\xD7\xBD\xBA\xC6\xAE\x20\x5B\x48\x61\x72\x64\x5D", TextEncoding::kEucKr, "테스트 [Hard]"},
    // Neither: CP932 with a replacement character.
    {"a\xFF"
     "b",
     TextEncoding::kCp932,
     "a\xEF\xBF\xBD"
     "b"},
};

TEST(TextEncoding, EachFixtureIsToldApartAndShown) {
  for (const Fixture& f : kFixtures) {
    EXPECT_EQ(DetectTextEncoding(f.raw), f.encoding) << f.shown;
    EXPECT_EQ(DisplayText(f.raw), f.shown) << f.shown;
  }
}

TEST(TextEncoding, KoreanTextsDrawWithAHangulFont) {
  if (ResolveHangulFontFile().empty()) GTEST_SKIP() << "no Hangul font installed";
  auto device = GraphicsDevice::CreateOffscreen();
  ASSERT_NE(device, nullptr);
  CDXGFont8 font;
  font.SetDevice(device.get());
  ASSERT_EQ(font.AddFont(24, kFwNormal, false, "ＭＳ ゴシック"), 1);
  // Drawn ink of a text: the Korean one must have glyphs, not empty boxes
  // (the Japanese face has no Hangul); the CP932 one keeps the Japanese face.
  auto ink = [&](const char* raw) {
    device->BeginFrame();
    font.Draw(0, 0, 0, 400, 40, kDtScreenFormat, kColourWhite, raw);
    ArgbImage canvas;
    EXPECT_TRUE(device->ReadPixels(&canvas));
    int lit = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 400; ++x) lit += (canvas.at(x, y) & 0xFF) > 128;
    }
    return lit;
  };
  const int korean = ink("\xBB\xE7\xB6\xFB\xC0\xC7");  // 사랑의
  const int boxes = ink("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_GT(korean, 100);
  EXPECT_NE(korean, boxes);
  EXPECT_GT(ink("\x8D\xB0\x82\xCC\x89\xCC"), 100);  // 魂の歌
}

}  // namespace
}  // namespace q2
