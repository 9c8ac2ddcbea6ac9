// The play skins a mode and a course stage name per game layout, with the
// mode's one play skin as the fallback.
#include "modes/layout_play_skins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/smart_change_directory.h"
#include "modes/free_mode.h"
#include "modes/standard.h"
#include "skin/play_skin.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Four skin files are laid out under pkg/m/skin, and the tests add a mode file beside them in
// pkg/m. Skins are told apart by name and not by path, so a wrong pick shows up as the name of the
// skin that was taken.
class LayoutPlaySkinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.Path("work"));
    // Each skin names a different layout, so the test can tell them apart.
    root_.Write("pkg/m/skin/play.xml", "<skin><name>one</name></skin>");
    root_.Write("pkg/m/skin/play_7k.xml",
                "<skin><name>seven</name><line_type>7KEY</line_type></skin>");
    root_.Write("pkg/m/skin/play_14k.xml",
                "<skin><name>fourteen</name><line_type>14k</line_type></skin>");
    root_.Write("pkg/m/skin/stage_7k.xml",
                "<skin><name>stage seven</name><line_type>7KEY</line_type></skin>");
  }
  // The mode path is relative to pkg, so the current directory is moved there before the mode is
  // made. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns
  // a value.
  template <typename Mode>
  std::unique_ptr<Mode> Load(const std::string& relative) {
    SmartChangeDirectory guard;
    EXPECT_TRUE(ChangeDirectoryStepwise(root_.Path("pkg")));
    return std::make_unique<Mode>(relative, root_.Path("app"), root_.Path("work"),
                                  root_.Path("pkg"));
  }
  // A null skin becomes a readable name, so a failed lookup fails the comparison instead of
  // crashing the test.
  static std::string NameOf(const PlaySkin* skin) { return skin ? skin->name() : "(none)"; }

  q2test::ScratchDir root_;
};

// Order matters only between the two 7k lines: the entry without a layout is the fallback wherever
// it stands, and 14K in capitals still counts as the 14 key layout.
const char kModeSkins[] =
    "<skin_bmsplay layout=\"7k\">skin/play_7k.xml</skin_bmsplay>"
    "<skin_bmsplay layout=\"7k\">skin/play_14k.xml</skin_bmsplay>"  // the first counts
    "<skin_bmsplay layout=\"8k\">skin/play_14k.xml</skin_bmsplay>"  // no such layout
    "<skin_bmsplay>skin/play.xml</skin_bmsplay>"
    "<skin_bmsplay layout=\"14K\">skin/play_14k.xml</skin_bmsplay>";

TEST_F(LayoutPlaySkinsTest, FreeModeTakesTheLayoutsSkinElseItsOnePlaySkin) {
  root_.Write("pkg/m/free.xml", std::string("<freemode>") + kModeSkins + "</freemode>");
  auto mode = Load<FreeMode>("m/free.xml");
  EXPECT_EQ(mode->skin_bmsplay, "skin/play.xml");
  mode->Start(nullptr, root_.Path("work"));
  mode->MakePlaySkins(nullptr, root_.Path("work"));
  EXPECT_EQ(NameOf(mode->PlaySkinFor(GameLayout::k7Key)), "seven");
  EXPECT_EQ(mode->PlaySkinFor(GameLayout::k7Key)->layout(), GameLayout::k7Key);
  EXPECT_EQ(NameOf(mode->PlaySkinFor(GameLayout::k14Key)), "fourteen");
  // No entry names the 5 key or the nine button layout, so both requests end at play.xml.
  EXPECT_EQ(NameOf(mode->PlaySkinFor(GameLayout::k5Key)), "one");
  EXPECT_EQ(NameOf(mode->PlaySkinFor(GameLayout::kNineButton)), "one");
  // play.xml has no line_type, and an empty one reads as nine buttons.
  EXPECT_EQ(mode->PlaySkinFor(GameLayout::kNineButton)->layout(), GameLayout::kNineButton);
  mode->End();
  // After End even the fallback is gone, so a caller has to be ready for null.
  EXPECT_EQ(mode->PlaySkinFor(GameLayout::k7Key), nullptr);
}

TEST_F(LayoutPlaySkinsTest, ACourseStageNamesItsOwnOverTheCourses) {
  root_.Write("pkg/m/standard.xml",
              std::string("<standard>") + kModeSkins +
                  "<stage><skin_bmsplay layout=\"7k\">skin/stage_7k.xml</skin_bmsplay>"
                  "<condition><result>failed</result></condition></stage>"
                  "<stage><finalstage/></stage></standard>");
  auto course = Load<Standard>("m/standard.xml");
  course->Start(nullptr, root_.Path("work"));
  course->MakePlaySkins(nullptr, root_.Path("work"));
  EXPECT_EQ(NameOf(course->PlaySkinFor(GameLayout::k7Key)), "stage seven");
  // The stage names only a 7k skin, so 14k comes from the course's entries and 10k from the
  // course's fallback.
  EXPECT_EQ(NameOf(course->PlaySkinFor(GameLayout::k14Key)), "fourteen");
  EXPECT_EQ(NameOf(course->PlaySkinFor(GameLayout::k10Key)), "one");
  // The index counts from 0, so this is the second stage, which names no skin. The lookup follows
  // current_stage with no new call to MakePlaySkins.
  course->current_stage = 1;
  EXPECT_EQ(NameOf(course->PlaySkinFor(GameLayout::k7Key)), "seven");
}

TEST(PlaySkinLayoutTest, LineTypeNamesTheLayoutAndItsLanes) {
  struct Case {
    const char* line_type;
    GameLayout layout;
  } cases[] = {
      {"9BUTTON", GameLayout::kNineButton}, {"5KEY", GameLayout::k5Key},
      {"7key", GameLayout::k7Key},          {"10KEY", GameLayout::k10Key},
      {"14k", GameLayout::k14Key},          {"9b", GameLayout::kNineButton},
      {"", GameLayout::kNineButton},        {"7KEYS", GameLayout::kNineButton},
  };
  for (const Case& c : cases) {
    // Case is ignored but the whole word must match: 7key is the 7 key layout, while 7KEYS and the
    // empty text give nine buttons.
    EXPECT_EQ(PlaySkin::LayoutOfLineType(c.line_type), c.layout) << c.line_type;
  }
}

}  // namespace
}  // namespace q2
