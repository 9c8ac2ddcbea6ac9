// The start-up sequence against a scratch runtime tree, in child processes
// (it opens process-wide devices and databases): what it makes, that a
// launch is on record at once, and the shutdown order releasing it all.
#include "app/start_up.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell.h"
#include "library/database.h"
#include "play/layout_key_assign.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

const char kLayout[] =
    "<input><input_list><line ch=\"11\"><dxi_index>30</dxi_index></line></input_list></input>";

// Runs StartUp in `root` and the shutdown steps after it; the exit code says
// what held: 0 all, 10 + n the first check n that failed.
int StartUpAndShutDown(const std::string& root, int expected_launches) {
  if (chdir(root.c_str()) != 0) return 9;
  if (!StartUp()) return 10;
  if (!g_system_db || !g_bmsinfo_db || !g_hiscore_db) return 11;
  if (g_system_condition.launch_count != expected_launches) return 12;
  if (g_layout_key_assign.For(GameLayout::kNineButton).Codes(1, 1)[0] != 30) return 13;
  if (g_layout_key_assign.For(GameLayout::k7Key).Codes(1, 1)[0] != -1) return 16;
  if (g_work_dir != root + "/quorel2_data/work") return 14;
  if (g_branch_conditions.now.year < 2000) return 15;
  RunShutdownSteps();
  return 0;
}

TEST(StartUpTest, MakesTheRuntimeObjectsAndCountsTheLaunchAtOnce) {
  // Forked children share the scratch tree of this process (a re-executed
  // child would make a tree of its own).
  GTEST_FLAG_SET(death_test_style, "fast");
  q2test::ScratchDir dir;
  dir.Write("quorel2_data/settings/input/9BUTTON.xml", kLayout);
  EXPECT_EXIT(std::_Exit(StartUpAndShutDown(dir.path(), 1)), ::testing::ExitedWithCode(0), "");
  // A process killed after start-up still leaves its launch on record.
  EXPECT_EXIT(
      {
        if (chdir(dir.path().c_str()) != 0 || !StartUp()) std::_Exit(1);
        std::_Exit(0);  // no shutdown at all
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(StartUpAndShutDown(dir.path(), 3)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace q2

namespace q2 {
namespace {

// A damaged database file stops the start-up with the "INIT ERROR" box
// naming the file (on standard error without a display), and the file is
// left exactly as it was.
TEST(StartUpTest, DamagedDatabaseShowsInitErrorAndKeepsTheFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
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
    EXPECT_EXIT(
        {
          if (chdir(dir.path().c_str()) != 0) std::_Exit(9);
          const bool started = StartUp();
          RunShutdownSteps();
          std::_Exit(started ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), std::string("INIT ERROR: The database file\n.*") + c.file);
    if (before.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
      EXPECT_EQ(q2test::ReadFileBytes(path), before);
    }
  }
}

}  // namespace
}  // namespace q2
