/*
 * Checks the life cycle of a free mode: its file is parsed on construction, Start makes the select
 * skin, Build fills the chart list, MakePlaySkins makes the play, loading and result skins, and
 * End drops them. Tests enter the mode more than once to show that lists do not pile up and that
 * the later skins are made once per visit. The graphics device is null throughout, so only files,
 * pointers and counts are compared.
 */
#include "modes/free_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/smart_change_directory.h"
#include "library/bms_hi_score.h"
#include "library/database.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

class FreeModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.Path("work"));
    ASSERT_TRUE(dbs_.Open(root_.path()));
  }

  std::unique_ptr<FreeMode> Load(const std::string& relative) {
    // Mode files are named relative to the package directory, so that is made the working
    // directory before construction.
    SmartChangeDirectory guard;
    EXPECT_TRUE(ChangeDirectoryStepwise(root_.Path("pkg")));
    return std::make_unique<FreeMode>(relative, root_.Path("app"), root_.Path("work"),
                                      root_.Path("pkg"));
  }

  void Build(FreeMode* mode) {
    mode->list.Build(mode->freemode_dir, root_.Path("work"), dbs_.bmsinfo_db, dbs_.hiscore_db,
                     kPlayerKey, nullptr, nullptr);
  }

  q2test::ScratchDir root_;
  DatabaseSet dbs_;
};

TEST_F(FreeModeTest, ReadsTheModeAndListsEveryChartOncePerEntry) {
  root_.Write("pkg/a.bms", "#TITLE a\r\n#00111:01\r\n");
  // One level down and with another extension, so a count of 2 needs a search that descends into
  // subdirectories.
  root_.Write("pkg/sub/b.bme", "#TITLE b\r\n#00111:01\r\n");
  root_.Write("pkg/modes/skin/select.xml", "<skin/>");
  root_.Write("pkg/modes/free.xml",
              "<freemode><comment>Free!</comment><skin_bmsselect>skin/select.xml"
              "</skin_bmsselect><skin_bmsplay></skin_bmsplay>"
              "<list><search_dir/></list></freemode>");
  auto mode = Load("modes/free.xml");
  EXPECT_EQ(mode->title, "Free!");
  EXPECT_EQ(mode->freemode_dir, root_.Path("pkg/modes"));
  EXPECT_EQ(mode->skin_bmsplay, "");
  // An empty search_dir means the package directory, not the directory of the mode file, which
  // would be pkg/modes and holds no chart.
  EXPECT_EQ(mode->list.search_dirs, std::vector<std::string>{root_.Path("pkg")});

  for (int entry = 0; entry < 2; ++entry) {
    mode->Start(nullptr, root_.Path("work"));
    EXPECT_EQ(mode->select_skin_file, root_.Path("pkg/modes/skin/select.xml"));
    // An empty name stays empty instead of being joined to the mode's directory, which would give
    // the path of a directory.
    EXPECT_EQ(mode->play_skin_file, "");
    EXPECT_EQ(mode->play_skin, nullptr);  // the mode names none
    EXPECT_NE(mode->select_skin, nullptr);
    EXPECT_EQ(mode->loading_skin, nullptr);
    Build(mode.get());
    EXPECT_EQ(mode->list.Count(), 2) << "entry " << entry;
    if (entry == 0) mode->End();  // the second entry follows a Start without End
  }
  mode->End();
  EXPECT_EQ(mode->list.Count(), 0);
  EXPECT_EQ(mode->select_skin_file, "");
  EXPECT_EQ(mode->select_skin, nullptr);
}

// The select screen needs only its own skin: the others are made when a
// chart is chosen, once per visit, under the mode's directory.
TEST_F(FreeModeTest, StartMakesTheSelectSkinAndTheFirstChosenChartTheOthers) {
  for (const char* file : {"skin/select.xml", "skin/play.xml", "skin/play_7k.xml",
                           "skin/loading.xml", "skin/result.xml"}) {
    root_.Write(std::string("pkg/modes/") + file, "<skin/>");
  }
  root_.Write("pkg/modes/free.xml",
              "<freemode><skin_bmsselect>skin/select.xml</skin_bmsselect>"
              "<skin_bmsplay>skin/play.xml</skin_bmsplay>"
              "<skin_bmsplay layout=\"7k\">skin/play_7k.xml</skin_bmsplay>"
              "<skin_bmsloading>skin/loading.xml</skin_bmsloading>"
              "<skin_bmsresult>skin/result.xml</skin_bmsresult></freemode>");
  auto mode = Load("modes/free.xml");
  for (int visit = 0; visit < 2; ++visit) {
    mode->Start(nullptr, root_.Path("work"));
    EXPECT_NE(mode->select_skin, nullptr);
    EXPECT_FALSE(mode->play_skins_made());
    EXPECT_EQ(mode->play_skin, nullptr);
    // Before MakePlaySkins the lookup gives null instead of a skin, so callers have to make the
    // skins first.
    EXPECT_EQ(mode->PlaySkinFor(GameLayout::k7Key), nullptr);
    EXPECT_EQ(mode->loading_skin, nullptr);
    EXPECT_EQ(mode->result_skin, nullptr);
    EXPECT_EQ(mode->play_skin_file, "");

    mode->MakePlaySkins(nullptr, root_.Path("work"));
    EXPECT_TRUE(mode->play_skins_made());
    EXPECT_EQ(mode->play_skin_file, root_.Path("pkg/modes/skin/play.xml"));
    EXPECT_EQ(mode->loading_skin_file, root_.Path("pkg/modes/skin/loading.xml"));
    EXPECT_EQ(mode->result_skin_file, root_.Path("pkg/modes/skin/result.xml"));
    ASSERT_NE(mode->play_skin, nullptr);
    EXPECT_NE(mode->loading_skin, nullptr);
    EXPECT_NE(mode->result_skin, nullptr);
    PlaySkin* seven = mode->PlaySkinFor(GameLayout::k7Key);
    ASSERT_NE(seven, nullptr);
    EXPECT_NE(seven, mode->play_skin.get());
    // Only 7k has a skin of its own in this file; k5Key gets the one from the element without a
    // layout attribute.
    EXPECT_EQ(mode->PlaySkinFor(GameLayout::k5Key), mode->play_skin.get());

    // A later chart of the same visit plays with the same skins.
    const StandardLoadingSkin* loading = mode->loading_skin.get();
    // The second call has to leave the skins alone. Making them again would change the pointers
    // compared below and leave `seven` dangling.
    mode->MakePlaySkins(nullptr, root_.Path("work"));
    EXPECT_EQ(mode->loading_skin.get(), loading);
    EXPECT_EQ(mode->PlaySkinFor(GameLayout::k7Key), seven);

    if (visit == 0) {
      mode->End();
      EXPECT_FALSE(mode->play_skins_made());
      EXPECT_EQ(mode->play_skin, nullptr);
      EXPECT_EQ(mode->PlaySkinFor(GameLayout::k7Key), nullptr);
      EXPECT_EQ(mode->result_skin, nullptr);
    }  // the second visit's Start follows without End
  }
}

TEST_F(FreeModeTest, FileThatDoesNotParseLeavesAnEmptyMode) {
  root_.Write("pkg/bad.xml", "<freemode><list>");
  // The first file is never closed and the second does not exist; both end with the default title
  // and empty lists.
  for (const char* file : {"bad.xml", "none.xml"}) {
    auto mode = Load(file);
    EXPECT_EQ(mode->title, "フリーモード");
    EXPECT_TRUE(mode->list.search_dirs.empty());
    EXPECT_TRUE(mode->list.list_files.empty());
    // An empty mode can still be entered and built; it just lists no charts.
    mode->Start(nullptr, root_.Path("work"));
    Build(mode.get());
    EXPECT_EQ(mode->list.Count(), 0);
  }
}

}  // namespace
}  // namespace q2
