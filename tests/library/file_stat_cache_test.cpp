// The stat cache changes what is read, never what is listed: scans through
// it give the rows, order and results of full scans.
#include "library/file_stat_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/sha1.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_list.h"
#include "library/database.h"
#include "library/library_scan.h"
#include "library/sqlite_exec.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

std::string StatChart(const std::string& title) {
  return "#TITLE " + title + "\r\n#ARTIST someone\r\n#BPM 150\r\n#00111:0101\r\n";
}

// Every row of a table as text, in key order, without its update time.
std::vector<std::string> TableRows(Database* db, const std::string& select) {
  std::vector<std::string> rows;
  sqlite_exec(
      select, db, {},
      [](void* c, int count, char** values, char** names) {
        std::string row;
        for (int i = 0; i < count; ++i) {
          if (std::string_view(names[i]) == "update_timestamp") continue;
          row += std::string(ColumnText(values[i])) + "|";
        }
        static_cast<std::vector<std::string>*>(c)->push_back(row);
        return 0;
      },
      &rows);
  return rows;
}

// Sets a file's modification time `seconds_ago` seconds into the past, so
// that its hash counts as settled.
void AgeFile(const std::string& path, int seconds_ago) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

class FileStatCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cached_.Open(cached_root_.path()));
    ASSERT_TRUE(full_.Open(full_root_.path()));
  }

  std::string Lib(const std::string& relative) { return lib_.Path(relative); }
  void Write(const std::string& relative, const std::string& title, int age = 100) {
    lib_.Write(relative, StatChart(title));
    AgeFile(Lib(relative), age);
  }

  static std::vector<std::string> Listed(const BMSInfoList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.entries) {
      out.push_back(e->info.bms_directory + "|" + e->info.bms_filename + "|" + e->info.title + "|" +
                    e->info.bms_hash + "|" + std::to_string(e->hiscore.result));
    }
    return out;
  }

  // One scan through the stat cache, reading the cache table in one pass,
  // and one full scan (its stat rows dropped first) reading its rows one by
  // one, on the other database: both must agree in list and rows.
  void ScanBoth(const std::string& step) {
    SCOPED_TRACE(step);
    BMSInfoList cached, full;
    cached.scan_bulk_rows_from = 1;
    cached.Search(lib_.path(), work_, cached_.bmsinfo_db, cached_.hiscore_db, kPlayerKey);
    ASSERT_TRUE(sqlite_exec("delete from file_stat_001", full_.bmsinfo_db));
    full.scan_bulk_rows_from = size_t{1} << 30;
    full.Search(lib_.path(), work_, full_.bmsinfo_db, full_.hiscore_db, kPlayerKey);
    EXPECT_EQ(Listed(cached), Listed(full));
    EXPECT_EQ(TableRows(cached_.bmsinfo_db, "select * from bmsinfodata_001 order by bms_hash"),
              TableRows(full_.bmsinfo_db, "select * from bmsinfodata_001 order by bms_hash"));
    last_count_ = cached.Count();
  }

  int StatRows() {
    return static_cast<int>(TableRows(cached_.bmsinfo_db, "select * from file_stat_001").size());
  }

  q2test::ScratchDir lib_, cached_root_, full_root_;
  DatabaseSet cached_, full_;
  std::string work_ = cached_root_.Path("work");
  int last_count_ = 0;
};

TEST_F(FileStatCacheTest, EditsRenamesMovesTouchesAndCopiesListAsAFullScanDoes) {
  for (int i = 0; i < 12; ++i)
    Write("s" + std::to_string(i % 3) + "/c" + std::to_string(i) + ".bms", "t" + std::to_string(i));
  Write("s0/fresh.bms", "fresh", 0);  // too new to be remembered
  ScanBoth("first");
  EXPECT_EQ(last_count_, 13);
  EXPECT_EQ(StatRows(), 12);
  ScanBoth("unchanged");

  // A high score shows through both.
  for (DatabaseSet* dbs : {&cached_, &full_}) {
    PlayRecord play;
    play.result = 4;
    play.score = 1234;
    BMSHiScore score;
    ASSERT_TRUE(score.Save(play, dbs->hiscore_db, SecretSettings(), Sha1OfText(StatChart("t4")),
                           kPlayerKey));
  }

  Write("s0/c0.bms", "edited");                         // edited
  fs::rename(Lib("s1/c1.bms"), Lib("s1/renamed.bms"));  // renamed
  fs::create_directories(Lib("s3"));
  fs::rename(Lib("s2/c2.bms"), Lib("s3/c2.bms"));       // moved
  AgeFile(Lib("s0/c3.bms"), 50);                        // touched
  fs::copy_file(Lib("s1/c4.bms"), Lib("s2/copy.bms"));  // copied
  fs::copy_file(Lib("s2/c5.bms"), Lib("s0/c5.bms"));    // copied, same name
  fs::remove(Lib("s1/c7.bms"));                         // gone
  lib_.Write("s1/c10.bms", "");                         // emptied
  AgeFile(Lib("s1/c10.bms"), 100);
  fs::permissions(Lib("s2/c8.bms"), fs::perms::none);  // not readable (but by the super-user)
  ScanBoth("changed");
  ScanBoth("changed, again");
  EXPECT_EQ(last_count_, 13);
}

TEST_F(FileStatCacheTest, AMatchingFileIsNotReadAgainAndAnyChangedValueReadsIt) {
  Write("a.bms", "one");
  const auto when = fs::last_write_time(Lib("a.bms"));
  auto title = [&] {
    BMSInfoList list;
    list.Search(lib_.path(), work_, cached_.bmsinfo_db, cached_.hiscore_db, kPlayerKey);
    return list.Count() == 1 ? list.entries[0]->info.title : std::string("?");
  };
  EXPECT_EQ(title(), "one");
  // Same size, same time, same inode: the stored hash stands (not read).
  lib_.Write("a.bms", StatChart("two"));
  fs::last_write_time(Lib("a.bms"), when);
  EXPECT_EQ(title(), "one");
  // One nanosecond later: read again.
  fs::last_write_time(Lib("a.bms"), when + std::chrono::nanoseconds(1));
  EXPECT_EQ(title(), "two");
}

TEST_F(FileStatCacheTest, AnOlderFileWithoutTheTableGainsIt) {
  Write("a.bms", "one");
  ASSERT_TRUE(sqlite_exec("drop table file_stat_001", cached_.bmsinfo_db));
  BMSInfoList list;
  list.Search(lib_.path(), work_, cached_.bmsinfo_db, cached_.hiscore_db, kPlayerKey);
  EXPECT_EQ(list.Count(), 1);  // no table: every file is read
  cached_.Close();
  ASSERT_TRUE(cached_.Open(cached_root_.path()));
  ScanBoth("reopened");
  EXPECT_EQ(StatRows(), 1);
}

}  // namespace
}  // namespace q2
