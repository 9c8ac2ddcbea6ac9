/*
 * Checks how a player's best result for a chart is merged, sealed and kept in SQLite. A play is
 * merged into a record, counted under its result, sealed with a SHA-1 over the values and written
 * as a row. Loading recomputes the seal, and a row that does not match reads as never played,
 * which is result 7 and playrank 8. Save merges with the record in memory, while MergeAndSave
 * reads the row again first, so Save depends on the caller having loaded it. Lower result numbers
 * are better, and score decides only between equal results.
 */
#include "library/bms_hi_score.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "base/sha1.h"
#include "library/database.h"
#include "library/sqlite_exec.h"
#include "library/system_settings.h"
#include "play/bms_play_status.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// Forty hexadecimal digits, the length of a SHA-1 in text form.
const std::string kHash = "0123456789abcdef0123456789abcdef01234567";

// A finished play as SetResult leaves it.
BMSPlayStatus Play(int result, int score, int ex_score = 100, int max_combo = 50) {
  // The rate is on the 0 to 10000 scale of a play status; the record keeps a percentage, so
  // 9123.4567 is stored as 91.234567.
  BMSPlayStatus s;
  s.result = result;
  s.playrank = 3;
  s.score = score;
  s.ex_score = ex_score;
  s.notes_count = 80;
  s.max_combo = max_combo;
  s.play_rate = 9123.4567;
  s.judge_count = {40, 20, 10, 5, 3, 2, 1};
  s.mine_count = 2;
  return s;
}

class BMSHiScoreTest : public ::testing::Test {
 protected:
  // The fatal assertion in SetUp keeps a test body from running with unopened databases.
  void SetUp() override { ASSERT_TRUE(dbs_.Open(root_.path())); }

  // Reads into a new record, so nothing from the saving record can hide a bad row. Load also
  // succeeds when there is no row or the seal fails, so callers must look at the result: 7 means
  // never played.
  BMSHiScore Reload() {
    BMSHiScore fresh;
    EXPECT_TRUE(fresh.Load(dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
    return fresh;
  }

  // The callback runs once per row and returns 0, since any other value makes SQLite stop. It
  // captures nothing, as a plain function pointer is needed, so the counter travels through the
  // void pointer.
  int RowCount() {
    int rows = 0;
    sqlite_exec(
        "select * from bmsscore_002", dbs_.hiscore_db, {},
        [](void* c, int, char**, char**) {
          ++*static_cast<int*>(c);
          return 0;
        },
        &rows);
    return rows;
  }

  // Declared before the databases, so it is destroyed after them: the files are closed before
  // their directory goes away.
  q2test::ScratchDir root_;
  DatabaseSet dbs_;
};

TEST(BMSHiScoreSealTest, SealIsTheSha1OfTheValuesWithTheSaltsAndTheOffset) {
  BMSHiScore r;
  r.player_key = kPlayerKey;
  r.result = 4;
  r.playrank = 2;
  // The counts 1 to 7 give "1234567" in the sealed text and their sum 28 after it. The judgement
  // counts below, 0 to 60 in tens, run together as "0102030405060" because no separator is used.
  for (int i = 0; i < 7; ++i) r.play_count[i] = i + 1;
  r.score = 123456;
  r.play_rate = 91.234567;
  r.ex_score = 300;
  r.notes_count = 120;
  r.max_combo = 99;
  for (int i = 0; i < 7; ++i) r.judge_count[i] = 10 * i;
  r.timing_count[0] = 0;
  r.mine_count = 3;

  const SecretSettings s;
  ASSERT_EQ(s.seal_salt_1.size(), 20u);
  ASSERT_EQ(s.seal_salt_2.size(), 27u);
  ASSERT_EQ(s.seal_offset.size(), 6u);
  // key, result, rank, counts, their sum, score, rate, ex, notes, combo,
  // judgements, timings, mines, notes + combo
  const std::string middle =
      "pelmora"
      "4"
      "2"
      "1234567"
      "28"
      "123456"
      "91.234567"
      "300"
      "120"
      "99"
      "0102030405060"
      "000"
      "3"
      "219";
  // The offset is kept as decimal text but added as a number, so the text ends with the sum of
  // score and offset, not with the two side by side.
  const unsigned long offset = std::strtoul(s.seal_offset.c_str(), nullptr, 10);
  std::string text = s.seal_salt_1 + middle + s.seal_salt_2 + std::to_string(123456 + offset);
  EXPECT_EQ(r.ComputeSeal(SecretSettings()), Sha1OfText(text));
  EXPECT_EQ(r.ComputeSeal(SecretSettings()).size(), 40u);

  // bms_hash is not sealed; every sealed value is.
  BMSHiScore other = r;
  // Only the hash differs at this point. The score is changed afterwards on the same copy, so the
  // second comparison can be put down to the score alone.
  other.bms_hash = "x";
  EXPECT_EQ(other.ComputeSeal(SecretSettings()), r.ComputeSeal(SecretSettings()));
  other.score += 1;
  EXPECT_NE(other.ComputeSeal(SecretSettings()), r.ComputeSeal(SecretSettings()));
}

TEST_F(BMSHiScoreTest, FirstPlayInsertsTheRowAndCountsThePlay) {
  BMSHiScore r;
  // The record was never loaded, so it starts as never played and any result beats it.
  ASSERT_TRUE(r.Save(Play(4, 5000), dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  EXPECT_EQ(RowCount(), 1);
  BMSHiScore read = Reload();
  EXPECT_EQ(read.bms_hash, kHash);
  EXPECT_EQ(read.player_key, kPlayerKey);
  EXPECT_EQ(read.result, 4);
  EXPECT_EQ(read.playrank, 3);
  EXPECT_EQ(read.score, 5000);
  EXPECT_EQ(read.ex_score, 100);
  EXPECT_EQ(read.notes_count, 80);
  EXPECT_EQ(read.max_combo, 50);
  EXPECT_DOUBLE_EQ(read.play_rate, 91.234567);  // status 0..10000 -> percent, six decimals
  EXPECT_EQ(read.judge_count[0], 40);
  EXPECT_EQ(read.judge_count[6], 1);
  EXPECT_EQ(read.mine_count, 2);
  // The play is counted under its own result, so the chart reads as played.
  EXPECT_EQ(read.play_count[4], 1);
  EXPECT_EQ(read.TotalPlays(), 1);
  // Both rates are worked out from the counts and have no column of their own: 50 of 80 notes is
  // 62.5, and 10 of 80 is 12.5.
  EXPECT_DOUBLE_EQ(read.combo_rate, 50.0 / 80 * 100);
  EXPECT_DOUBLE_EQ(read.judge_rate[2], 10.0 / 80 * 100);
}

TEST_F(BMSHiScoreTest, MergeRulesKeepTheBestPlayAsOneUnit) {
  // Result is compared first and score only on a tie. The winner replaces all its values together,
  // so a better result can lower the stored score, as the fourth step does from 6000 to 1000.
  struct Step {
    int result, score, ex_score;
    int want_result, want_score, want_ex_score;
  } steps[] = {
      {4, 5000, 100, 4, 5000, 100},  // first play
      {4, 4000, 900, 4, 5000, 100},  // same result, lower score: nothing but the counter
      {4, 6000, 90, 4, 6000, 90},    // same result, higher score: replaces
      {2, 1000, 50, 2, 1000, 50},    // better result, lower score: replaces, score included
      {6, 9999, 999, 2, 1000, 50},   // worse result, higher everything: ignored
  };
  // One record goes through all steps, so each Save merges with what the step before left in it.
  BMSHiScore r;
  int expected_counts[7] = {};
  for (const Step& step : steps) {
    ASSERT_TRUE(r.Save(Play(step.result, step.score, step.ex_score), dbs_.hiscore_db,
                       SecretSettings(), kHash, kPlayerKey));
    // The counter rises under the result of the play, even if the play loses the merge. At the
    // end, result 4 has three plays, and 2 and 6 have one each.
    ++expected_counts[step.result];
    // The record in memory and the row read back must agree after every step.
    for (const BMSHiScore& h : {r, Reload()}) {
      EXPECT_EQ(h.result, step.want_result) << step.score;
      EXPECT_EQ(h.score, step.want_score) << step.score;
      EXPECT_EQ(h.ex_score, step.want_ex_score) << step.score;
      for (int i = 0; i < 7; ++i) EXPECT_EQ(h.play_count[i], expected_counts[i]) << i;
    }
  }
  EXPECT_EQ(RowCount(), 1);
}

TEST_F(BMSHiScoreTest, ARowChangedByHandReadsAsNeverPlayed) {
  // Each statement changes one sealed value or the seal itself. The last one only changes the case
  // of the letters, which shows that the seals are compared exactly.
  const char* edits[] = {
      "update bmsscore_002 set result = 0",
      "update bmsscore_002 set playrank = 0",
      "update bmsscore_002 set play_count5 = 9",
      "update bmsscore_002 set score = score + 1",
      "update bmsscore_002 set play_rate = 99.5",
      "update bmsscore_002 set ex_score = 1",
      "update bmsscore_002 set notes_count = 81",
      "update bmsscore_002 set max_combo = 80",
      "update bmsscore_002 set judge_count7 = 0",
      "update bmsscore_002 set timing_count2 = 1",
      "update bmsscore_002 set mine_count = 0",
      "update bmsscore_002 set score_hash = null",
      "update bmsscore_002 set score_hash = upper(score_hash)",
  };
  for (const char* edit : edits) {
    // Each edit gets a newly saved row, so edits do not add up and a failure points to one column.
    sqlite_exec("delete from bmsscore_002", dbs_.hiscore_db);
    BMSHiScore r;
    ASSERT_TRUE(r.Save(Play(4, 5000), dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
    // Shows that the row was valid before the edit, so the reset below comes from the edit and not
    // from saving.
    ASSERT_EQ(Reload().result, 4) << "untouched row must load";
    ASSERT_TRUE(sqlite_exec(edit, dbs_.hiscore_db)) << edit;

    BMSHiScore tampered = Reload();
    EXPECT_EQ(tampered.result, 7) << edit;
    EXPECT_EQ(tampered.playrank, 8) << edit;
    EXPECT_EQ(tampered.TotalPlays(), 0) << edit;
    EXPECT_EQ(tampered.score, 0) << edit;

    // The next save overwrites it with a valid row.
    ASSERT_TRUE(tampered.Save(Play(5, 10), dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
    // Result 5 is worse than the 4 saved at first, yet it wins, because the rejected row counted
    // as 7. The count is 1 since the earlier play was dropped with that row.
    BMSHiScore healed = Reload();
    EXPECT_EQ(healed.result, 5) << edit;
    EXPECT_EQ(healed.TotalPlays(), 1) << edit;
  }
}

// The seal is made and checked with the secrets given: a row sealed with a
// tree's own salts or offset reads back with them (one load and the bulk
// read alike), and as never played with any other.
TEST_F(BMSHiScoreTest, RowsReadBackOnlyWithTheSecretsTheyWereSealedWith) {
  // One set differs in a salt and the other only in the offset, so each is shown to affect the
  // seal by itself.
  SecretSettings own;
  own.seal_salt_1 = std::string(20, 'c');
  SecretSettings other_offset;
  other_offset.seal_offset = "111111";
  BMSHiScore r;
  ASSERT_TRUE(r.Save(Play(4, 5000), dbs_.hiscore_db, own, kHash, kPlayerKey));
  EXPECT_NE(r.ComputeSeal(own), r.ComputeSeal(SecretSettings()));
  EXPECT_NE(r.ComputeSeal(other_offset), r.ComputeSeal(SecretSettings()));

  BMSHiScore mine;
  ASSERT_TRUE(mine.Load(dbs_.hiscore_db, own, kHash, kPlayerKey));
  EXPECT_EQ(mine.result, 4);
  EXPECT_EQ(mine.score, 5000);
  for (const SecretSettings& wrong : {SecretSettings(), other_offset}) {
    BMSHiScore read;
    // Load still returns true with the wrong secrets: the return value reports the query, and the
    // mismatch appears only as result 7.
    ASSERT_TRUE(read.Load(dbs_.hiscore_db, wrong, kHash, kPlayerKey));
    EXPECT_EQ(read.result, 7);
    EXPECT_EQ(read.TotalPlays(), 0);
  }
  std::unordered_map<std::string, BMSHiScore> all;
  ASSERT_TRUE(LoadPlayerScores(dbs_.hiscore_db, own, kPlayerKey, &all));
  // Indexing a missing key would add a fresh record with score 0, so 5000 proves that the bulk
  // read delivered the row.
  EXPECT_EQ(all[kHash].score, 5000);
  // Cleared so that the entry from the first read cannot be mistaken for the outcome of the
  // second.
  all.clear();
  ASSERT_TRUE(LoadPlayerScores(dbs_.hiscore_db, SecretSettings(), kPlayerKey, &all));
  EXPECT_EQ(all[kHash].result, 7);
}

TEST_F(BMSHiScoreTest, TheUnsealedTimestampMayChange) {
  BMSHiScore r;
  ASSERT_TRUE(r.Save(Play(3, 700), dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  // The row is changed behind the seal as in the edits above, but this column is not part of the
  // sealed text, so the result stays 3.
  ASSERT_TRUE(sqlite_exec("update bmsscore_002 set update_timestamp = 1", dbs_.hiscore_db));
  EXPECT_EQ(Reload().result, 3);
}

TEST_F(BMSHiScoreTest, SaveWritesTheTimeItIsGiven) {
  auto stored_time = [&] {
    // Starts at -1, so a failed query or an empty table cannot pass for a stored time.
    int64_t stamp = -1;
    sqlite_exec(
        "select update_timestamp from bmsscore_002", dbs_.hiscore_db, {},
        [](void* c, int, char** v, char**) {
          *static_cast<int64_t*>(c) = ColumnInteger(v[0]);
          return 0;
        },
        &stamp);
    return stamp;
  };
  BMSHiScore r;
  ASSERT_TRUE(
      r.Save(Play(4, 5000), dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey, 1700000000));
  EXPECT_EQ(stored_time(), 1700000000);
  // A worse play still counts and moves the time; the seal holds.
  ASSERT_TRUE(
      r.Save(Play(6, 10), dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey, 1700000600));
  // The worse play leaves the best values alone, yet the row is written again for its counter and
  // time.
  EXPECT_EQ(stored_time(), 1700000600);
  EXPECT_EQ(Reload().TotalPlays(), 2);
}

TEST_F(BMSHiScoreTest, PlayRateWithManyDecimalsSealsTheSameAfterTheRoundTrip) {
  // The seal covers the rate as text, so the number read back must print exactly as it did when
  // saved. Rounding the percentage to six decimals ensures this: 9876.54321987 becomes 98.765432.
  // A rate that printed differently would break the seal and give result 7.
  for (double rate : {9876.54321987, 3333.3333333333, 0.0000001, 10000.0, 1234.5678949999}) {
    sqlite_exec("delete from bmsscore_002", dbs_.hiscore_db);
    BMSPlayStatus s = Play(4, 5000);
    s.play_rate = rate;
    BMSHiScore r;
    ASSERT_TRUE(r.Save(s, dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
    EXPECT_EQ(Reload().result, 4) << rate;
  }
}

TEST_F(BMSHiScoreTest, LoadWithoutARowKeepsTheRecord) {
  BMSHiScore r;
  // A preset value shows that Load touches nothing when no row is found; it does not reset the
  // record. A caller that reuses a record for another chart would keep the old values.
  r.result = 2;
  EXPECT_TRUE(r.Load(dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  EXPECT_EQ(r.result, 2);
  // Another player's row is not this player's.
  BMSHiScore other;
  // Same chart hash but another key, so a lookup by hash alone would wrongly return this row.
  ASSERT_TRUE(other.Save(Play(1, 10), dbs_.hiscore_db, SecretSettings(), kHash, "someone"));
  BMSHiScore mine;
  EXPECT_TRUE(mine.Load(dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  EXPECT_EQ(mine.result, 7);
}

TEST_F(BMSHiScoreTest, NoNotesLeavesTheRatesZero) {
  BMSPlayStatus s = Play(0, 0, 0, 0);
  // With no notes the rates would be 0/0, which is NaN and unequal to 0, so the checks below fail
  // unless the division is skipped.
  s.notes_count = 0;
  s.judge_count = {};
  BMSHiScore r;
  ASSERT_TRUE(r.Save(s, dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  BMSHiScore read = Reload();
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(read.combo_rate, 0);
  for (double rate : read.judge_rate) EXPECT_EQ(rate, 0);
}

TEST_F(BMSHiScoreTest, FailedExistenceCheckWritesNothingButKeepsTheMerge) {
  ASSERT_TRUE(sqlite_exec("drop table bmsscore_002", dbs_.hiscore_db));
  BMSHiScore r;
  EXPECT_FALSE(r.Save(Play(4, 5000), dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  // The merge happens in memory before the database is touched, so the new best is still available
  // to the caller although nothing was stored.
  EXPECT_EQ(r.result, 4);
  EXPECT_EQ(r.score, 5000);
  BMSHiScore loaded;
  EXPECT_FALSE(loaded.Load(dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  EXPECT_EQ(loaded.result, 7);
}

TEST_F(BMSHiScoreTest, HugeStoredCountersWrapInsteadOfOverflowing) {
  BMSHiScore r;
  // The largest int. Counting one more play must wrap to the smallest, and since signed overflow
  // is undefined in C++, the addition cannot be a plain int increment.
  r.play_count[4] = 2147483647;
  ASSERT_TRUE(r.Save(Play(4, 1), dbs_.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  EXPECT_EQ(r.play_count[4], -2147483647 - 1);
  // Equality also shows that the seal accepts a negative counter; a rejected row would give 0
  // here.
  EXPECT_EQ(Reload().play_count[4], r.play_count[4]);
}

}  // namespace
}  // namespace q2

namespace q2 {
namespace {

// Two processes, each with the row as it read it when its chart was chosen:
// the second merge reads the row again, so the better play saved first
// survives and both plays are counted.
TEST(BMSHiScoreMergeTest, SecondWriterMergesWithWhatTheFirstSaved) {
  q2test::ScratchDir root;
  // Two separate connections to the same files stand in for the two processes.
  DatabaseSet first, second;
  ASSERT_TRUE(first.Open(root.path()));
  ASSERT_TRUE(second.Open(root.path()));
  BMSHiScore a, b;
  // Both records are loaded before either saves, so b still says never played once a has written
  // its row.
  a.Load(first.hiscore_db, SecretSettings(), kHash, kPlayerKey);
  b.Load(second.hiscore_db, SecretSettings(), kHash, kPlayerKey);
  ASSERT_TRUE(a.MergeAndSave(Play(0, 9000), first.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  ASSERT_TRUE(b.MergeAndSave(Play(6, 10), second.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  // The second record takes over the better play it found in the row. Merging with its own copy
  // would have stored result 6 and lost both the score and the first count.
  EXPECT_EQ(b.result, 0);
  EXPECT_EQ(b.score, 9000);
  BMSHiScore stored;
  ASSERT_TRUE(stored.Load(first.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  EXPECT_EQ(stored.result, 0);
  EXPECT_EQ(stored.score, 9000);
  EXPECT_EQ(stored.play_count[0], 1);
  EXPECT_EQ(stored.play_count[6], 1);
  EXPECT_EQ(stored.TotalPlays(), 2);

  // While another connection holds the write lock the merge gives up
  // (after the busy wait) and writes nothing.
  sqlite3_busy_timeout(second.hiscore_db->handle(), 50);
  // An immediate transaction takes the write lock at once, before any write; a plain begin would
  // not block the other connection yet.
  ASSERT_TRUE(sqlite_exec("begin immediate;", first.hiscore_db));
  EXPECT_FALSE(b.MergeAndSave(Play(6, 10), second.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  ASSERT_TRUE(sqlite_exec("rollback;", first.hiscore_db));
  ASSERT_TRUE(stored.Load(first.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  // Still 2: the refused play was not counted in the row.
  EXPECT_EQ(stored.TotalPlays(), 2);
}

}  // namespace
}  // namespace q2

namespace q2 {
namespace {

// Scores past 2^31 and past 2^32 are stored, sealed and read back whole; a
// row written while scores were 32-bit (a score past 2^31 stored as its
// negative image, sealed as the unsigned value) still reads as that score
// with its seal intact.
TEST(BMSHiScoreLargeScoreTest, ScoresPast32BitsStayWholeAndOldRowsKeepTheirSeal) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  // The first score lies between 2^31 and 2^32 and the second above 2^32, so they catch a signed
  // and an unsigned 32-bit cut respectively.
  for (int64_t score : {int64_t{2443684737}, int64_t{5000000000}}) {
    SCOPED_TRACE(score);
    // Each score gets a hash of its own and so a separate row, which keeps the first from taking
    // part in the second merge.
    const std::string hash = Sha1OfText(std::to_string(score));
    BMSPlayStatus s = Play(0, 0, 214800);
    s.score = score;
    // The low 32 bits of this value are all zero, so a cut to 32 bits anywhere on the way would
    // read back as 0.
    s.ex_score = int64_t{3} << 32;
    BMSHiScore r;
    ASSERT_TRUE(r.MergeAndSave(s, dbs.hiscore_db, SecretSettings(), hash, kPlayerKey));
    BMSHiScore read;
    ASSERT_TRUE(read.Load(dbs.hiscore_db, SecretSettings(), hash, kPlayerKey));
    EXPECT_EQ(read.result, 0);  // the seal held: not read as never played
    EXPECT_EQ(read.score, score);
    EXPECT_EQ(read.ex_score, int64_t{3} << 32);
  }

  // These fields must match the inserted row one for one, since the seal is computed from them and
  // checked against the row.
  BMSHiScore old;
  old.player_key = kPlayerKey;
  old.result = 1;
  old.playrank = 2;
  old.play_count[1] = 1;
  old.score = 2443684737;
  old.notes_count = 71600;
  const std::string seal = old.ComputeSeal(SecretSettings());
  // The score column holds 2443684737 - 4294967296 = -1851282559, while the seal was made from the
  // positive value.
  ASSERT_TRUE(sqlite_exec(
      "insert into bmsscore_002(bms_hash,player_key,score_hash,result,playrank,play_count1,"
      "play_count2,play_count3,play_count4,play_count5,play_count6,play_count7,score,play_rate,"
      "ex_score,notes_count,max_combo,judge_count1,judge_count2,judge_count3,judge_count4,"
      "judge_count5,judge_count6,judge_count7,timing_count1,timing_count2,timing_count3,"
      "mine_count,update_timestamp) values(?,?,?,1,2,0,1,0,0,0,0,0,-1851282559,0,0,71600,0,0,0,0,"
      "0,0,0,0,0,0,0,0,0)",
      dbs.hiscore_db, {kHash, kPlayerKey, seal}));
  BMSHiScore read;
  ASSERT_TRUE(read.Load(dbs.hiscore_db, SecretSettings(), kHash, kPlayerKey));
  // Result 1 instead of 7 means the negative score was turned back into its unsigned value before
  // the seal was checked.
  EXPECT_EQ(read.result, 1);
  EXPECT_EQ(read.score, 2443684737);
}

}  // namespace
}  // namespace q2
