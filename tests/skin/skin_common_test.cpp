// The common skin loader and the draw routines, read back from the software
// renderer: texture index shift, packed skins, numbers, bars, images, texts.
#include "skin/skin_common.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>

#include "archive/archive_writer.h"
#include "library/package_file.h"
#include "platform/graphics.h"
#include "tests/skin/skin_test_fixtures.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using q2test::DigitColour;

// Draws into an offscreen device and judges by single pixels read back, so the expected
// coordinates are worked out from the object's position, the base offset and the picture's size.
// Canvas that nothing was drawn on reads as 0xFF000000, opaque black.
class SkinCommonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::CreateOffscreen();
    ASSERT_NE(device_, nullptr);
    dir_.Write("skin/.keep", "");
    ASSERT_TRUE(WritePng(q2test::DigitStrip(), dir_.Path("skin/digits.png")));
    ASSERT_TRUE(WritePng(q2test::Solid(200, 20, 0xFF00FF00), dir_.Path("skin/bar.png")));
  }

  // Loads `xml` written as skin/skin.xml (or the given name).
  const tinyxml2::XMLElement* Load(SkinCommon* skin, const std::string& xml,
                                   const std::string& name = "skin/skin.xml") {
    dir_.Write(name, xml);
    return skin->Load(dir_.Path(name), dir_.Path("work"), SkinLoadOptions{"TestSkin", true, false},
                      &document_);
  }

  ArgbImage Canvas() {
    ArgbImage canvas;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. A failed read is recorded and the canvas is still handed back.
    EXPECT_TRUE(device_->ReadPixels(&canvas));
    return canvas;
  }

  // Texture 0 is the digit strip and texture 1 the bar. The digit animations come first, at
  // indexes 0 to 9, so the bar is animation 10, the number the bar test uses. Adding an animation
  // before it would break that test.
  std::string DigitSkin() {
    return "<?xml version=\"1.0\"?><skin><textures><image>digits.png</image>"
           "<image>bar.png</image></textures><animation_objects>" +
           q2test::DigitAnimations(0) +
           "<animation><texture_index>1</texture_index><range_list><range>0,0,200,20</range>"
           "</range_list></animation></animation_objects><number_objects>" +
           q2test::DigitNumberSet(0) + "</number_objects></skin>";
  }

  q2test::ScratchDir dir_;
  std::unique_ptr<GraphicsDevice> device_;
  tinyxml2::XMLDocument document_;
};

TEST_F(SkinCommonTest, AFailedTextureShiftsTheLaterIndexes) {
  ASSERT_TRUE(WritePng(q2test::Solid(8, 8, 0xFFFF0000), dir_.Path("skin/red.png")));
  SkinCommon skin(device_.get());
  // missing.png takes no slot, so texture 1 is red.png although it stands third in the file. The
  // index in the animation is applied as written to the shortened list.
  ASSERT_NE(Load(&skin,
                 "<skin><textures><image>digits.png</image><image>missing.png</image>"
                 "<image>red.png</image></textures><animation_objects><animation>"
                 "<texture_index>1</texture_index><range_list><range>0,0,8,8</range>"
                 "</range_list></animation></animation_objects></skin>"),
            nullptr);
  EXPECT_EQ(skin.textures().size(), 2u);
  device_->BeginFrame();
  skin.DrawAnimationFrame(0, 0, 30, 40);
  // The 8 by 8 picture covers columns 30 to 37 and rows 40 to 47, so (33, 43) lies inside it.
  EXPECT_EQ(Canvas().at(33, 43), 0xFFFF0000u);
}

TEST_F(SkinCommonTest, BrokenOrRootlessFilesGiveAnEmptySkin) {
  // The first text ends before its tags are closed; the second is well-formed but its root is not
  // skin. Both must give a null root, no textures and at least one warning.
  for (const char* xml : {"<skin><textures>", "<other><textures/></other>"}) {
    SkinCommon skin(device_.get());
    EXPECT_EQ(Load(&skin, xml), nullptr) << xml;
    EXPECT_TRUE(skin.textures().empty());
    EXPECT_FALSE(skin.warnings().empty());
  }
  SkinCommon skin(device_.get());
  // A path with no file behind it gives the same null result as a broken file.
  EXPECT_EQ(skin.Load(dir_.Path("nothing.xml"), dir_.Path("work"), {}, &document_), nullptr);
}

TEST_F(SkinCommonTest, PackedSkinIsUnpackedAndItsTexturesComeFromItsFolder) {
  // The XML is packed from src, which holds no pictures, while the PNGs lie beside the archive in
  // skin. Finding both textures therefore shows that their names are resolved against the
  // archive's folder, not against the work folder that the XML is unpacked into.
  const std::string xml_path = dir_.Write("src/packed.xml", DigitSkin());
  std::filesystem::create_directories(dir_.Path("work"));
  std::string error;
  // Packed with default SecretSettings, which match what Load uses when it is given a plain folder
  // path.
  ASSERT_TRUE(ravo::PackArchive(dir_.Path("skin/packed.q2x"), {xml_path},
                                ravo::ArchiveSecretsOf(SecretSettings()), &error))
      << error;
  SkinCommon skin(device_.get());
  ASSERT_NE(skin.Load(dir_.Path("skin/packed.q2x"), dir_.Path("work"), {}, &document_), nullptr);
  EXPECT_EQ(skin.parsed_path(), dir_.Path("work") + "/packed.xml");
  EXPECT_EQ(skin.textures().size(), 2u);
  EXPECT_EQ(skin.number_sets().size(), 1u);
}

TEST_F(SkinCommonTest, PackedSkinReadsWithTheSecretsOfItsWorkFolder) {
  const std::string xml_path = dir_.Write("src/own.xml", DigitSkin());
  std::filesystem::create_directories(dir_.Path("work"));
  SecretSettings own;
  // The only setting that differs from the defaults, and enough to make the archive unreadable
  // with them.
  own.archive_pass_word = "zzzzzzzzzzzzz";
  std::string error;
  ASSERT_TRUE(
      ravo::PackArchive(dir_.Path("skin/own.q2x"), {xml_path}, ravo::ArchiveSecretsOf(own), &error))
      << error;
  SkinCommon built_in(device_.get());
  EXPECT_EQ(built_in.Load(dir_.Path("skin/own.q2x"), dir_.Path("work"), {}, &document_), nullptr);
  SkinCommon skin(device_.get());
  // The same archive and folder as in the refused Load above; WorkFolder only adds the settings
  // the archive was packed with.
  ASSERT_NE(
      skin.Load(dir_.Path("skin/own.q2x"), WorkFolder(dir_.Path("work"), own), {}, &document_),
      nullptr);
  EXPECT_EQ(skin.parsed_path(), dir_.Path("work") + "/own.xml");
  EXPECT_EQ(skin.textures().size(), 2u);
}

TEST_F(SkinCommonTest, NumbersDigitsZeroFillAndRightAlignment) {
  SkinCommon skin(device_.get());
  ASSERT_NE(Load(&skin, DigitSkin()), nullptr);
  ASSERT_EQ(skin.number_sets()[0].digit_width, 10);
  // `figure` limits the number of digits and keeps the lowest ones: 12345 with 3 gives 3 4 5. Zero
  // fill pads up to that count, so 5 becomes 0 0 5. The sign of -42 is dropped, and 0 still shows
  // one digit.
  const struct {
    int64_t value;
    int figure;
    bool zero_fill;
    std::vector<int> digits;
  } cases[] = {
      {5, 3, false, {5}},      {5, 3, true, {0, 0, 5}}, {12345, 3, false, {3, 4, 5}},
      {-42, 3, false, {4, 2}}, {0, 3, false, {0}},      {1234567890123LL, 2, true, {2, 3}},
  };
  for (const auto& c : cases) {
    // Clears what the case before drew. Without it the case showing 4 2, which starts at column
    // 480, would find its left neighbour 479 still painted by the three digits that began at 470.
    device_->BeginFrame();
    SkinNumberObject number;
    number.numberset_index = 0;
    number.position = {500, 100};
    number.figure = c.figure;
    number.zero_fill = c.zero_fill;
    number.align_right = true;
    skin.DrawNumber(number, nullptr, c.value);
    const ArgbImage canvas = Canvas();
    const int n = int(c.digits.size());
    // Digits are 10 wide and position.x is the right edge, itself not drawn. Three digits begin at
    // 470 and are sampled at 475, 485 and 495; the black columns on both sides show that no
    // further digit was drawn.
    const int left = 500 - n * 10;  // right edge at 500
    EXPECT_EQ(canvas.at(left - 1, 105), 0xFF000000u) << c.value;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(canvas.at(left + i * 10 + 5, 105), DigitColour(c.digits[size_t(i)]))
          << c.value << " digit " << i;
    }
    EXPECT_EQ(canvas.at(500, 105), 0xFF000000u) << c.value;
  }
}

TEST_F(SkinCommonTest, NumberWithBaseOffsetAndInvalidIndexes) {
  SkinCommon skin(device_.get());
  ASSERT_NE(Load(&skin, DigitSkin()), nullptr);
  device_->BeginFrame();
  SkinNumberObject number;
  number.numberset_index = 0;
  number.position = {10, 10};
  number.enable_base_offset = true;
  number.digit_state[7].frame = 3;  // outside the digit's frames: not drawn
  const SkinPoint base{100, 200};
  // The first 7 would start at (100 + 10, 200 + 10), with (115, 215) inside it. Its frame is out
  // of range, so that pixel must stay black.
  skin.DrawNumber(number, &base, 77);
  // The skin has one number set, so index 5 refers to nothing, and this draw must leave the same
  // pixel black.
  number.numberset_index = 5;
  skin.DrawNumber(number, &base, 1);
  number.numberset_index = 0;
  number.digit_state[7].frame = 0;
  // Filled literally, this would ask for 1073741824 digits. The leading one still appears at the
  // position: the check at (15, 15) finds the colour of 0, not of 7.
  number.figure = 1 << 30;  // a hostile figure is cut, not looped
  number.zero_fill = true;
  // Without a base point the position is used alone, even though enable_base_offset is still set.
  skin.DrawNumber(number, nullptr, 7);
  const ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(115, 215), 0xFF000000u);
  EXPECT_EQ(canvas.at(15, 15), DigitColour(0));
}

TEST_F(SkinCommonTest, BarsAreCutByTheirValue) {
  SkinCommon skin(device_.get());
  ASSERT_NE(Load(&skin, DigitSkin()), nullptr);
  tinyxml2::XMLDocument doc;
  // The bar is 200 long and starts at x = 100. 2500 of 10000 gives 50, so column 150 is the first
  // one not drawn. The share is held between none and all: 20000 fills up to 300 and -5 draws
  // nothing. Reversed, a value of 0 gives the full length.
  const struct {
    const char* xml;
    double value, maximum;
    int drawn_right;  // first column not drawn, horizontal bars
    int drawn_top;    // first row drawn, vertical bars
  } cases[] = {
      {"<b><animation_index>10</animation_index><position_start>100,300</position_start></b>", 2500,
       10000, 150, 300},
      {"<b><animation_index>10</animation_index><position_start>100,300</position_start></b>",
       20000, 10000, 300, 300},
      {"<b><animation_index>10</animation_index><position_start>100,300</position_start></b>", -5,
       10000, 100, 300},
      {"<b><animation_index>10</animation_index><position_start>100,300</position_start>"
       "<reverse>true</reverse></b>",
       0, 10000, 300, 300},
  };
  for (const auto& c : cases) {
    device_->BeginFrame();
    ASSERT_EQ(doc.Parse(c.xml), tinyxml2::XML_SUCCESS);
    SkinBarObject bar;
    ReadBarObject(doc.RootElement(), skin.animations(), &bar);
    // The XML names no length. It is taken from the animation, whose range is 200 wide, so the
    // skin's animations must be loaded before the bar is read.
    EXPECT_EQ(bar.length, 200);
    skin.DrawBar(bar, nullptr, c.value, c.maximum);
    const ArgbImage canvas = Canvas();
    // When nothing is drawn, column 99 lies left of the bar and is black, so there is no last lit
    // column to check.
    if (c.drawn_right > 100) {
      EXPECT_EQ(canvas.at(c.drawn_right - 1, 305), 0xFF00FF00u) << c.xml;
    }
    EXPECT_EQ(canvas.at(c.drawn_right, 305), 0xFF000000u) << c.xml << " " << c.value;
  }
  // Vertical: fills upward from the bottom edge; 20 px long, half full.
  device_->BeginFrame();
  ASSERT_EQ(doc.Parse("<b><animation_index>10</animation_index><vertical>true</vertical>"
                      "<position_start>100,300</position_start></b>"),
            tinyxml2::XML_SUCCESS);
  SkinBarObject bar;
  ReadBarObject(doc.RootElement(), skin.animations(), &bar);
  // Half of the 20 rows from 300 to 319 are filled, counted from the bottom: 310 to 319 are green,
  // while 309 stays black.
  skin.DrawBar(bar, nullptr, 50, 100);
  ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(150, 309), 0xFF000000u);
  EXPECT_EQ(canvas.at(150, 310), 0xFF00FF00u);
  EXPECT_EQ(canvas.at(150, 319), 0xFF00FF00u);
  EXPECT_EQ(canvas.at(150, 320), 0xFF000000u);
  // Type 2: a mark moving from start to end, base offset always added.
  device_->BeginFrame();
  ASSERT_EQ(
      doc.Parse("<b><animation_index>3</animation_index><type>2</type>"
                "<position_start>0,0</position_start><position_end>100,50</position_end></b>"),
      tinyxml2::XML_SUCCESS);
  ReadBarObject(doc.RootElement(), skin.animations(), &bar);
  const SkinPoint base{200, 100};
  // A quarter of the way from (0, 0) to (100, 50) is (25, 12.5), and the base moves that to x =
  // 225. Row 113 lies inside the digit whichever way the half is rounded, and column 224 must be
  // black because the mark leaves no trail.
  skin.DrawBar(bar, &base, 1, 4);
  canvas = Canvas();
  EXPECT_EQ(canvas.at(225, 113), DigitColour(3));
  EXPECT_EQ(canvas.at(224, 113), 0xFF000000u);
}

TEST_F(SkinCommonTest, ImageObjectsHonourFrameAndBaseOffset) {
  SkinCommon skin(device_.get());
  ASSERT_NE(Load(&skin, DigitSkin()), nullptr);
  device_->BeginFrame();
  SkinImageObject image;
  image.animation_index = 4;
  image.position = {10, 20};
  image.enable_base_offset = true;
  const SkinPoint base{300, 400};
  // Lands at (300 + 10, 400 + 20) = (310, 420). The next call passes no base and lands at (10,
  // 20), so one object is tested both ways on the same canvas.
  skin.DrawImageObject(image, &base);
  skin.DrawImageObject(image, nullptr);
  SkinImageObject hidden = image;
  hidden.state.frame = -1;
  hidden.position = {600, 600};
  skin.DrawImageObject(hidden, nullptr);
  // Copies the hidden image but sets the frame back to 0, so that only the animation index is
  // wrong: 99, where the skin has 0 to 10. Both images sit at (600, 600), so one black pixel
  // covers the two.
  SkinImageObject outside = hidden;
  outside.state.frame = 0;
  outside.animation_index = 99;
  skin.DrawImageObject(outside, nullptr);
  const ArgbImage canvas = Canvas();
  EXPECT_EQ(canvas.at(315, 425), DigitColour(4));
  EXPECT_EQ(canvas.at(15, 25), DigitColour(4));
  EXPECT_EQ(canvas.at(605, 605), 0xFF000000u);
}

TEST_F(SkinCommonTest, TextObjectKeepsItsRenderingUntilTheTextChanges) {
  SkinCommon skin(device_.get());
  ASSERT_NE(Load(&skin, "<skin><fonts><font><size>24</size></font></fonts></skin>"), nullptr);
  if (skin.fonts().count() == 0) GTEST_SKIP() << "no font installed";
  SkinTextObject text;
  text.font_index = 0;
  text.format = "[%s]";
  text.rect = {100, 100, 600, 140};
  device_->BeginFrame();
  skin.DrawTextObject(&text, nullptr, "曲名");
  ASSERT_TRUE(text.prepared.ready);
  EXPECT_EQ(text.shown, "[曲名]");
  // Kept to compare addresses: a second draw with the same text must reuse the texture instead of
  // rendering again. The pointer is not used after the text changes, since the rendering it
  // belongs to may then be replaced.
  const Texture* first = text.prepared.block.lines.at(0).texture.get();
  skin.DrawTextObject(&text, nullptr, "曲名");
  EXPECT_EQ(text.prepared.block.lines.at(0).texture.get(), first);
  ArgbImage canvas = Canvas();
  // Counts the pixels that are not black in an area of 100 by 40. The low threshold of 20 shows
  // that something was drawn without depending on the shapes of the installed font.
  int lit = 0;
  for (int y = 100; y < 140; ++y) {
    for (int x = 100; x < 200; ++x) lit += (canvas.at(x, y) & 0xFFFFFF) != 0;
  }
  EXPECT_GT(lit, 20);
  skin.DrawTextObject(&text, nullptr, "other");
  EXPECT_EQ(text.shown, "[other]");
  // An unsafe format draws as its own text.
  text.format = "%s%n";
  // In printf formats %n writes through a pointer argument, so this format must not be expanded.
  // The text passed in is left out and the format itself is shown.
  skin.DrawTextObject(&text, nullptr, "x");
  EXPECT_EQ(text.shown, "%s%n");
  text.font_index = 3;  // outside the fonts: nothing, no crash
  skin.DrawTextObject(&text, nullptr, "x");
}

// Runs without the fixture: the parser fills plain lists, needs no graphics device, and succeeds
// although there is no a.png to find.
TEST(SkinCommonParse, PureDataWithoutDevice) {
  std::vector<std::string> paths;
  std::vector<SkinFontDescription> fonts;
  std::vector<SkinAnimation> animations;
  std::vector<SkinNumberSet> sets;
  SkinWarnings warnings;
  ASSERT_TRUE(ParseSkinCommonText(
      "<skin><textures><image>a.png</image><image/></textures><fonts><font><family>Face"
      "</family><size>18</size><weight>700</weight><italic>true</italic></font><font/></fonts>"
      "<animation_objects><animation/></animation_objects><number_objects><numberset/>"
      "</number_objects></skin>",
      SkinLoadOptions{}, &paths, &fonts, &animations, &sets, &warnings));
  // The image element without a name still takes an entry; it is not dropped at this stage.
  EXPECT_EQ(paths.size(), 2u);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].family, "Face");
  EXPECT_EQ(fonts[0].size, 18);
  EXPECT_EQ(fonts[0].weight, 700);
  EXPECT_TRUE(fonts[0].italic);
  // An empty font element is kept and filled with defaults, size 12 and weight 400, instead of
  // being skipped.
  EXPECT_EQ(fonts[1].size, 12);
  EXPECT_EQ(fonts[1].weight, 400);
  EXPECT_EQ(animations.size(), 1u);
  // An animation without children is kept too, with an interval of 100.
  EXPECT_EQ(animations[0].interval, 100u);
  EXPECT_EQ(sets.size(), 1u);
  // One warning in all: the empty image, font and animation elements pass silently, and the number
  // set is reported but stays in the list.
  EXPECT_EQ(warnings.size(), 1u);  // the number set's digit 0 has no frame
}

}  // namespace
}  // namespace q2
