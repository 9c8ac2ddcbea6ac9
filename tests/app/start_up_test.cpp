// The start-up sequence of a headless game against a scratch runtime tree,
// in this process: what it makes, that a launch is on record at once, and
// that a damaged database stops it with its message and stays untouched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/game.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "play/layout_key_assign.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

const char kLayout[] =
    "<input><input_list><line ch=\"11\"><dxi_index>30</dxi_index></line></input_list></input>";

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = std::filesystem::current_path();
    dir_.Write("quorel2_data/settings/input/9BUTTON.xml", kLayout);
  }
  void TearDown() override { std::filesystem::current_path(here_); }

  std::string Command() const { return "\"" + dir_.path() + "/quorel2\""; }

  // The launch count stored now, read through a connection of its own.
  int StoredLaunches() const {
    // Loading the counters counts a launch of its own, not stored.
    DatabaseSet dbs;
    if (!dbs.Open(dir_.path())) return -1;
    SystemCondition counters;
    counters.Load(dbs.system_db);
    return counters.launch_count - 1;
  }

  std::filesystem::path here_;
  q2test::ScratchDir dir_;
};

TEST_F(StartUpTest, MakesTheRuntimeObjectsAndCountsTheLaunchAtOnce) {
  for (int launch = 1; launch <= 3; ++launch) {
    SCOPED_TRACE(launch);
    Game game(Command(), PlatformKind::kHeadless);
    ASSERT_TRUE(game.Open());
    ASSERT_TRUE(game.StartUp());
    EXPECT_NE(game.databases.system_db, nullptr);
    EXPECT_NE(game.databases.bmsinfo_db, nullptr);
    EXPECT_NE(game.databases.hiscore_db, nullptr);
    EXPECT_EQ(game.system_condition.launch_count, launch);
    EXPECT_EQ(game.layout_key_assign.For(GameLayout::kNineButton).Codes(1, 1)[0], 30);
    EXPECT_EQ(game.layout_key_assign.For(GameLayout::k7Key).Codes(1, 1)[0], -1);  // no file
    EXPECT_EQ(game.work_dir, dir_.path() + "/quorel2_data/work");
    EXPECT_TRUE(std::filesystem::is_directory(game.work_dir));
    EXPECT_NE(game.platform.sound, nullptr);
    ASSERT_NE(game.scene_machine(), nullptr);
    EXPECT_EQ(game.scene_machine()->scene(), SceneId::kPackageMenu);
    EXPECT_GE(game.scene_machine()->branch_conditions().now.year, 2000);
    // On record before any shutdown: a game killed now keeps its launch.
    EXPECT_EQ(StoredLaunches(), launch);
  }
}

// A damaged database file stops the start-up with the "INIT ERROR" message
// naming the file (on standard error for a headless game), and the file is
// left exactly as it was.
TEST_F(StartUpTest, DamagedDatabaseShowsInitErrorAndKeepsTheFile) {
  struct Case {
    const char* file;
    const char* damage;
  } cases[] = {
      {"hiscoredata", "random bytes"},
      {"system", "truncated"},
      {"bmsinfodata", "a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    q2test::ScratchDir dir;
    dir.Write("quorel2_data/settings/input/9BUTTON.xml", kLayout);
    {
      DatabaseSet dbs;  // good files to damage
      ASSERT_TRUE(dbs.Open(dir.path()));
    }
    const std::string path = dir.Path(std::string("quorel2_data/data/") + c.file);
    std::string before;
    if (std::string(c.damage) == "random bytes") {
      std::string noise(3000, '\0');
      for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
      dir.Write(std::string("quorel2_data/data/") + c.file, noise);
    } else if (std::string(c.damage) == "truncated") {
      ASSERT_EQ(truncate(path.c_str(), 5000), 0);
    } else {
      std::filesystem::remove(path);
      std::filesystem::create_directory(path);
    }
    if (!std::filesystem::is_directory(path)) before = q2test::ReadFileBytes(path);
    testing::internal::CaptureStderr();
    {
      Game game("\"" + dir.path() + "/quorel2\"", PlatformKind::kHeadless);
      ASSERT_TRUE(game.Open());
      EXPECT_FALSE(game.StartUp());
      EXPECT_EQ(game.scene_machine(), nullptr);
    }
    std::filesystem::current_path(here_);
    EXPECT_THAT(
        testing::internal::GetCapturedStderr(),
        ::testing::ContainsRegex(std::string("INIT ERROR: The database file\n.*") + c.file));
    if (before.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
      EXPECT_EQ(q2test::ReadFileBytes(path), before);
    }
  }
}

}  // namespace
}  // namespace q2
