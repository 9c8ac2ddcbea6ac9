// A skin file and the files it names read like every other outside file:
// only regular files within the size bound, textures and fonts decoded once
// per distinct file, and the lists bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/font.h"
#include "platform/graphics.h"
#include "skin/skin_common.h"
#include "tests/skin/skin_test_fixtures.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Puts three one-colour PNGs in a scratch skin folder: red and blue have 100 pixels each, green
// has 400. The pixel-bound tests count with these sizes, and a width of 10 or 20 tells which
// picture ended up at an index.
class SkinBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::CreateOffscreen();
    // A failed ASSERT in SetUp keeps the test body from running, so the tests use device_ without
    // checking it again.
    ASSERT_NE(device_, nullptr);
    dir_.Write("skin/.keep", "");
    ASSERT_TRUE(WritePng(q2test::Solid(10, 10, 0xFFFF0000), dir_.Path("skin/red.png")));
    ASSERT_TRUE(WritePng(q2test::Solid(20, 20, 0xFF00FF00), dir_.Path("skin/green.png")));
    ASSERT_TRUE(WritePng(q2test::Solid(10, 10, 0xFF0000FF), dir_.Path("skin/blue.png")));
  }

  // Loads skin/skin.xml (written from `xml` unless empty), with the stderr
  // output in `err`.
  const tinyxml2::XMLElement* Load(SkinCommon* skin, const std::string& xml, std::string* err,
                                   SkinLoadOptions options = {}) {
    // With an empty string the file on disk stays as the test prepared it, such as a FIFO or a
    // file stretched to 40 MiB.
    if (!xml.empty()) dir_.Write("skin/skin.xml", xml);
    // googletest allows one stderr capture at a time, so it has to be closed before returning.
    // That is why the root goes into a local first.
    testing::internal::CaptureStderr();
    const tinyxml2::XMLElement* root =
        skin->Load(dir_.Path("skin/skin.xml"), dir_.Path("work"), options, &document_);
    *err = testing::internal::GetCapturedStderr();
    return root;
  }

  static std::string Images(const std::vector<std::string>& names) {
    std::string xml = "<skin><textures>";
    for (const std::string& name : names) xml += "<image>" + name + "</image>";
    return xml + "</textures></skin>";
  }

  q2test::ScratchDir dir_;
  std::unique_ptr<GraphicsDevice> device_;
  // Owns the elements that Load returns, so a returned root is valid only until the next Load into
  // this document.
  tinyxml2::XMLDocument document_;
};

TEST_F(SkinBoundsTest, RefusedSkinFilesGiveTheEmptySkinWithPathAndReason) {
  const std::string path = dir_.Path("skin/skin.xml");
  // Well-formed XML that names an existing picture, with attributes a0 to a99 on one element, so
  // that only the attribute limit can refuse it.
  std::string hostile = "<skin><textures";
  for (int i = 0; i < 100; ++i) hostile += " a" + std::to_string(i) + "=\"1\"";
  hostile += "><image>red.png</image></textures></skin>";
  const struct {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"40 MiB (sparse)",
       [&] {
         dir_.Write("skin/skin.xml", Images({"red.png"}));
         // Lengthens a valid skin with zero bytes to 40 << 20 = 41943040 bytes without filling the
         // disk. The file must be refused for its size, although it begins like a good one.
         ASSERT_EQ(truncate(path.c_str(), 40 << 20), 0);
       },
       "larger than 16 MiB"},
      {"100 attributes", [&] { dir_.Write("skin/skin.xml", hostile); }, "more than 64 attributes"},
      {"not XML", [&] { dir_.Write("skin/skin.xml", "<skin><textures>"); }, "not XML"},
  };
  for (const auto& c : cases) {
    // mkfifo fails if the path exists, and opening a leftover FIFO for writing could block, so
    // each case starts without the file. In the first round there is nothing to remove, which is
    // not an error.
    std::filesystem::remove(path);
    // An ASSERT that fails inside the lambda leaves only the lambda, so the checks below still run
    // for that case.
    c.make();
    SkinCommon skin(device_.get());
    std::string err;
    EXPECT_EQ(Load(&skin, "", &err), nullptr) << c.name;
    EXPECT_FALSE(skin.loaded());
    EXPECT_TRUE(skin.textures().empty()) << c.name;
    EXPECT_NE(err.find(path), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    ASSERT_FALSE(skin.warnings().empty());
    EXPECT_NE(skin.warnings()[0].message.find(c.reason), std::string::npos) << c.name;
  }
}

TEST_F(SkinBoundsTest, ATextureThatIsAFifoIsSkippedWithoutWaiting) {
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a loader that
  // simply opened it would hang the test.
  ASSERT_EQ(mkfifo(dir_.Path("skin/pipe.png").c_str(), 0600), 0);
  SkinCommon skin(device_.get());
  std::string err;
  ASSERT_NE(Load(&skin, Images({"pipe.png", "red.png"}), &err), nullptr);
  // The FIFO takes no slot, which moves red.png from index 1 to index 0.
  ASSERT_EQ(skin.textures().size(), 1u);
  EXPECT_EQ(skin.textures()[0]->width(), 10);
}

TEST_F(SkinBoundsTest, ARepeatedPictureIsDecodedOnceAndTheListIsBounded) {
  // The same file under three spellings, then far more entries than the bound.
  std::vector<std::string> names = {"red.png", "./red.png", "../skin/red.png", "green.png"};
  // Keeps the four names and appends red.png 3996 times. Of the 4000 entries 1024 are kept and
  // 4000 - 1024 = 2976 reported as skipped: repeats count towards the list bound although they
  // share one texture.
  names.resize(4000, "red.png");
  SkinCommon skin(device_.get());
  std::string err;
  ASSERT_NE(Load(&skin, Images(names), &err), nullptr);
  ASSERT_EQ(skin.textures().size(), kMaxSkinTextures);
  // Indexes 1 and 2 are the other spellings, 4 is the first appended entry and 1023 the last one
  // kept. Equal pointers show one shared texture, not merely equal pictures.
  for (size_t i : {size_t(1), size_t(2), size_t(4), kMaxSkinTextures - 1}) {
    EXPECT_EQ(skin.textures()[i].get(), skin.textures()[0].get()) << i;
  }
  EXPECT_NE(skin.textures()[3].get(), skin.textures()[0].get());
  EXPECT_EQ(skin.textures()[3]->width(), 20);
  EXPECT_NE(err.find("more than 1024 textures; the other 2976 are skipped"), std::string::npos)
      << err;
}

TEST_F(SkinBoundsTest, SkinsAliveTogetherShareAPictureUntilItsFileChanges) {
  std::string err;
  // Held by pointer so that it can be destroyed midway, while `second` still holds the green
  // picture.
  auto first = std::make_unique<SkinCommon>(device_.get());
  ASSERT_NE(Load(first.get(), Images({"red.png", "green.png"}), &err), nullptr);
  SkinCommon second(device_.get());
  ASSERT_NE(Load(&second, Images({"green.png"}), &err), nullptr);
  ASSERT_EQ(second.textures().size(), 1u);
  EXPECT_EQ(second.textures()[0].get(), first->textures()[1].get());

  // Rewritten in place (same inode, other size and time): decoded anew.
  const std::string red = dir_.Path("skin/red.png");
  ASSERT_TRUE(WritePng(q2test::Solid(30, 30, 0xFFFF0000), red + ".new"));
  {
    std::ifstream in(red + ".new", std::ios::binary);
    // Truncating keeps the inode, whereas renaming the new file over the old one would change it.
    // The inner block closes the stream, so the bytes are written out before the next Load.
    std::ofstream out(red, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  SkinCommon third(device_.get());
  ASSERT_NE(Load(&third, Images({"red.png"}), &err), nullptr);
  ASSERT_EQ(third.textures().size(), 1u);
  // `first` still holds the old red texture, so its address cannot have been reused, and a
  // different pointer proves a new decode.
  EXPECT_NE(third.textures()[0].get(), first->textures()[0].get());
  EXPECT_EQ(third.textures()[0]->width(), 30);

  // A shared picture counts against each skin's own pixel bound.
  SkinLoadOptions small;
  // green.png needs 400 pixels; being already decoded for other skins does not let it past a limit
  // of 100.
  small.max_texture_pixels = 100;
  SkinCommon bounded(device_.get());
  ASSERT_NE(Load(&bounded, Images({"green.png"}), &err, small), nullptr);
  EXPECT_TRUE(bounded.textures().empty());

  // The skin that decoded it gone, the picture lives on in the one holding it.
  first.reset();
  SkinCommon fourth(device_.get());
  ASSERT_NE(Load(&fourth, Images({"green.png"}), &err), nullptr);
  ASSERT_EQ(fourth.textures().size(), 1u);
  // `bounded` skipped the picture and `first` is gone, so `second` was its only holder. Sharing
  // must not depend on the skin that loaded it first.
  EXPECT_EQ(fourth.textures()[0].get(), second.textures()[0].get());
  EXPECT_EQ(fourth.textures()[0]->width(), 20);
}

TEST_F(SkinBoundsTest, TexturesPastThePixelBoundAreSkippedAndLaterOnesStillFit) {
  SkinLoadOptions options;
  options.max_texture_pixels = 100 + 100 + 50;  // red and blue fit, green (400) does not
  SkinCommon skin(device_.get());
  std::string err;
  ASSERT_NE(Load(&skin, Images({"red.png", "green.png", "blue.png", "red.png"}), &err, options),
            nullptr);
  // The sum runs red 100, green refused at 500, blue 200. A repeat charged again would make 300
  // and exceed the 250, so the third texture shows that it costs nothing.
  ASSERT_EQ(skin.textures().size(), 3u);
  EXPECT_EQ(skin.textures()[1]->width(), 10);                     // blue moved up
  EXPECT_EQ(skin.textures()[2].get(), skin.textures()[0].get());  // red again: shared, no pixels
  EXPECT_NE(err.find("texture green.png skipped"), std::string::npos) << err;
}

TEST_F(SkinBoundsTest, RepeatedFontsShareOneFaceAndTheListIsBounded) {
  if (ResolveFontFile(kSkinDefaultFontFamily).empty()) GTEST_SKIP() << "no font installed";
  std::string xml = "<skin><fonts><font><size>20</size></font>";
  // Makes 401 entries, one of size 20 and 400 of size 16. With 256 kept, 401 - 256 = 145 are
  // reported as skipped.
  for (int i = 0; i < 400; ++i) xml += "<font><size>16</size></font>";
  xml += "</fonts></skin>";
  SkinCommon skin(device_.get());
  std::string err;
  ASSERT_NE(Load(&skin, xml, &err), nullptr);
  EXPECT_EQ(skin.fonts().count(), int(kMaxSkinFonts));
  EXPECT_GT(skin.fonts().FontHeight(0), skin.fonts().FontHeight(1));
  EXPECT_EQ(skin.fonts().FontHeight(1), skin.fonts().FontHeight(int(kMaxSkinFonts) - 1));
  EXPECT_NE(err.find("more than 256 fonts; the other 145 are skipped"), std::string::npos) << err;
}

}  // namespace
}  // namespace q2
