// Writes of the counters, the high score and the chart rows on a full disk:
// each failure is said on standard error with the file and the reason, the
// caller goes on, and what the files held stays.
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <string>

#include "base/sha1.h"
#include "chart/bms_info_data.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "modes/play_bookkeeping.h"
#include "play/bms_play_status.h"
#include "play/play_option.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

BMSPlayStatus FullDiskPerfectPlay() {
  BMSPlayStatus s;
  s.notes_count = 10;
  s.judge_count = {10, 0, 0, 0, 0, 0, 0};
  s.max_combo = 10;
  s.combo = 10;
  s.ex_score = 30;
  s.score = 1000;
  s.gauge = 10000;
  s.play_rate = 10000;
  return s;
}

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    q2test::SetDiskFull("");  // the layer is in place before the files open
    ASSERT_TRUE(dbs_.Open(root_.path()));
    chart_.bms_hash = Sha1OfText("chart");
  }
  void TearDown() override { q2test::SetDiskFull(""); }

  std::string DataFile(const char* name) { return root_.Path("quorel2_data/data/") + name; }

  q2test::ScratchDir root_;
  DatabaseSet dbs_;
  BMSInfoData chart_;
  PlayOption options_;
};

TEST_F(FullDiskTest, AFailedResultSaveIsSaidAndLosesNothingStored) {
  SystemCondition running;
  BMSHiScore entry;
  BMSPlayStatus first = FullDiskPerfectPlay();
  ASSERT_TRUE(FinishPlay(&first, options_, chart_, PlayMode::kFree, &running, &entry,
                         dbs_.system_db, dbs_.hiscore_db));

  q2test::SetDiskFull(root_.Path("quorel2_data/data"));
  BMSPlayStatus second = FullDiskPerfectPlay();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(FinishPlay(&second, options_, chart_, PlayMode::kFree, &running, &entry,
                          dbs_.system_db, dbs_.hiscore_db));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(DataFile("system") +
                     ": the system counters are not written: database or disk is full\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(DataFile("hiscoredata") +
                     ": the high score is not written: database or disk is full\n"),
            std::string::npos)
      << err;

  // What was stored before is all there, unchanged.
  SystemCondition counters;
  counters.Load(dbs_.system_db);
  EXPECT_EQ(counters.total_playcount, 1);
  BMSHiScore score;
  score.Load(dbs_.hiscore_db, chart_.bms_hash, kPlayerKey);
  EXPECT_EQ(score.TotalPlays(), 1);

  // The counts of the failed save are kept and go with the next save.
  q2test::SetDiskFull("");
  ASSERT_TRUE(running.SaveAll(dbs_.system_db, WallClockSeconds()));
  counters.Load(dbs_.system_db);
  EXPECT_EQ(counters.total_playcount, 2);
}

TEST_F(FullDiskTest, ChartRowsThatCannotBeWrittenAreSaidOnceAndTheChartsStillListed) {
  for (const char* name : {"a", "b", "c"}) {
    root_.Write(std::string("songs/") + name + ".bms",
                std::string("#TITLE ") + name + "\n#BPM 150\n#00111:0101\n");
  }
  q2test::SetDiskFull(root_.Path("quorel2_data/data"));
  BMSInfoList list;
  testing::internal::CaptureStderr();
  list.Search(root_.Path("songs"), root_.Path("quorel2_data/work"), dbs_.bmsinfo_db,
              dbs_.hiscore_db, kPlayerKey);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(err, DataFile("bmsinfodata") +
                     ": chart rows are not written: database or disk is full; the charts are "
                     "listed all the same\n");

  // With room again, the next scan writes them.
  q2test::SetDiskFull("");
  BMSInfoList again;
  testing::internal::CaptureStderr();
  again.Search(root_.Path("songs"), root_.Path("quorel2_data/work"), dbs_.bmsinfo_db,
               dbs_.hiscore_db, kPlayerKey);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(again.Count(), 3);
}

}  // namespace
}  // namespace q2
