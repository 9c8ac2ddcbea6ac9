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
  EXPECT_EQ(mode->list.search_dirs, std::vector<std::string>{root_.Path("pkg")});

  for (int entry = 0; entry < 2; ++entry) {
    mode->Start(nullptr, root_.Path("work"));
    EXPECT_EQ(mode->select_skin_file, root_.Path("pkg/modes/skin/select.xml"));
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

TEST_F(FreeModeTest, FileThatDoesNotParseLeavesAnEmptyMode) {
  root_.Write("pkg/bad.xml", "<freemode><list>");
  for (const char* file : {"bad.xml", "none.xml"}) {
    auto mode = Load(file);
    EXPECT_EQ(mode->title, "フリーモード");
    EXPECT_TRUE(mode->list.search_dirs.empty());
    EXPECT_TRUE(mode->list.list_files.empty());
    mode->Start(nullptr, root_.Path("work"));
    Build(mode.get());
    EXPECT_EQ(mode->list.Count(), 0);
  }
}

}  // namespace
}  // namespace q2
