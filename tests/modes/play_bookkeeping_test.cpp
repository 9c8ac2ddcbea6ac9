/*
 * Checks what is stored when a play ends: the running counters in one database and the chart's
 * high score in another. FinishPlay decides the result of a raw play status and then records it,
 * RecordFinishedPlay expects a status already decided, and RecordFreePlayUnderRoot does the
 * recording with nothing but a root directory and a chart file. The tests read the values back
 * into fresh objects, so they see what was written and not what is still in memory.
 */
#include "modes/play_bookkeeping.h"

#include <gtest/gtest.h>

#include <string>

#include "base/sha1.h"
#include "chart/bms_info_data.h"
#include "library/bms_hi_score.h"
#include "library/database.h"
#include "library/sqlite_exec.h"
#include "library/system_condition.h"
#include "library/system_settings.h"
#include "play/bms_play_status.h"
#include "play/play_option.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// A play of 10 notes, all judged perfect, full gauge: an allcool once decided.
BMSPlayStatus PerfectPlay() {
  // The result is left undecided, so a test has to go through FinishPlay or call SetResult itself
  // before recording.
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

class PlayBookkeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dbs_.Open(root_.path()));
    chart_.bms_hash = Sha1OfText("chart");
  }

  // The counters and the score as a later start of the game reads them.
  void Reread(SystemCondition* counters, BMSHiScore* score) {
    // Load counts a launch of its own, so launch_count in the reread object is one higher than
    // what was stored.
    counters->Load(dbs_.system_db);
    score->Load(dbs_.hiscore_db, SecretSettings(), chart_.bms_hash, kPlayerKey);
  }

  q2test::ScratchDir root_;
  DatabaseSet dbs_;
  BMSInfoData chart_;
  PlayOption options_;
};

TEST_F(PlayBookkeepingTest, FreeAndStandardPlaysAreCountedAndSavedAtOnce) {
  // One process-wide counter object and the chart entry's score, as in the game.
  SystemCondition running;
  BMSHiScore entry;
  for (PlayMode mode : {PlayMode::kFree, PlayMode::kStandard}) {
    BMSPlayStatus s = PerfectPlay();
    ASSERT_TRUE(FinishPlay(&s, options_, chart_, mode, &running, &entry, dbs_.system_db,
                           dbs_.hiscore_db, SecretSettings()));
    EXPECT_EQ(s.result, 0);  // decided by SetResult
    EXPECT_EQ(s.playrank, 0);
  }
  SystemCondition counters;
  BMSHiScore score;
  Reread(&counters, &score);
  EXPECT_EQ(counters.total_playcount, 2);
  // Two plays of 10 notes, all in the first judge count, give 20 for both sums.
  EXPECT_EQ(counters.notes_total, 20);
  EXPECT_EQ(counters.judge_total1, 20);
  EXPECT_EQ(score.result, 0);
  EXPECT_EQ(score.TotalPlays(), 2);
  // The play counts are indexed by result, and both plays ended with result 0.
  EXPECT_EQ(score.play_count[0], 2);
}

TEST_F(PlayBookkeepingTest, DirectPlayAndAbortedPlaysCountButKeepNoScore) {
  struct Case {
    PlayMode mode;
    bool aborted;
  } cases[] = {{PlayMode::kDirect, false}, {PlayMode::kFree, true}, {PlayMode::kStandard, true}};
  SystemCondition running;
  BMSHiScore entry;
  for (const Case& c : cases) {
    BMSPlayStatus s = PerfectPlay();
    s.aborted = c.aborted;
    ASSERT_TRUE(FinishPlay(&s, options_, chart_, c.mode, &running, &entry, dbs_.system_db,
                           dbs_.hiscore_db, SecretSettings()));
    // 7 is the result of an entry without a recorded play. The entry is shared by the three
    // rounds, so a score kept by any of them would show here.
    EXPECT_EQ(entry.result, 7) << static_cast<int>(c.mode);
    if (c.aborted) {
      // Aborting overrides the perfect counts: the result becomes 6 and the 1000 points are
      // dropped.
      EXPECT_EQ(s.result, 6);
      EXPECT_EQ(s.score, 0);
    }
  }
  SystemCondition counters;
  BMSHiScore score;
  Reread(&counters, &score);
  // All three plays reach the counters, though none of them reaches the score.
  EXPECT_EQ(counters.total_playcount, 3);
  EXPECT_EQ(score.result, 7);
  EXPECT_EQ(score.TotalPlays(), 0);
}

TEST_F(PlayBookkeepingTest, FailedWritesAreReported) {
  // Without this table the high score cannot be stored, while the counters live in the other
  // database and still can.
  ASSERT_TRUE(sqlite_exec("drop table bmsscore_002", dbs_.hiscore_db));
  SystemCondition counters;
  BMSHiScore score;
  BMSPlayStatus s = PerfectPlay();
  // RecordFinishedPlay is called directly here, so the result has to be decided by hand first.
  s.SetResult(options_);
  EXPECT_FALSE(RecordFinishedPlay(s, chart_, PlayMode::kFree, &counters, &score, dbs_.system_db,
                                  dbs_.hiscore_db, SecretSettings()));
  EXPECT_EQ(counters.total_playcount, 1);  // counted and saved regardless
  SystemCondition again;
  again.Load(dbs_.system_db);
  EXPECT_EQ(again.total_playcount, 1);
}

TEST(PlayBookkeepingRootTest, RecordsUnderARuntimeTreeWithoutCountingALaunch) {
  q2test::ScratchDir root;
  // The chart must be a real file, because its hash, the key of the score, is taken from the
  // contents.
  std::string chart = root.Write("song.bms", "#TITLE t\n");
  PlayOption options;
  BMSPlayStatus s = PerfectPlay();
  s.SetResult(options);
  // The second call must find the first one's row, so the count for this result goes from 1 to 2
  // although saved starts blank in both rounds.
  for (int i = 1; i <= 2; ++i) {
    BMSHiScore saved;
    std::string error;
    ASSERT_TRUE(RecordFreePlayUnderRoot(root.path(), chart, s, &saved, &error)) << error;
    EXPECT_EQ(saved.bms_hash, Sha1OfFile(chart));
    EXPECT_EQ(saved.play_count[0], i);
  }
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  SystemCondition counters;
  counters.Load(dbs.system_db);
  EXPECT_EQ(counters.total_playcount, 2);
  EXPECT_EQ(counters.launch_count, 1);  // this Load's own launch only

  BMSHiScore saved;
  std::string error;
  // A chart that cannot be read gives false and a filled error text.
  EXPECT_FALSE(RecordFreePlayUnderRoot(root.path(), root.Path("missing.bms"), s, &saved, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace q2
