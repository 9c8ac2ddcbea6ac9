/*
 * Checks how a BMSInfoList is filled from chart files on disk and how the unlock conditions of a
 * chart are judged. The tests write small charts into a scratch directory, run Search,
 * LoadChartList or Build with databases opened there, and compare the entries with the titles,
 * paths and hashes they expect, in order. The SHA-1 of a chart's bytes ties together its file, its
 * row in bmsinfodata_001 and its high score, so some tests alter a row by hand and scan again to
 * see whether the row or the file was used. UnlockConditionTest reuses the fixture but passes XML
 * snippets straight to UnlockConditionHolds. The cursor test at the end needs neither files nor
 * databases.
 */
#include "library/bms_info_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "base/sha1.h"
#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "library/bms_info_row.h"
#include "library/database.h"
#include "library/library_scan.h"
#include "library/package_file.h"
#include "library/sqlite_exec.h"
#include "library/system_condition.h"
#include "play/bms_play_status.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// The title is the sole part that varies, so two calls with the same title give the same bytes and
// the same SHA-1. Tests use this both to make identical copies and to work out the hash of a file
// they wrote earlier.
std::string Chart(const std::string& title) {
  return "#TITLE " + title + "\r\n#ARTIST someone\r\n#BPM 150\r\n#PLAYLEVEL 3\r\n#00111:0101\r\n";
}

// Counts by having the callback add one for each row it is given. The result of the query is not
// looked at, so a statement that fails before its first row gives 0, just as an empty table does.
int CountRows(Database* db, const char* table) {
  int rows = 0;
  sqlite_exec(
      std::string("select * from ") + table, db, {},
      [](void* c, int, char**, char**) {
        ++*static_cast<int*>(c);
        // Zero lets the query go on to the next row; a nonzero value would stop it and cut the
        // count short.
        return 0;
      },
      &rows);
  return rows;
}

class BMSInfoListTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with databases that
  // did not open.
  void SetUp() override { ASSERT_TRUE(dbs_.Open(root_.path())); }

  void Search(BMSInfoList* list, const std::string& dir) {
    list->Search(dir, work_, dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey);
  }

  // Keeps the order of the entries, so comparing the result with a vector checks the sorting as
  // well as the contents.
  std::vector<std::string> Titles(const BMSInfoList& list) {
    std::vector<std::string> titles;
    for (const auto& e : list.entries) titles.push_back(e->info.title);
    return titles;
  }

  // The order of these members matters: work_ is initialised from root_, and members are destroyed
  // in reverse, so dbs_ goes away while root_ still exists.
  q2test::ScratchDir root_;
  DatabaseSet dbs_;
  std::string work_ = root_.Path("quorel2_data/work");
};

// Within lib the extension outranks the name: a.bms comes first, then 0.bme before b.BME, then
// d.bml and c.pms. The upper-case BME sorts with bme, so case does not count in the extension.
TEST_F(BMSInfoListTest, SearchListsDeepestFirstThenFilesByExtensionAndSkipsHiddenAndBadFiles) {
  root_.Write("lib/a.bms", Chart("a"));
  root_.Write("lib/b.BME", Chart("b"));
  root_.Write("lib/c.pms", Chart("c"));
  root_.Write("lib/d.bml", Chart("d"));
  root_.Write("lib/0.bme", Chart("0"));
  root_.Write("lib/notes.txt", Chart("txt"));
  root_.Write("lib/empty.bms", "");
  root_.Write("lib/sub/z.bms", Chart("z"));
  root_.Write("lib/sub/deep/y.bms", Chart("y"));
  root_.Write("lib/.hidden/h.bms", Chart("h"));
  // A directory with a chart's extension must not be taken for a chart, and the link back to lib
  // must not be followed, or the scan would meet the same folders again below lib/sub/loop.
  std::filesystem::create_directories(root_.Path("lib/dir.bms"));
  std::filesystem::create_directory_symlink(root_.Path("lib"), root_.Path("lib/sub/loop"));

  BMSInfoList list;
  Search(&list, root_.Path("lib"));
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"y", "z", "a", "0", "b", "d", "c"}));
  ASSERT_EQ(list.Count(), 7);
  EXPECT_EQ(list.entries[0]->info.bms_directory, root_.Path("lib/sub/deep"));
  EXPECT_EQ(list.entries[0]->info.bms_filename, "y.bms");
  EXPECT_EQ(list.entries[0]->info.bms_hash, Sha1OfText(Chart("y")));
  EXPECT_EQ(list.entries[2]->info.bms_directory, root_.Path("lib"));
  // No score was saved for this chart, and 7 is the result such an entry carries. Lower results
  // are the better ones, as the unlock condition table below shows.
  EXPECT_EQ(list.entries[0]->hiscore.result, 7);
  EXPECT_EQ(CountRows(dbs_.bmsinfo_db, "bmsinfodata_001"), 7);
}

// The expected list holds two titles out of four files: k.BMSON breaks off in the middle of its
// JSON and m.q2s cannot be unpacked. Neither stops the scan or leaves an entry behind.
TEST_F(BMSInfoListTest, BmsonChartsAreListedAfterTheOtherFormatsAndBrokenOnesLeftOut) {
  const std::string bmson = R"({"info": {"title": "json", "level": 4, "init_bpm": 120}})";
  root_.Write("lib/a.bms", Chart("a"));
  root_.Write("lib/j.bmson", bmson);
  root_.Write("lib/k.BMSON", "{ \"info\": ");
  root_.Write("lib/m.q2s", "not an archive");
  BMSInfoList list;
  Search(&list, root_.Path("lib"));
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"a", "json"}));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.entries[1]->info.bms_hash, Sha1OfText(bmson));
  EXPECT_EQ(list.entries[1]->info.playlevel, 4);
  // From the cache the second time.
  BMSInfoList again;
  Search(&again, root_.Path("lib"));
  EXPECT_EQ(Titles(again), (std::vector<std::string>{"a", "json"}));
}

TEST_F(BMSInfoListTest, RelativeSearchDirectoryIsRecordedAsItsAbsolutePath) {
  root_.Write("lib/a.bms", Chart("a"));
  // The working directory belongs to the whole process, not to this test, which is why the guard
  // is set up before chdir is called.
  SmartChangeDirectory guard;
  ASSERT_EQ(chdir(root_.path().c_str()), 0);
  BMSInfoList list;
  Search(&list, "lib");
  ASSERT_EQ(list.Count(), 1);
  // After chdir the system reports the working directory with symbolic links resolved. The scratch
  // root may itself lie behind a link, so the expected path has to be made canonical before the
  // two can be equal.
  EXPECT_EQ(std::filesystem::path(list.entries[0]->info.bms_directory),
            std::filesystem::canonical(root_.Path("lib")));
  // A search directory that does not exist counts as one without charts: the list stays empty.
  BMSInfoList missing;
  Search(&missing, "no_such_dir");
  EXPECT_EQ(missing.Count(), 0);
}

TEST_F(BMSInfoListTest, KnownChartsComeFromTheCacheWithoutReadingTheirHeader) {
  root_.Write("lib/a.bms", Chart("a"));
  BMSInfoList first;
  Search(&first, root_.Path("lib"));
  ASSERT_EQ(first.Count(), 1);
  // The file still says "a", so the title tells the two sources apart: "cached" can come from the
  // row alone, while a fresh read of the header would bring back "a".
  ASSERT_TRUE(sqlite_exec("update bmsinfodata_001 set title = ?", dbs_.bmsinfo_db, {"cached"}));
  BMSInfoList second;
  Search(&second, root_.Path("lib"));
  EXPECT_EQ(Titles(second), std::vector<std::string>{"cached"});
}

// The two halves differ in the hash. A rename keeps the bytes, so the scan finds the row by its
// hash and rewrites the file name in place, leaving one row. An edit changes the hash, which
// matches no row, so a second one is added.
TEST_F(BMSInfoListTest, RenamedChartReplacesItsRowAndEditedChartAddsOne) {
  root_.Write("lib/a.bms", Chart("a"));
  BMSInfoList list;
  Search(&list, root_.Path("lib"));
  std::filesystem::rename(root_.Path("lib/a.bms"), root_.Path("lib/renamed.bms"));
  // The same list object is used again, so it is emptied first; otherwise the counts below could
  // include entries of the earlier scan.
  list.Clear();
  Search(&list, root_.Path("lib"));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.entries[0]->info.bms_filename, "renamed.bms");
  EXPECT_EQ(CountRows(dbs_.bmsinfo_db, "bmsinfodata_001"), 1);
  BMSInfoData row;
  ASSERT_TRUE(LoadRow(&row, dbs_.bmsinfo_db, Sha1OfText(Chart("a"))));
  EXPECT_EQ(row.bms_filename, "renamed.bms");

  root_.Write("lib/renamed.bms", Chart("edited"));
  list.Clear();
  Search(&list, root_.Path("lib"));
  EXPECT_EQ(Titles(list), std::vector<std::string>{"edited"});
  EXPECT_EQ(CountRows(dbs_.bmsinfo_db, "bmsinfodata_001"), 2);  // the old row stays
}

// Three files with one hash give three entries but a single row. They are handled in list order,
// 1, 2, 3, so the row ends with the name from the last folder, other.bms.
TEST_F(BMSInfoListTest, IdenticalCopiesShareOneRow) {
  root_.Write("lib/1/a.bms", Chart("same"));
  root_.Write("lib/2/a.bms", Chart("same"));
  root_.Write("lib/3/other.bms", Chart("same"));
  BMSInfoList list;
  Search(&list, root_.Path("lib"));
  ASSERT_EQ(list.Count(), 3);
  // The second copy has the row's file name: known, and listed where it lies.
  EXPECT_EQ(list.entries[0]->info.bms_directory, root_.Path("lib/1"));
  EXPECT_EQ(list.entries[1]->info.bms_directory, root_.Path("lib/2"));
  // A copy under another name takes the row over.
  EXPECT_EQ(list.entries[2]->info.bms_directory, root_.Path("lib/3"));
  EXPECT_EQ(list.entries[2]->info.bms_filename, "other.bms");
  BMSInfoData row;
  ASSERT_TRUE(LoadRow(&row, dbs_.bmsinfo_db, Sha1OfText(Chart("same"))));
  EXPECT_EQ(row.bms_filename, "other.bms");
  EXPECT_EQ(CountRows(dbs_.bmsinfo_db, "bmsinfodata_001"), 1);
}

TEST_F(BMSInfoListTest, AKnownChartWhoseFolderMovedIsListedAndRecordedWhereItLiesNow) {
  root_.Write("old/song/a.bms", Chart("moved"));
  root_.Write("old/song/b.bms", Chart("also moved"));
  BMSInfoList first;
  Search(&first, root_.Path("old"));
  ASSERT_EQ(first.Count(), 2);
  // Entry 0 is a.bms, the chart titled "moved". Its hash is kept because it stays the key to the
  // row after the folder has been renamed.
  const std::string hash = first.entries[0]->info.bms_hash;
  // The header is not read again: a title changed in the row stays.
  ASSERT_TRUE(sqlite_exec("update bmsinfodata_001 set title = 'cached' where bms_hash = ?",
                          dbs_.bmsinfo_db, {hash}));
  std::filesystem::rename(root_.Path("old"), root_.Path("new"));

  // The first round finds rows that still point to the old folder and has to correct them; the
  // second finds them already right. Both must give the same list and leave the number of rows at
  // 2.
  for (int scan = 0; scan < 2; ++scan) {
    SCOPED_TRACE(scan);
    BMSInfoList moved;
    Search(&moved, root_.Path("new"));
    ASSERT_EQ(moved.Count(), 2);
    EXPECT_EQ(moved.entries[0]->info.bms_directory, root_.Path("new/song"));
    EXPECT_EQ(moved.entries[1]->info.bms_directory, root_.Path("new/song"));
    EXPECT_EQ(moved.entries[0]->info.title, "cached");
    BMSInfoData row;
    ASSERT_TRUE(LoadRow(&row, dbs_.bmsinfo_db, hash));
    EXPECT_EQ(row.bms_directory, root_.Path("new/song"));
    EXPECT_EQ(CountRows(dbs_.bmsinfo_db, "bmsinfodata_001"), 2);
  }

  // An identical copy left in the recorded folder keeps the row there; each
  // copy is listed where it lies.
  root_.Write("copy/a.bms", Chart("moved"));
  BMSInfoList copies;
  Search(&copies, root_.Path("copy"));
  ASSERT_EQ(copies.Count(), 1);
  EXPECT_EQ(copies.entries[0]->info.bms_directory, root_.Path("copy"));
  BMSInfoData row;
  ASSERT_TRUE(LoadRow(&row, dbs_.bmsinfo_db, hash));
  EXPECT_EQ(row.bms_directory, root_.Path("new/song"));
}

// The chart order and the cache must not depend on which thread finishes first. The charts with
// the same content are the ones that could show a difference, since each of them takes over the
// shared row under its own file name.
TEST_F(BMSInfoListTest, OneThreadAndManyThreadsGiveTheSameList) {
  for (int i = 0; i < 40; ++i) {
    std::string name = "lib/d" + std::to_string(i % 5) + "/c" + std::to_string(i) + ".bms";
    // For i = 0, 7, 14, 21, 28 and 35 the title is "dup", so six files in the five folders share
    // one hash. The other 34 charts have contents of their own.
    root_.Write(name, Chart(i % 7 == 0 ? "dup" : "t" + std::to_string(i)));
  }
  // An empty file in the middle of the work must leave no gap or blank entry, whatever the number
  // of threads.
  root_.Write("lib/d1/empty.bms", "");
  // Scans twice with the given number of threads, first with an empty table and then with the rows
  // the first pass stored, and joins both results. Every entry becomes one string of folder, file
  // name, title and hash, so comparing two runs compares all four.
  auto run = [&](int threads) {
    // A fresh cache each time; the same cache rules in list order.
    sqlite_exec("delete from bmsinfodata_001", dbs_.bmsinfo_db);
    std::vector<std::string> out;
    for (int pass = 0; pass < 2; ++pass) {
      BMSInfoList list;
      list.scan_threads = threads;
      Search(&list, root_.Path("lib"));
      for (const auto& e : list.entries) {
        out.push_back(e->info.bms_directory + "|" + e->info.bms_filename + "|" + e->info.title +
                      "|" + e->info.bms_hash);
      }
    }
    return out;
  };
  std::vector<std::string> serial = run(1);
  // 40 charts listed in each of the two passes; the empty file adds nothing.
  EXPECT_EQ(serial.size(), 80u);
  EXPECT_EQ(run(6), serial);
  // When the system refuses worker threads, the scan makes do with those it
  // got, or with the calling thread alone.
  for (int allowed : {0, 2}) {
    q2test::ThreadLimit limit(allowed);
    EXPECT_EQ(run(6), serial) << allowed << " threads allowed";
    // Makes sure the limit was really reached. Without a refused thread the comparison above would
    // say nothing about how the scan copes with one.
    EXPECT_GT(limit.refused(), 0);
  }
}

// Reads one chart by two routes, through Search and through a direct call of ScanHeader, and
// compares the fields one by one. A header that one route treats differently from the other shows
// up here.
TEST_F(BMSInfoListTest, HeadersReadInTheListMatchTheHeaderScan) {
  // The values are picked to need some handling: quotes around the title, a repeated SUBARTIST, a
  // level of 0, a DISPLAYBPM range of 120 to 180 beside a BPM of 150, a DEMO pair, and objects
  // that set the long note, mine and random flags.
  const std::string text =
      "#PLAYER 1\n#GENRE g\n#TITLE \"quoted title\"\n#SUBTITLE s\n#ARTIST a\n#SUBARTIST x\n"
      "#SUBARTIST y\n#PLAYLEVEL 0\n#DIFFICULTY 4\n#DISPLAYBPM 120,180\n#BPM 150\n#RANK 1\n"
      "#STAGEFILE st.bmp\n#BANNER b.png\n#BACKBMP bb.bmp\n#CATEGORYIMAGE c1\n#DEMO 10,20\n"
      "#DEMOFILE d.ogg\n#LANETYPE 7KEY\n#LNOBJ ZZ\n#00111:00ZZ\n#001D1:01\n#RANDOM\n";
  root_.Write("lib/full.bme", text);
  BMSInfoList list;
  Search(&list, root_.Path("lib"));
  ASSERT_EQ(list.Count(), 1);
  BMSInfoData scanned;
  ASSERT_TRUE(scanned.ScanHeader("full.bme", root_.Path("lib"), nullptr, work_, true));
  const BMSInfoData& listed = list.entries[0]->info;
  EXPECT_EQ(listed.bms_hash, scanned.bms_hash);
  EXPECT_EQ(listed.bms_filename, scanned.bms_filename);
  EXPECT_EQ(listed.bms_directory, scanned.bms_directory);
  EXPECT_EQ(listed.title, scanned.title);
  EXPECT_EQ(listed.subartist2, scanned.subartist2);
  EXPECT_EQ(listed.playlevel, scanned.playlevel);
  EXPECT_EQ(listed.playlevel_text, scanned.playlevel_text);
  EXPECT_EQ(listed.difficulty, scanned.difficulty);
  EXPECT_EQ(listed.bpm_min, scanned.bpm_min);
  EXPECT_EQ(listed.bpm_max, scanned.bpm_max);
  EXPECT_EQ(listed.bpm_default, scanned.bpm_default);
  EXPECT_EQ(listed.rank, scanned.rank);
  EXPECT_EQ(listed.stagefile_filename, scanned.stagefile_filename);
  EXPECT_EQ(listed.categoryimage1_filename, scanned.categoryimage1_filename);
  EXPECT_EQ(listed.demo_end, scanned.demo_end);
  EXPECT_EQ(listed.use_longnote, scanned.use_longnote);
  EXPECT_EQ(listed.use_mine, scanned.use_mine);
  EXPECT_EQ(listed.use_random, scanned.use_random);
  EXPECT_EQ(listed.lanetype, scanned.lanetype);
  // The comparisons above would also pass if both routes missed the same thing, so these two check
  // against fixed values.
  EXPECT_TRUE(listed.use_mine);
  EXPECT_EQ(listed.title, "quoted title");
}

// The entry mixes two sources: the title comes from the chart inside the archive, while the file
// name and the hash are those of the archive itself. The hash can thus be taken, and the row
// looked up, from the stored file alone.
TEST_F(BMSInfoListTest, PackedChartIsHashedAsStoredAndReadUnpacked) {
  // The work directory is not made by the fixture, so a test that has something unpacked creates
  // it first.
  std::filesystem::create_directories(work_);
  std::string inner = root_.Write("src/inner.bms", Chart("packed"));
  std::filesystem::create_directories(root_.Path("lib"));
  std::string error;
  ASSERT_TRUE(ravo::PackArchive(root_.Path("lib/p.q2s"), {inner},
                                ravo::ArchiveSecretsOf(SecretSettings()), &error))
      << error;
  // Has the right extension but no archive inside. The count of 1 in both passes shows that it is
  // left out each time.
  root_.Write("lib/broken.q2s", "not an archive");
  for (int pass = 0; pass < 2; ++pass) {  // scanned, then from the cache
    BMSInfoList list;
    Search(&list, root_.Path("lib"));
    ASSERT_EQ(list.Count(), 1) << pass;
    EXPECT_EQ(list.entries[0]->info.title, "packed");
    EXPECT_EQ(list.entries[0]->info.bms_filename, "p.q2s");
    EXPECT_EQ(list.entries[0]->info.bms_hash, Sha1OfFile(root_.Path("lib/p.q2s")));
  }
}

// The score is saved before the chart has been scanned at all. It is filed under the chart's hash
// and the player key, not under a path, and that is how the entry finds it.
TEST_F(BMSInfoListTest, EntriesCarryTheirHighScore) {
  root_.Write("lib/a.bms", Chart("a"));
  BMSPlayStatus play;
  play.result = 2;
  play.score = 777;
  BMSHiScore score;
  ASSERT_TRUE(
      score.Save(play, dbs_.hiscore_db, SecretSettings(), Sha1OfText(Chart("a")), kPlayerKey));
  BMSInfoList list;
  Search(&list, root_.Path("lib"));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.entries[0]->hiscore.result, 2);
  EXPECT_EQ(list.entries[0]->hiscore.score, 777);
  EXPECT_EQ(list.entries[0]->hiscore.TotalPlays(), 1);
}

// Both databases are out of use here: the chart table is dropped and the score database is null.
// Neither may cost the player the list, so the title must then come from the file.
TEST_F(BMSInfoListTest, DatabaseFailuresStillListTheCharts) {
  root_.Write("lib/a.bms", Chart("a"));
  ASSERT_TRUE(sqlite_exec("drop table bmsinfodata_001", dbs_.bmsinfo_db));
  BMSInfoList list;
  list.Search(root_.Path("lib"), work_, dbs_.bmsinfo_db, nullptr, kPlayerKey);
  EXPECT_EQ(Titles(list), std::vector<std::string>{"a"});
}

// Empty search_dir and list_file elements add nothing. The single search_app_current element adds
// two directories, the package one before the application one, at the place where it stands in the
// document.
TEST_F(BMSInfoListTest, ConfigureReadsTheListElement) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse("<list><search_dir>songs</search_dir><list_file>a.xml</list_file>"
                      "<search_app_current/><search_dir/><list_file/>"
                      "<list_file>b.xml</list_file></list>"),
            tinyxml2::XML_SUCCESS);
  BMSInfoList list;
  list.Configure(doc.RootElement(), "/app", "/package");
  EXPECT_EQ(list.search_dirs, (std::vector<std::string>{"songs", "/package", "/app"}));
  EXPECT_EQ(list.list_files, (std::vector<std::string>{"a.xml", "b.xml"}));
}

// The charts of the list file come before those of the searched folders. "nowhere" does not exist
// and is passed over, and so is the second bms element, which names no file.
TEST_F(BMSInfoListTest, BuildReadsListFilesThenSearchDirectoriesUnderTheBaseDirectory) {
  root_.Write("mode/songs/s.bms", Chart("searched"));
  root_.Write("mode/listed/l.bms", Chart("listed"));
  // The escaped pair is one backslash in the XML. The name has to be found on disk as
  // listed/l.bms, so backslashes count as separators and differences in case are tolerated.
  root_.Write("mode/list.xml",
              "<bmslist><bms><file>listed\\L.BMS</file></bms><bms><condition/></bms></bmslist>");
  BMSInfoList list;
  list.search_dirs = {"songs", "nowhere"};
  list.list_files = {"list.xml"};
  // Set past the end of the list to be built, so that the check for 0 shows that Build resets the
  // cursor.
  list.cursor = 5;
  // The relative names are looked up under the base directory given to Build, yet the caller's
  // working directory must be the same afterwards.
  const std::string before = std::filesystem::current_path().string();
  list.Build(root_.Path("mode"), work_, dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey, nullptr,
             nullptr);
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"listed", "searched"}));
  EXPECT_EQ(list.cursor, 0);
  EXPECT_EQ(list.entries[0]->info.bms_filename, "l.bms");  // the name on disk
  // A second build appends.
  list.Build(root_.Path("mode"), work_, dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey, nullptr,
             nullptr);
  EXPECT_EQ(list.Count(), 4);
}

// One condition that holds is enough to list a chart, while the checks inside a condition must
// hold together. No score is saved, so self_score fails for b and c, and total_playcount decides:
// 3 reaches the 3 asked for b but not the 4 asked for c. An empty condition holds, so d is listed.
TEST_F(BMSInfoListTest, ChartListAppliesUnlockConditionsInOrder) {
  root_.Write("list/a.bms", Chart("a"));
  root_.Write("list/b.bms", Chart("b"));
  root_.Write("list/c.bms", Chart("c"));
  root_.Write("list/sub/d.bms", Chart("d"));
  root_.Write("list/charts.xml",
              "<bmslist>"
              "<bms><file>a.bms</file></bms>"
              "<bms><file>b.bms</file>"
              "  <condition><self_score>1</self_score></condition>"
              "  <condition><total_playcount>3</total_playcount></condition></bms>"
              "<bms><file>c.bms</file>"
              "  <condition><self_score>1</self_score></condition>"
              "  <condition><total_playcount>4</total_playcount></condition></bms>"
              "<bms><file>sub/d.bms</file><condition/></bms>"
              "<bms><file>missing.bms</file></bms>"
              "<bms><title>no file</title></bms>"
              "</bmslist>");
  SystemCondition counters;
  counters.total_playcount = 3;
  BMSInfoList list;
  list.LoadChartList(root_.Path("list/charts.xml"), work_, dbs_.bmsinfo_db, dbs_.hiscore_db,
                     kPlayerKey, nullptr, &counters);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"a", "b", "d"}));

  // Three ways for a list to be unusable: the closing tag is absent, the root element is not
  // bmslist, and the file does not exist. All three are loaded into the same list, which must
  // still be empty at the end.
  root_.Write("list/broken.xml", "<bmslist><bms><file>a.bms</file></bms>");
  root_.Write("list/other_root.xml", "<list><bms><file>a.bms</file></bms></list>");
  BMSInfoList none;
  for (const char* file : {"list/broken.xml", "list/other_root.xml", "list/none.xml"}) {
    none.LoadChartList(root_.Path(file), work_, dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey,
                       nullptr, &counters);
  }
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(BMSInfoListTest, AListOverItsSizeBoundIsSaidAndEmpty) {
  root_.Write("list/a.bms", Chart("a"));
  // The text also lacks its closing tag, so an empty list alone would not show that the size was
  // the reason. The message on stderr is what tells the two apart.
  const std::string list = root_.Write("list/big.xml", "<bmslist><bms><file>a.bms</file></bms>");
  ASSERT_EQ(truncate(list.c_str(), 17 << 20), 0);  // sparse: 17 MiB of zero bytes after it
  BMSInfoList from_list;
  // Capturing has to begin before the load and end before the assertions, so that err holds just
  // what the load printed.
  testing::internal::CaptureStderr();
  from_list.LoadChartList(list, work_, dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey, nullptr,
                          nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(from_list.Count(), 0);
  EXPECT_NE(err.find("cannot read " + list + ": larger than 16 MiB; the chart list is empty"),
            std::string::npos)
      << err;
}

// A chart name that leads to a device or a pipe is no chart: reading it
// would never end (or block until a writer comes).
TEST_F(BMSInfoListTest, ChartsThatAreNoRegularFilesAreLeftOut) {
  root_.Write("list/a.bms", Chart("a"));
  // Both names carry a chart extension, so the name gives no ground for leaving them out; the kind
  // of file has to be checked before it is opened. They stand ahead of a.bms in the list, so "a"
  // is reached only if neither of them blocks.
  std::filesystem::create_symlink("/dev/zero", root_.Path("list/zero.bms"));
  ASSERT_EQ(mkfifo(root_.Path("list/pipe.bms").c_str(), 0600), 0);
  root_.Write("list/charts.xml",
              "<bmslist><bms><file>zero.bms</file></bms><bms><file>pipe.bms</file></bms>"
              "<bms><file>a.bms</file></bms></bmslist>");
  BMSInfoList from_list;
  from_list.LoadChartList(root_.Path("list/charts.xml"), work_, dbs_.bmsinfo_db, dbs_.hiscore_db,
                          kPlayerKey, nullptr, nullptr);
  EXPECT_EQ(Titles(from_list), std::vector<std::string>{"a"});
  BMSInfoList searched;
  // The same files are met again, this time by walking the folder instead of following the names
  // in a list.
  Search(&searched, root_.Path("list"));
  EXPECT_EQ(Titles(searched), std::vector<std::string>{"a"});
}

TEST_F(BMSInfoListTest, ScanAndListsTakeTheTimeTheyAreGiven) {
  root_.Write("lib/a.bms", Chart("a"));
  BMSInfoList scanned;
  scanned.Search(root_.Path("lib"), work_, dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey,
                 1600000000);
  ASSERT_EQ(scanned.Count(), 1);
  // Starts at 0, so a query that returns no row fails the comparison below.
  int64_t stamp = 0;
  ASSERT_TRUE(sqlite_exec(
      "select update_timestamp from bmsinfodata_001", dbs_.bmsinfo_db, {},
      [](void* c, int, char** v, char**) {
        *static_cast<int64_t*>(c) = ColumnInteger(v[0]);
        return 0;
      },
      &stamp));
  EXPECT_EQ(stamp, 1600000000);

  // 2001-06-15 12:00 UTC: the year 2001 in every time zone.
  const int64_t mid_2001 = 992606400;
  root_.Write("list/charts.xml",
              "<bmslist>"
              "<bms><file>../lib/a.bms</file>"
              "  <condition><time_year equal_check='true'>2001</time_year>"
              "<time_month equal_check='true'>6</time_month></condition></bms>"
              "</bmslist>");
  SystemCondition counters(mid_2001);
  // The counters stay the same in both rounds and only the time argument changes, so the result
  // depends on that argument. 365 days of 86400 seconds later it is June 2002: the month still
  // matches but the year does not, and the list is empty.
  for (int64_t now : {mid_2001, mid_2001 + 365 * 86400}) {
    BMSInfoList list;
    list.LoadChartList(root_.Path("list/charts.xml"), work_, dbs_.bmsinfo_db, dbs_.hiscore_db,
                       kPlayerKey, nullptr, &counters, now);
    EXPECT_EQ(list.Count(), now == mid_2001 ? 1 : 0) << now;
  }
}

// The name ../a.bms leads to quorel2_data/a.bms only when it is resolved from the work directory.
// Taken from the folder of the archive or from src it would lead elsewhere, so finding the chart
// proves which folder was used.
TEST_F(BMSInfoListTest, PackedChartListIsUnpackedIntoTheWorkDirectoryAndReadFromThere) {
  std::filesystem::create_directories(work_);
  root_.Write("quorel2_data/a.bms", Chart("from packed list"));
  // Inside the archive the list names its charts relative to where it is
  // unpacked.
  std::string list =
      root_.Write("src/list.xml", "<bmslist><bms><file>../a.bms</file></bms></bmslist>");
  std::string error;
  ASSERT_TRUE(ravo::PackArchive(root_.Path("list.q2x"), {list},
                                ravo::ArchiveSecretsOf(SecretSettings()), &error))
      << error;
  BMSInfoList packed;
  packed.LoadChartList(root_.Path("list.q2x"), work_, dbs_.bmsinfo_db, dbs_.hiscore_db, kPlayerKey,
                       nullptr, nullptr);
  EXPECT_EQ(Titles(packed), std::vector<std::string>{"from packed list"});
}

class UnlockConditionTest : public BMSInfoListTest {
 protected:
  // Judges one condition without giving a time, so time checks use the default of
  // UnlockConditionHolds. The parse is checked with EXPECT because the ASSERT macros return
  // without a value and cannot be used in a function that returns bool.
  bool Holds(const std::string& xml, const BMSHiScore& self, const CourseStatus* course,
             const SystemCondition* counters) {
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    return UnlockConditionHolds(*doc.RootElement(), self, root_.Path("list"), dbs_.hiscore_db,
                                SecretSettings(), kPlayerKey, course, counters);
  }
};

// Without equal_check a value is a lower bound; with it the value must match. Hour 23 would
// satisfy "at least 22" and day 31 "at least 1", so those two rows fail through equal_check alone.
TEST_F(UnlockConditionTest, TimeChecksTestTheMomentGiven) {
  const LocalTime now{2026, 12, 31, 23, 59, 30};
  // No counter is tested here, but the object must be passed: with a null pointer the time checks
  // are skipped and every row would hold.
  SystemCondition counters;
  BMSHiScore never;
  struct Case {
    std::string checks;
    bool holds;
  } cases[] = {
      {"<time_year>2026</time_year><time_month>12</time_month><time_day>31</time_day>", true},
      {"<time_year>2027</time_year>", false},
      {"<time_hour>23</time_hour><time_minute>59</time_minute>", true},
      {"<time_hour equal_check='true'>22</time_hour>", false},
      {"<time_minute equal_check='true'>59</time_minute>", true},
      {"<time_day equal_check='true'>1</time_day>", false},
  };
  // Calls UnlockConditionHolds itself because Holds has no way to pass a time.
  for (const Case& c : cases) {
    const std::string xml = "<condition>" + c.checks + "</condition>";
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    EXPECT_EQ(UnlockConditionHolds(*doc.RootElement(), never, root_.Path("list"), dbs_.hiscore_db,
                                   SecretSettings(), kPlayerKey, nullptr, &counters, now),
              c.holds)
        << xml;
  }
}

TEST_F(UnlockConditionTest, ChecksAsATable) {
  // The target rows find their score through this file: the target attribute names it, its bytes
  // give the hash, and the score saved below is filed under that hash. Without the file those
  // checks would be skipped.
  root_.Write("list/target.bms", Chart("target"));
  BMSPlayStatus target_play;
  target_play.result = 1;
  target_play.score = 5000;
  target_play.max_combo = 300;
  BMSHiScore target;
  ASSERT_TRUE(target.Save(target_play, dbs_.hiscore_db, SecretSettings(),
                          Sha1OfText(Chart("target")), kPlayerKey));

  // A lower result is a better one: for a check on "clear", 2 and 4 pass and 5 does not. The
  // copies change the result alone, so rows that use them differ in nothing else.
  BMSHiScore fullcombo;
  fullcombo.result = 2;
  fullcombo.score = 1000;
  fullcombo.ex_score = 500;
  fullcombo.play_rate = 88.5;
  fullcombo.max_combo = 200;
  BMSHiScore easyclear = fullcombo;
  easyclear.result = 5;
  BMSHiScore clear = fullcombo;
  clear.result = 4;
  BMSHiScore never;

  // The stage values and the totals are all different, so a check that read the wrong field would
  // compare with another number.
  CourseStatus course;
  course.result = 4;
  course.score = 100;
  course.ex_score = 50;
  course.play_rate = 75.0;
  course.max_combo = 30;
  course.notes_count = 40;
  course.total_score = 900;
  course.total_ex_score = 400;
  course.total_playrate = 80.0;
  course.total_notes_count = 120;
  SystemCondition counters;
  counters.total_playcount = 10;
  // Holds passes no time, so the expected years have to follow the clock instead of being fixed.
  const std::string year = std::to_string(LocalTimeNow().year);
  const std::string next_year = std::to_string(LocalTimeNow().year + 1);

  // Holding is also the outcome for checks that cannot be made, such as an unknown result name.
  // The row with TARGET.BMS therefore asks for 5001 against a score of 5000: its failure shows
  // that the file was found in spite of the case. In the row with equal_check='yes', 120 passes
  // against 100, so that word does not ask for equality.
  struct Case {
    std::string xml;
    const BMSHiScore* self;
    // A false flag passes a null pointer for the course or the counters, and the checks that
    // depend on it are then skipped, not failed.
    bool with_course, with_counters, holds;
  } cases[] = {
      {"<condition/>", &never, false, false, true},
      {"<condition><self_result>clear</self_result></condition>", &fullcombo, false, false, true},
      {"<condition><self_result>clear</self_result></condition>", &easyclear, false, false, false},
      {"<condition><self_result equal_check='true'>clear</self_result></condition>", &fullcombo,
       false, false, false},
      {"<condition><self_result equal_check='true'>clear</self_result></condition>", &clear, false,
       false, true},
      {"<condition><self_result>failed</self_result></condition>", &never, false, false, false},
      {"<condition><self_result>bogus</self_result></condition>", &never, false, false, true},
      {"<condition><self_score>1000</self_score></condition>", &fullcombo, false, false, true},
      {"<condition><self_score>1001</self_score></condition>", &fullcombo, false, false, false},
      {"<condition><self_ex_score>501</self_ex_score></condition>", &fullcombo, false, false,
       false},
      {"<condition><self_playrate>88.5</self_playrate></condition>", &fullcombo, false, false,
       true},
      {"<condition><self_playrate>88.6</self_playrate></condition>", &fullcombo, false, false,
       false},
      {"<condition><self_max_combo>150</self_max_combo></condition>", &fullcombo, false, false,
       true},
      {"<condition><self_max_combo equal_check='true'>150</self_max_combo></condition>", &fullcombo,
       false, false, false},
      {"<condition><self_score>x</self_score></condition>", &never, false, false, true},
      // A failing check spoils the condition whatever holds after it.
      {"<condition><self_score>1001</self_score><time_year>" + year + "</time_year></condition>",
       &fullcombo, false, true, false},
      {"<condition><time_year equal_check='true'>" + year + "</time_year></condition>", &never,
       false, true, true},
      {"<condition><time_year>" + next_year + "</time_year></condition>", &never, false, true,
       false},
      {"<condition><time_year>" + next_year + "</time_year></condition>", &never, false, false,
       true},  // no counters: skipped
      {"<condition><time_month>1</time_month><time_day>1</time_day><time_hour>0</time_hour>"
       "<time_minute>0</time_minute></condition>",
       &never, false, true, true},
      {"<condition><total_playcount>10</total_playcount></condition>", &never, false, true, true},
      {"<condition><total_playcount>11</total_playcount></condition>", &never, false, true, false},
      {"<condition><total_playcount equal_check='true'>9</total_playcount></condition>", &never,
       false, true, false},
      {"<condition><stage_result>clear</stage_result></condition>", &never, true, false, true},
      {"<condition><stage_result>hardclear</stage_result></condition>", &never, true, false, false},
      {"<condition><stage_result>hardclear</stage_result></condition>", &never, false, false,
       true},  // no course: skipped
      {"<condition><stage_score>101</stage_score></condition>", &never, true, false, false},
      {"<condition><stage_ex_score>50</stage_ex_score></condition>", &never, true, false, true},
      {"<condition><stage_playrate>75.5</stage_playrate></condition>", &never, true, false, false},
      {"<condition><stage_max_combo equal_check='true'>30</stage_max_combo></condition>", &never,
       true, false, true},
      {"<condition><stage_notes_count>41</stage_notes_count></condition>", &never, true, false,
       false},
      {"<condition><total_score>900</total_score><total_ex_score>400</total_ex_score>"
       "<total_playrate>80</total_playrate><total_notes_count>120</total_notes_count></condition>",
       &never, true, false, true},
      {"<condition><total_notes_count equal_check='yes'>100</total_notes_count></condition>",
       &never, true, false, true},
      {"<condition target='target.bms'><target_result>allgreat</target_result>"
       "<target_score>5000</target_score><target_max_combo>300</target_max_combo></condition>",
       &never, false, false, true},
      {"<condition target='target.bms'><target_result>allcool</target_result></condition>", &never,
       false, false, false},
      {"<condition target='TARGET.BMS'><target_score>5001</target_score></condition>", &never,
       false, false, false},
      {"<condition target='gone.bms'><target_result>allcool</target_result></condition>", &never,
       false, false, true},  // no such file: the target checks are skipped
      {"<condition><target_result>allcool</target_result></condition>", &never, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Holds(c.xml, *c.self, c.with_course ? &course : nullptr,
                    c.with_counters ? &counters : nullptr),
              c.holds)
        << c.xml;
  }
}

// Fixes three rules, shown here with ten entries. A sum past the end wraps round: 8 + 3 = 11 gives
// 1. A sum below zero goes to the last entry however far it reaches: 0 - 5 gives 9, not 5. A delta
// as large as the list or larger counts as a single step: 3 with 12 gives 4 and 7 with 10 gives 8.
TEST(BMSInfoListCursorTest, MoveWrapsAsTheSelectScreenExpects) {
  BMSInfoList list;
  // An empty list has no current entry, and moving in it must give null instead of wrapping over a
  // count of zero.
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(list.Move(1), nullptr);
  for (int i = 0; i < 10; ++i) {
    list.entries.push_back(std::make_unique<ChartEntry>());
    // Each title is the entry's own index, so the title of the returned entry shows that the
    // pointer and the cursor agree.
    list.entries.back()->info.title = std::to_string(i);
  }
  struct Case {
    int from, delta, to;
  } cases[] = {
      {0, -5, 9}, {3, 12, 4}, {8, 3, 1},  {4, 0, 4}, {9, 1, 0},
      {9, 10, 0}, {0, -1, 9}, {5, -1, 4}, {2, 9, 1}, {7, 10, 8},
  };
  for (const Case& c : cases) {
    list.cursor = c.from;
    ChartEntry* moved = list.Move(c.delta);
    EXPECT_EQ(list.cursor, c.to) << c.from << " " << c.delta;
    EXPECT_EQ(moved, list.Current());
    EXPECT_EQ(moved->info.title, std::to_string(c.to));
  }
  EXPECT_EQ(list.Count(), 10);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Current(), nullptr);
}

}  // namespace
}  // namespace q2
