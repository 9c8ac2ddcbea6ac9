/*
 * Checks that lifetime play counters survive in the system_condition table across launches,
 * failures and a second writer. A test typically opens databases in a scratch directory, calls
 * Load, which counts the launch in memory, adds plays, and calls SaveAll to write the totals back.
 * Reopening the same directory stands for the next launch, so what the second object loads can
 * only come from what was saved. Running time is tested apart, from a start time and a given or
 * current clock.
 */
#include "library/system_condition.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>

#include "library/database.h"
#include "library/sqlite_exec.h"
#include "play/bms_play_status.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Maps each key to "value:type", so a comparison also catches a number stored as text. Rows
// sharing a key collapse into the last one read, so the map's size counts distinct keys, not rows.
// No condition_value may be null here, because std::string cannot be built from a null pointer.
std::map<std::string, std::string> StoredRows(Database* db) {
  std::map<std::string, std::string> rows;
  sqlite_exec(
      "select condition_key, condition_value, typeof(condition_value) from system_condition", db,
      {},
      [](void* c, int, char** v, char**) {
        (*static_cast<std::map<std::string, std::string>*>(c))[v[0]] =
            std::string(v[1]) + ":" + v[2];
        return 0;
      },
      &rows);
  return rows;
}

// The last two judge counts differ (3 and 2) so that their sum, 5, shows in judge_total6 that both
// were added.
BMSPlayStatus FinishedPlay() {
  BMSPlayStatus s;
  s.notes_count = 100;
  s.judge_count = {50, 20, 10, 5, 4, 3, 2};  // 3 miss, 2 poor
  s.result = 4;
  return s;
}

TEST(SystemConditionTest, FirstLaunchWritesTenRowsAndTheSecondCountsItself) {
  q2test::ScratchDir root;
  {
    DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root.path()));
    SystemCondition c;
    c.Load(dbs.system_db);
    EXPECT_EQ(c.launch_count, 1);
    c.AddPlay(FinishedPlay());
    ASSERT_TRUE(c.SaveAll(dbs.system_db));
    auto rows = StoredRows(dbs.system_db);
    EXPECT_EQ(rows, (std::map<std::string, std::string>{
                        {"runningtime_total", "0:integer"},
                        {"launch_count", "1:integer"},
                        {"total_playcount", "1:integer"},
                        {"notes_total", "100:integer"},
                        {"judge_total1", "50:integer"},
                        {"judge_total2", "20:integer"},
                        {"judge_total3", "10:integer"},
                        {"judge_total4", "5:integer"},
                        {"judge_total5", "4:integer"},
                        {"judge_total6", "5:integer"},  // miss and poor together
                    }));
  }
  // The inner scope has already destroyed the first DatabaseSet, so these values are read back
  // from disk.
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  SystemCondition second;
  second.Load(dbs.system_db);
  EXPECT_EQ(second.launch_count, 2);
  EXPECT_EQ(second.total_playcount, 1);
  EXPECT_EQ(second.notes_total, 100);
  EXPECT_EQ(second.judge_total6, 5);
  ASSERT_TRUE(second.SaveAll(dbs.system_db));
  EXPECT_EQ(StoredRows(dbs.system_db)["launch_count"], "2:integer");
  EXPECT_EQ(StoredRows(dbs.system_db).size(), 10u);
}

TEST(SystemConditionTest, SavingAfterEveryPlayKeepsPlaysAndLaunchAcrossACrash) {
  q2test::ScratchDir root;
  {
    DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root.path()));
    SystemCondition c;
    c.Load(dbs.system_db);
    // Each SaveAll follows one more play, so totals must grow by 100 notes a time to 300; adding
    // the whole running total at each save would give 100 + 200 + 300 = 600.
    for (int i = 0; i < 3; ++i) {
      c.AddPlay(FinishedPlay());
      ASSERT_TRUE(c.SaveAll(dbs.system_db));  // as the change from play to result does
    }
    // No shutdown save: the process ends here.
  }
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  SystemCondition next;
  next.Load(dbs.system_db);
  EXPECT_EQ(next.total_playcount, 3);
  EXPECT_EQ(next.notes_total, 300);
  EXPECT_EQ(next.launch_count, 2);
}

TEST(SystemConditionTest, RunningTimeCountsWholeMinutesOnly) {
  SystemCondition c;
  c.runningtime_total = 10;
  c.start_time = static_cast<int64_t>(std::time(nullptr)) - 59;
  EXPECT_EQ(c.TotalMinutes(), 10);
  c.start_time -= 2;  // 61 s
  EXPECT_EQ(c.TotalMinutes(), 11);
  // A lower bound, since the clock may tick on between setting start_time and reading it.
  EXPECT_GE(c.RunSeconds(), 61);
}

TEST(SystemConditionTest, RunningTimeIsTakenAtTheTimesGiven) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  // A fixed start of 1000 and explicit times keep the results independent of the real clock.
  SystemCondition c(1000);
  c.runningtime_total = 10;
  EXPECT_EQ(c.RunSeconds(1000 + 59), 59);
  EXPECT_EQ(c.TotalMinutes(1000 + 59), 10);
  EXPECT_EQ(c.TotalMinutes(1000 + 61), 11);
  // 150 s holds two whole minutes, so 10 + 2 = 12 is stored; the save at 180 s gives 10 + 3 = 13,
  // not 12 + 3.
  ASSERT_TRUE(c.SaveAll(dbs.system_db, 1000 + 150));
  EXPECT_EQ(StoredRows(dbs.system_db)["runningtime_total"], "12:integer");
  // Saving again later recomputes from the start, never adds twice.
  ASSERT_TRUE(c.SaveAll(dbs.system_db, 1000 + 180));
  EXPECT_EQ(StoredRows(dbs.system_db)["runningtime_total"], "13:integer");
}

TEST(SystemConditionTest, UnknownShortAndOddRowsAreIgnoredAndHugeValuesWrap) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  for (const char* sql : {"insert into system_condition values('launch_count', 4294967295)",
                          "insert into system_condition values('notes_total', 'abc')",
                          "insert into system_condition values('judge_total3', null)",
                          "insert into system_condition values('mystery', 7)"}) {
    ASSERT_TRUE(sqlite_exec(sql, dbs.system_db)) << sql;
  }
  SystemCondition c;
  // Set to nonzero so that the 0 expected below proves the null row replaced the old value.
  c.judge_total3 = 9;
  c.Load(dbs.system_db);
  EXPECT_EQ(c.launch_count, 0);  // stored -1 as unsigned, plus this launch
  EXPECT_EQ(c.notes_total, 0);
  EXPECT_EQ(c.judge_total3, 0);
}

TEST(SystemConditionTest, DatabaseErrorsKeepTheValues) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  ASSERT_TRUE(sqlite_exec("drop table system_condition", dbs.system_db));
  SystemCondition c;
  // With no table to read, Load still counts this launch from zero, giving 1.
  c.Load(dbs.system_db);
  EXPECT_EQ(c.launch_count, 1);
  EXPECT_FALSE(c.SaveAll(dbs.system_db));
  EXPECT_FALSE(c.SaveAll(nullptr));
}

}  // namespace
}  // namespace q2

namespace q2 {
namespace {

// The game holds its counters in memory for the whole run; a tool run
// records a play meanwhile. The game's saves add its own counts to what is
// stored then, so the tool's play is kept.
TEST(SystemConditionTest, SavesAddToWhatAnotherWriterStoredMeanwhile) {
  q2test::ScratchDir root;
  DatabaseSet game_dbs, tool_dbs;
  ASSERT_TRUE(game_dbs.Open(root.path()));
  ASSERT_TRUE(tool_dbs.Open(root.path()));
  SystemCondition game;
  game.Load(game_dbs.system_db);
  ASSERT_TRUE(game.SaveAll(game_dbs.system_db));  // start-up: the launch on record

  SystemCondition tool;
  tool.Load(tool_dbs.system_db);
  // Load made the count 1 + 1 = 2; taking one off returns it to the stored 1, so this save adds no
  // launch.
  tool.launch_count -= 1;  // a tool run is no launch
  tool.AddPlay(FinishedPlay());
  ASSERT_TRUE(tool.SaveAll(tool_dbs.system_db));

  // The game loaded 0 plays and the tool has since stored 1, so adding the game's own 2 gives 3;
  // writing its in-memory total instead would leave 2.
  game.AddPlay(FinishedPlay());
  game.AddPlay(FinishedPlay());
  ASSERT_TRUE(game.SaveAll(game_dbs.system_db));
  EXPECT_EQ(game.total_playcount, 3);             // its view follows the table
  ASSERT_TRUE(game.SaveAll(game_dbs.system_db));  // shutdown: nothing counted twice

  auto rows = StoredRows(game_dbs.system_db);
  EXPECT_EQ(rows["launch_count"], "1:integer");
  EXPECT_EQ(rows["total_playcount"], "3:integer");
  EXPECT_EQ(rows["notes_total"], "300:integer");
  EXPECT_EQ(rows["judge_total6"], "15:integer");
}

}  // namespace
}  // namespace q2
