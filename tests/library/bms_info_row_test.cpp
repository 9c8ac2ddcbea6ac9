/*
 * Sends chart records through insert, load and delete on the bmsinfodata_001 table and checks what
 * comes back. The fixture opens databases in a scratch directory before a test body runs;
 * FillEveryField supplies a record with awkward strings and ExpectSameFields compares a loaded
 * copy with the written one. A row has to be inserted before it can be loaded by its hash. Some
 * tests step beneath the row functions with plain SQL to read or spoil stored columns, and the
 * last database test overwrites part of the closed file before opening it again.
 */
#include "library/bms_info_row.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "library/database.h"
#include "library/sqlite_exec.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

class BMSInfoRowTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests don't go on with
  // databases that failed to open.
  void SetUp() override { ASSERT_TRUE(dbs_.Open(root_.path())); }

  // Declared before dbs_ so that it is destroyed after it: the databases close while their
  // directory still exists.
  q2test::ScratchDir root_;
  DatabaseSet dbs_;
};

// The strings hold backslashes and both kinds of quote, which would come back changed if values
// were pasted into SQL text or escaped twice.
void FillEveryField(BMSInfoData* d) {
  d->bms_hash = std::string(40, 'a');
  d->bms_directory = "C:\\charts\\It's\\";
  d->bms_filename = "\\(^o^)/.bms";
  d->lanetype = "7KEY";
  d->skin_filename = "skin\\play.xml";
  d->title = "\\(^o^)/";
  d->subtitle = "It's 'quoted' \"twice\"";
  d->genre = "\x83\x5c\x83\x74\x83\x67";  // Shift-JIS bytes with 0x5C trail bytes
  d->artist = "art";
  d->subartist1 = "s1";
  d->subartist2 = "s2";
  d->subartist3 = "s3";
  // The table has a single playlevel column, of type text, so the number has to agree with this
  // text to survive a load: PlayLevelNumber gives 12 for "12 (hard)".
  d->playlevel_text = "12 (hard)";
  d->playlevel = 12;
  d->comment = "a\\b\\\\c";
  d->stagefile_filename = "stage.bmp";
  d->banner_filename = "banner.png";
  d->backbmp_filename = "back.bmp";
  d->categoryimage1_filename = "c1.png";
  d->categoryimage2_filename = "c2.png";
  d->categoryimage3_filename = "c3.png";
  d->difficulty = 4;
  d->bpm_default = 155.5;
  d->bpm_min = 120.25;
  d->bpm_max = 180.125;
  d->bpm_question_mark = true;
  d->bpm_string = "???";
  d->rank = 0.64;
  d->use_random = true;
  d->use_mine = true;
  d->use_longnote = false;
  d->demo_start = 1500;
  d->demo_end = 9000;
  d->demo_filename = "demo.ogg";
}

// Uses EXPECT rather than ASSERT so that one run reports each field that differs. The doubles may
// differ by up to 4 units in the last place, which is what EXPECT_DOUBLE_EQ allows.
void ExpectSameFields(const BMSInfoData& a, const BMSInfoData& b) {
  EXPECT_EQ(a.bms_hash, b.bms_hash);
  EXPECT_EQ(a.bms_directory, b.bms_directory);
  EXPECT_EQ(a.bms_filename, b.bms_filename);
  EXPECT_EQ(a.lanetype, b.lanetype);
  EXPECT_EQ(a.skin_filename, b.skin_filename);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.subtitle, b.subtitle);
  EXPECT_EQ(a.genre, b.genre);
  EXPECT_EQ(a.artist, b.artist);
  EXPECT_EQ(a.subartist1, b.subartist1);
  EXPECT_EQ(a.subartist2, b.subartist2);
  EXPECT_EQ(a.subartist3, b.subartist3);
  EXPECT_EQ(a.playlevel_text, b.playlevel_text);
  EXPECT_EQ(a.playlevel, b.playlevel);
  EXPECT_EQ(a.comment, b.comment);
  EXPECT_EQ(a.stagefile_filename, b.stagefile_filename);
  EXPECT_EQ(a.banner_filename, b.banner_filename);
  EXPECT_EQ(a.backbmp_filename, b.backbmp_filename);
  EXPECT_EQ(a.categoryimage1_filename, b.categoryimage1_filename);
  EXPECT_EQ(a.categoryimage2_filename, b.categoryimage2_filename);
  EXPECT_EQ(a.categoryimage3_filename, b.categoryimage3_filename);
  EXPECT_EQ(a.difficulty, b.difficulty);
  EXPECT_DOUBLE_EQ(a.bpm_default, b.bpm_default);
  EXPECT_DOUBLE_EQ(a.bpm_min, b.bpm_min);
  EXPECT_DOUBLE_EQ(a.bpm_max, b.bpm_max);
  EXPECT_EQ(a.bpm_question_mark, b.bpm_question_mark);
  EXPECT_EQ(a.bpm_string, b.bpm_string);
  EXPECT_DOUBLE_EQ(a.rank, b.rank);
  EXPECT_EQ(a.use_random, b.use_random);
  EXPECT_EQ(a.use_mine, b.use_mine);
  EXPECT_EQ(a.use_longnote, b.use_longnote);
  EXPECT_EQ(a.demo_start, b.demo_start);
  EXPECT_EQ(a.demo_end, b.demo_end);
  EXPECT_EQ(a.demo_filename, b.demo_filename);
}

TEST_F(BMSInfoRowTest, EveryFieldSurvivesInsertAndLoadByteForByte) {
  BMSInfoData written;
  FillEveryField(&written);
  ASSERT_TRUE(InsertRow(written, dbs_.bmsinfo_db));

  BMSInfoData read;
  ASSERT_TRUE(LoadRow(&read, dbs_.bmsinfo_db, written.bms_hash));
  ExpectSameFields(read, written);
  // No doubling of backslashes or quotes, however often the row goes round.
  EXPECT_EQ(read.title, "\\(^o^)/");
  EXPECT_EQ(read.bms_directory, "C:\\charts\\It's\\");
  // The hash is the primary key, so the old row has to go before the loaded copy can be inserted.
  // Writing that copy back would expose an escape added on each pass, which a single trip could
  // hide.
  ASSERT_TRUE(DeleteRow(read, dbs_.bmsinfo_db));
  ASSERT_TRUE(InsertRow(read, dbs_.bmsinfo_db));
  BMSInfoData again;
  ASSERT_TRUE(LoadRow(&again, dbs_.bmsinfo_db, written.bms_hash));
  ExpectSameFields(again, written);
}

TEST_F(BMSInfoRowTest, InsertWritesTheCurrentTimeAndTheLevelAsText) {
  BMSInfoData d;
  FillEveryField(&d);
  ASSERT_TRUE(InsertRow(d, dbs_.bmsinfo_db));
  int64_t stamp = 0;
  std::string level;
  // The callback is a lambda without captures, so that it converts to a plain function pointer;
  // its results leave through this struct, passed as the context.
  struct Out {
    int64_t* stamp;
    std::string* level;
  } out{&stamp, &level};
  ASSERT_TRUE(sqlite_exec(
      "select update_timestamp, typeof(playlevel) from bmsinfodata_001", dbs_.bmsinfo_db, {},
      [](void* c, int, char** v, char**) {
        auto* o = static_cast<Out*>(c);
        *o->stamp = ColumnInteger(v[0]);
        *o->level = ColumnText(v[1]);
        return 0;
      },
      &out));
  // The clock may move on between the insert and this check, hence the tolerance of 5 seconds.
  EXPECT_NEAR(static_cast<double>(stamp), static_cast<double>(std::time(nullptr)), 5.0);
  EXPECT_EQ(level, "text");
}

TEST_F(BMSInfoRowTest, InsertWritesTheTimeItIsGiven) {
  BMSInfoData d;
  FillEveryField(&d);
  // The third argument replaces the current time as the stored stamp.
  ASSERT_TRUE(InsertRow(d, dbs_.bmsinfo_db, 1234567890));
  int64_t stamp = 0;
  ASSERT_TRUE(sqlite_exec(
      "select update_timestamp from bmsinfodata_001", dbs_.bmsinfo_db, {},
      [](void* c, int, char** v, char**) {
        *static_cast<int64_t*>(c) = ColumnInteger(v[0]);
        return 0;
      },
      &stamp));
  EXPECT_EQ(stamp, 1234567890);
}

TEST_F(BMSInfoRowTest, MissingRowReturnsFalseAndLeavesTheRecord) {
  BMSInfoData d;
  d.title = "kept";
  d.bms_directory = "dir";
  d.bms_filename = "file.bms";
  EXPECT_FALSE(LoadRow(&d, dbs_.bmsinfo_db, std::string(40, 'f')));
  EXPECT_EQ(d.title, "kept");
  // A miss must not leave the searched hash in the record either.
  EXPECT_EQ(d.bms_hash, "");
}

TEST_F(BMSInfoRowTest, RowWithoutDirectoryOrFileNameIsNoHit) {
  BMSInfoData d;
  FillEveryField(&d);
  d.bms_filename.clear();
  ASSERT_TRUE(InsertRow(d, dbs_.bmsinfo_db));
  BMSInfoData read;
  // The row is in the table under this hash, but an empty file name makes LoadRow report a miss.
  EXPECT_FALSE(LoadRow(&read, dbs_.bmsinfo_db, d.bms_hash));
}

TEST_F(BMSInfoRowTest, DeleteRemovesOnlyThatHashAndDuplicateInsertFails) {
  BMSInfoData a, b;
  FillEveryField(&a);
  FillEveryField(&b);
  // The two records differ in nothing but the hash, so the delete below can tell them apart by
  // that alone.
  b.bms_hash = std::string(40, 'b');
  ASSERT_TRUE(InsertRow(a, dbs_.bmsinfo_db));
  ASSERT_TRUE(InsertRow(b, dbs_.bmsinfo_db));
  EXPECT_FALSE(InsertRow(a, dbs_.bmsinfo_db));  // primary key
  ASSERT_TRUE(DeleteRow(a, dbs_.bmsinfo_db));
  BMSInfoData read;
  EXPECT_FALSE(LoadRow(&read, dbs_.bmsinfo_db, a.bms_hash));
  EXPECT_TRUE(LoadRow(&read, dbs_.bmsinfo_db, b.bms_hash));
}

TEST_F(BMSInfoRowTest, BooleansAreTrueOnlyForOne) {
  BMSInfoData d;
  FillEveryField(&d);
  ASSERT_TRUE(InsertRow(d, dbs_.bmsinfo_db));
  // Each flag gets a value opposite in effect to the one FillEveryField stored, so a result left
  // over from the insert can't pass. The values 2, 'x' and null must all load as false; 1 must
  // load as true.
  ASSERT_TRUE(
      sqlite_exec("update bmsinfodata_001 set use_random = 2, use_mine = 'x', "
                  "use_longnote = 1, bpm_question_mark = null",
                  dbs_.bmsinfo_db));
  BMSInfoData read;
  ASSERT_TRUE(LoadRow(&read, dbs_.bmsinfo_db, d.bms_hash));
  EXPECT_FALSE(read.use_random);
  EXPECT_FALSE(read.use_mine);
  EXPECT_TRUE(read.use_longnote);
  EXPECT_FALSE(read.bpm_question_mark);
}

TEST(PlayLevelNumberTest, ReadsTheLevelAsTheHeaderDoes) {
  struct Case {
    const char* text;
    // A leading number counts and the text after it is ignored, so "7+" gives 7; without one the
    // result is -1. Zero is narrower: "0" and "0 x" give 0, but "00" gives -1. A minus sign is
    // kept, as in "-3".
    int number;
  } cases[] = {
      {"0", 0}, {"12", 12}, {"12 (hard)", 12}, {"7+", 7},  {"word", -1},
      {"", -1}, {"00", -1}, {"-3", -3},        {"0 x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PlayLevelNumber(c.text), c.number) << c.text;
}

TEST(BMSInfoRowDamageTest, DamagedPagesFailQuietly) {
  q2test::ScratchDir root;
  std::string path;
  {
    DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root.path()));
    // The titles alone come to 200 * 300 = 60000 bytes, which spreads the table over many pages
    // behind the first.
    for (int i = 0; i < 200; ++i) {
      BMSInfoData d;
      FillEveryField(&d);
      d.bms_hash = std::to_string(i);
      d.title = std::string(300, 't');
      ASSERT_TRUE(InsertRow(d, dbs.bmsinfo_db));
    }
  }  // closing checkpoints the log into the file
  path = root.Path("quorel2_data/data/bmsinfodata");
  {
    // Overwrite everything after the first page (header and schema stay).
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // The stream is open for reading as well as writing because out alone would truncate the file,
    // header included. The write below covers bytes 4096 to 20479.
    f.seekp(4096);
    std::string junk(16384, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  // The header and the schema page are intact, so the files open; reading or
  // writing the damaged table fails without a crash and without a hit.
  DatabaseSet dbs;
  // The stream's block has ended, so the junk is flushed to the file before this open reads it.
  ASSERT_TRUE(dbs.Open(root.path()));
  BMSInfoData read;
  read.title = "kept";
  EXPECT_FALSE(LoadRow(&read, dbs.bmsinfo_db, "5"));
  EXPECT_EQ(read.title, "kept");
  BMSInfoData d;
  FillEveryField(&d);
  // Not one of the stored keys "0" to "199", so the insert can't fail merely as a duplicate.
  d.bms_hash = "new";
  EXPECT_FALSE(InsertRow(d, dbs.bmsinfo_db));
}

}  // namespace
}  // namespace q2
