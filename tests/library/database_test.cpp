/*
 * Checks how the three database files are created, reopened and upgraded, and how SQL statements
 * run on them. DatabaseSet::Open creates missing directories, files and tables, and clears chart
 * rows marked with an older version while keeping the scores. Statements go through sqlite_exec or
 * SqlStatement with bound values, and SqlTransaction groups them. The Query helper turns result
 * rows into strings for comparison. Several tests close one DatabaseSet by ending its block and
 * open another on the same directory, so that the second sees what the first left on disk.
 */
#include "library/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/bms_info_row.h"
#include "library/file_stat_cache.h"
#include "library/sqlite_exec.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

int CollectRows(void* context, int count, char** values, char** names) {
  auto* rows = static_cast<std::vector<std::vector<std::string>>*>(context);
  std::vector<std::string> row;
  // A null column gets a marker of its own, since it would otherwise be undefined to build a
  // string from it and "" would look like empty text.
  for (int i = 0; i < count; ++i) row.emplace_back(values[i] ? values[i] : "<null>");
  rows->push_back(row);
  return 0;
}

std::vector<std::vector<std::string>> Query(Database* db, const std::string& sql,
                                            const SqlParams& params = {}) {
  std::vector<std::vector<std::string>> rows;
  // A statement that fails is reported here with its text; the caller then goes on with the rows
  // collected so far, perhaps none.
  EXPECT_TRUE(sqlite_exec(sql, db, params, CollectRows, &rows)) << sql;
  return rows;
}

std::string TableSql(Database* db, const std::string& table) {
  auto rows = Query(db, "select sql from sqlite_master where type = 'table' and name = ?", {table});
  // No table, or more than one row, gives "", which doesn't equal a real definition.
  return rows.size() == 1 ? rows[0][0] : "";
}

// SQLite keeps the definition as written, with the leading words in capitals
// and without the final ';'.
std::string AsStored(const char* definition) {
  std::string text = definition;
  // rfind with position 0 tests for the prefix alone. Twelve characters are replaced and the space
  // after them stays: "create table t(a);" becomes "CREATE TABLE t(a)" once the semicolon is gone.
  if (text.rfind("create table ", 0) == 0) text.replace(0, 12, "CREATE TABLE");
  if (!text.empty() && text.back() == ';') text.pop_back();
  return text;
}

// "name type pk-position" per column, in table order.
std::vector<std::string> Columns(Database* db, const std::string& table) {
  std::vector<std::string> out;
  for (const auto& row :
       Query(db, "select name, lower(type), pk from pragma_table_info(?)", {table})) {
    out.push_back(row[0] + " " + row[1] + " " + row[2]);
  }
  return out;
}

TEST(DatabaseTest, FirstOpenCreatesTheDirectoryTheThreeFilesAndTheirTablesExactly) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  for (const char* file : {"system", "bmsinfodata", "hiscoredata"}) {
    EXPECT_TRUE(
        std::filesystem::is_regular_file(root.Path(std::string("quorel2_data/data/") + file)))
        << file;
  }
  // Compares the whole definition text, so even a changed space in a table constant shows against
  // what the file stores.
  EXPECT_EQ(TableSql(dbs.system_db, "system_condition"), AsStored(kSystemConditionTable));
  EXPECT_EQ(TableSql(dbs.bmsinfo_db, "bmsinfodata_001"), AsStored(kBmsInfoDataTable));
  EXPECT_EQ(TableSql(dbs.hiscore_db, "bmsscore_002"), AsStored(kBmsScoreTable));
  // One table per file; the chart cache file also keeps the stat cache.
  EXPECT_EQ(TableSql(dbs.bmsinfo_db, "file_stat_001"), AsStored(kFileStatTable));
  EXPECT_EQ(Query(dbs.system_db, "select name from sqlite_master where type = 'table'").size(), 1u);
  EXPECT_EQ(Query(dbs.bmsinfo_db, "select name from sqlite_master where type = 'table'").size(),
            2u);
  EXPECT_EQ(Query(dbs.hiscore_db, "select name from sqlite_master where type = 'table'").size(),
            1u);
}

TEST(DatabaseTest, ColumnsTypesAndKeysAreAsDefined) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  // The second column has no declared type, which leaves two spaces between its name and the 0.
  EXPECT_EQ(Columns(dbs.system_db, "system_condition"),
            (std::vector<std::string>{"condition_key text 1", "condition_value  0"}));

  // The score key has two parts, at positions 1 and 2: a chart has one row for each player key.
  std::vector<std::string> score = {"bms_hash text 1", "player_key text 2", "score_hash text 0",
                                    "result integer 0", "playrank integer 0"};
  for (int i = 1; i <= 7; ++i) score.push_back("play_count" + std::to_string(i) + " integer 0");
  for (const char* c : {"score integer 0", "play_rate real 0", "ex_score integer 0",
                        "notes_count integer 0", "max_combo integer 0"}) {
    score.push_back(c);
  }
  for (int i = 1; i <= 7; ++i) score.push_back("judge_count" + std::to_string(i) + " integer 0");
  for (int i = 1; i <= 3; ++i) score.push_back("timing_count" + std::to_string(i) + " integer 0");
  score.push_back("mine_count integer 0");
  score.push_back("update_timestamp integer 0");
  EXPECT_EQ(Columns(dbs.hiscore_db, "bmsscore_002"), score);

  std::vector<std::string> info = {"bms_hash text 1"};
  for (const char* c :
       {"bms_directory", "bms_filename", "lanetype", "skin_filename", "title", "subtitle", "genre",
        "artist", "subartist1", "subartist2", "subartist3", "playlevel", "comment",
        "stagefile_filename", "banner_filename", "backbmp_filename", "categoryimage1_filename",
        "categoryimage2_filename", "categoryimage3_filename"}) {
    info.push_back(std::string(c) + " text 0");
  }
  for (const char* c : {"difficulty integer 0", "bpm_default real 0", "bpm_min real 0",
                        "bpm_max real 0", "bpm_question_mark integer 0", "bpm_string text 0",
                        "rank real 0", "use_random integer 0", "use_mine integer 0",
                        "use_longnote integer 0", "demo_start integer 0", "demo_end integer 0",
                        "demo_filename text 0", "update_timestamp integer 0", "layout text 0"}) {
    info.push_back(c);
  }
  // The order counts as well as the names; layout comes last.
  EXPECT_EQ(Columns(dbs.bmsinfo_db, "bmsinfodata_001"), info);
}

TEST(DatabaseTest, SecondOpenKeepsEveryRow) {
  q2test::ScratchDir root;
  {
    DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root.path()));
    ASSERT_TRUE(
        sqlite_exec("insert into system_condition(condition_key,condition_value) values(?,?);",
                    dbs.system_db, {"launch_count", 4}));
  }
  // The block above has closed the first set, so the row is read back from the file.
  DatabaseSet again;
  ASSERT_TRUE(again.Open(root.path()));
  auto rows = Query(again.system_db, "select * from system_condition");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "launch_count");
  EXPECT_EQ(rows[0][1], "4");
}

// The chart rows are a cache of the header scan: rows from a file written
// before the scan's current rules are dropped once, so the next scan reads
// those charts again; rows of the current rules, and the scores, stay.
TEST(DatabaseTest, ChartRowsOfOlderScanRulesAreDroppedOnce) {
  q2test::ScratchDir root;
  // Fills two columns and leaves the others to their defaults; the tests that use it look at which
  // rows survive, not at their contents.
  auto insert_chart = [](Database* db, const char* hash) {
    return sqlite_exec("insert into bmsinfodata_001(bms_hash,bms_filename) values(?,?);", db,
                       {hash, "a.bms"});
  };
  {
    DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root.path()));
    ASSERT_TRUE(insert_chart(dbs.bmsinfo_db, "old"));
    // Uses the same hash as the chart row, to show that dropping the chart leaves its score alone.
    ASSERT_TRUE(sqlite_exec("insert into bmsscore_002(bms_hash,player_key) values(?,?);",
                            dbs.hiscore_db, {"old", "p"}));
    // As a file of the earlier rules carries it.
    ASSERT_TRUE(sqlite_exec("pragma user_version = 0;", dbs.bmsinfo_db));
  }
  {
    DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root.path()));
    EXPECT_TRUE(Query(dbs.bmsinfo_db, "select * from bmsinfodata_001").empty());
    EXPECT_EQ(Query(dbs.hiscore_db, "select bms_hash from bmsscore_002").size(), 1u);
    // Written after the second open has dealt with the old version. If that open failed to record
    // the new version, the third would drop this row too.
    ASSERT_TRUE(insert_chart(dbs.bmsinfo_db, "new"));
  }
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  auto rows = Query(dbs.bmsinfo_db, "select bms_hash from bmsinfodata_001");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "new");
}

// A file made before the layout column has the column added when its rows
// are dropped; the scores stay, and the rows written next keep their layout.
TEST(DatabaseTest, FileWithoutTheLayoutColumnGainsIt) {
  q2test::ScratchDir root;
  {
    DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root.path()));
    // Rebuilds the chart table in its earlier shape, since the open above has created it with the
    // layout column.
    ASSERT_TRUE(sqlite_exec("drop table bmsinfodata_001;", dbs.bmsinfo_db));
    std::string old_table = kBmsInfoDataTable;
    // Cutting the column out of the current definition keeps the two in step. Should the text
    // ",layout text" no longer occur, find returns npos and replace throws, so the test can't go
    // on with an unchanged table.
    old_table.replace(old_table.find(",layout text"), std::string(",layout text").size(), "");
    ASSERT_TRUE(sqlite_exec(old_table, dbs.bmsinfo_db));
    ASSERT_TRUE(sqlite_exec("insert into bmsinfodata_001(bms_hash,bms_filename) values(?,?);",
                            dbs.bmsinfo_db, {"old", "a.bms"}));
    ASSERT_TRUE(sqlite_exec("insert into bmsscore_002(bms_hash,player_key) values(?,?);",
                            dbs.hiscore_db, {"old", "p"}));
    // Marks the file as older than the current rules, as 0 does in the test before; the next open
    // then both drops the rows and adds the column.
    ASSERT_TRUE(sqlite_exec("pragma user_version = 3;", dbs.bmsinfo_db));
  }
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  EXPECT_TRUE(Query(dbs.bmsinfo_db, "select * from bmsinfodata_001").empty());
  EXPECT_EQ(Query(dbs.hiscore_db, "select bms_hash from bmsscore_002").size(), 1u);
  BMSInfoData info;
  info.bms_hash = "new";
  info.bms_directory = "/charts";
  info.bms_filename = "b.bme";
  // A round trip through InsertRow and LoadRow shows that the added column is usable, not just
  // present.
  info.layout = GameLayout::k14Key;
  ASSERT_TRUE(InsertRow(info, dbs.bmsinfo_db, 1));
  BMSInfoData read;
  ASSERT_TRUE(LoadRow(&read, dbs.bmsinfo_db, "new"));
  EXPECT_EQ(read.layout, GameLayout::k14Key);
}

TEST(DatabaseTest, ValuesAreBoundSoQuotesAndStatementTextStayData) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  // Pasted between quotes in the insert, this would end the value and run the drop statement;
  // bound, it is a key like the others.
  const std::string hostile = "x'); drop table system_condition; --";
  for (const std::string& key : {std::string("It's"), hostile, std::string("\\(^o^)/")}) {
    ASSERT_TRUE(
        sqlite_exec("insert into system_condition(condition_key,condition_value) values(?,?);",
                    dbs.system_db, {key, 1}));
    auto rows = Query(dbs.system_db,
                      "select condition_key from system_condition where condition_key = ?", {key});
    ASSERT_EQ(rows.size(), 1u) << key;
    EXPECT_EQ(rows[0][0], key);
  }
  // The table still stands with its definition unchanged after the key that spells out a drop.
  EXPECT_EQ(TableSql(dbs.system_db, "system_condition"), AsStored(kSystemConditionTable));
}

TEST(DatabaseTest, ExecReportsErrorsAndNoRowIsASuccess) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  // Query itself expects success, so this line checks both that the call succeeded and that it
  // gave no rows.
  EXPECT_TRUE(
      Query(dbs.system_db, "select * from system_condition where condition_key = ?", {"none"})
          .empty());
  EXPECT_FALSE(sqlite_exec("select * from no_such_table", dbs.system_db));
  EXPECT_FALSE(sqlite_exec(kSystemConditionTable, dbs.system_db));  // exists already
  // Parameter counts must match.
  EXPECT_FALSE(
      sqlite_exec("select * from system_condition where condition_key = ?", dbs.system_db));
  // A value too many fails just as a missing one does above.
  EXPECT_FALSE(sqlite_exec("select * from system_condition", dbs.system_db, {"extra"}));
  EXPECT_FALSE(sqlite_exec("select 1", nullptr));
}

TEST(DatabaseTest, KeptStatementsSurviveNestingSchemaChangesAndReopening) {
  q2test::ScratchDir root;
  const std::string select = "select condition_value from system_condition where condition_key = ?";
  for (int reopen = 0; reopen < 3; ++reopen) {
    DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root.path()));
    // The key is free on each pass because the delete at the end of the loop empties the table. A
    // row left over would keep an older number and fail the nested comparison.
    sqlite_exec("insert into system_condition values(?,?);", dbs.system_db, {"k", reopen});
    // The same text again from inside its own callback.
    struct Nested {
      Database* db;
      const std::string* sql;
      std::string inner;
    } nested{dbs.system_db, &select, ""};
    ASSERT_TRUE(sqlite_exec(
        select, dbs.system_db, {"k"},
        [](void* c, int, char** v, char**) {
          auto* n = static_cast<Nested*>(c);
          // Runs the same text while the outer statement is still on its row. If both shared one
          // kept statement, the inner run would disturb the outer.
          auto rows = Query(n->db, *n->sql, {"k"});
          // v[0] is read after the nested query on purpose: the outer row's value must still be
          // valid then. On the third pass the result is "2/2".
          n->inner = rows.empty() ? "" : rows[0][0] + "/" + v[0];
          return 0;
        },
        &nested));
    EXPECT_EQ(nested.inner, std::to_string(reopen) + "/" + std::to_string(reopen));
    // A kept statement follows a changed table.
    ASSERT_TRUE(sqlite_exec("drop table system_condition", dbs.system_db));
    ASSERT_TRUE(sqlite_exec(kSystemConditionTable, dbs.system_db));
    ASSERT_TRUE(sqlite_exec("insert into system_condition values(?,?);", dbs.system_db, {"k", 0}));
    // The statement kept from before the drop must be prepared afresh for the new table. On the
    // second and third pass an old value would show as 1 or 2 instead of 0.
    EXPECT_EQ(Query(dbs.system_db, select, {"k"}), (std::vector<std::vector<std::string>>{{"0"}}));
    sqlite_exec("delete from system_condition", dbs.system_db);
  }
}

TEST(DatabaseTest, BoundStatementsStoreBytesAsTheyAreAndSayTheirFailures) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  const char* insert = "insert into system_condition(condition_key,condition_value) values(?,?);";
  // The length is given because the bytes include a zero, where a plain C string would end.
  const std::string bytes("a'\0\x82\xa0\"); --", 10);
  {
    // Two of one text at the same time: the second is compiled anew.
    SqlStatement first(dbs.system_db, insert);
    SqlStatement second(dbs.system_db, insert);
    // Parameters count from 1. Binding a string_view passes the length along, so the bytes after
    // the zero are stored too.
    first.Bind(1, std::string_view(bytes));
    first.Bind(2, int64_t{7});
    second.Bind(1, "plain");
    second.Bind(2, 2.5);
    // Both statements hold their own values at this point; sharing one would let the second pair
    // of binds overwrite the first.
    EXPECT_TRUE(first.Run());
    EXPECT_TRUE(second.Run());
  }
  auto rows = Query(dbs.system_db,
                    "select condition_value from system_condition where "
                    "condition_key = ?",
                    {bytes});
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"7"}}));
  EXPECT_EQ(Query(dbs.system_db,
                  "select condition_value from system_condition where "
                  "condition_key = 'plain'"),
            (std::vector<std::vector<std::string>>{{"2.5"}}));
  // The kept statement is used again; a duplicate key fails and says why.
  SqlStatement again(dbs.system_db, insert);
  again.Bind(1, "plain");
  again.Bind(2, 1);
  EXPECT_FALSE(again.Run());
  // Read straight after the failed Run, before another statement can replace the message.
  EXPECT_NE(LastSqlFailure(dbs.system_db).find("UNIQUE"), std::string::npos);
  SqlStatement broken(dbs.system_db, "insert into no_such_table values(?)");
  // Binding to a statement that didn't compile is allowed; the failure appears in Run.
  broken.Bind(1, 1);
  EXPECT_FALSE(broken.Run());
  // A text with a second statement is refused as a whole instead of running just its first part.
  SqlStatement two(dbs.system_db, "select 1; select 2;");
  EXPECT_FALSE(two.Run());
  // Without a database the constructor still returns, and Run reports the failure.
  SqlStatement none(nullptr, insert);
  EXPECT_FALSE(none.Run());
}

TEST(DatabaseTest, TransactionCommitsABatchAndJoinsAnOuterOne) {
  q2test::ScratchDir root;
  DatabaseSet dbs;
  ASSERT_TRUE(dbs.Open(root.path()));
  {
    SqlTransaction outer(dbs.system_db);
    EXPECT_TRUE(outer.active());
    {
      // SQLite doesn't nest plain transactions, so the inner object stays inactive and its end
      // must not commit what the outer one has begun.
      SqlTransaction inner(dbs.system_db);
      EXPECT_FALSE(inner.active());
      sqlite_exec("insert into system_condition values(?,?);", dbs.system_db, {"a", 1});
    }
    EXPECT_FALSE(sqlite3_get_autocommit(dbs.system_db->handle()));  // still inside the outer one
  }
  // Autocommit is off inside a transaction and on again once the outer object has ended it. The
  // row written within the inner block is then there.
  EXPECT_TRUE(sqlite3_get_autocommit(dbs.system_db->handle()));
  EXPECT_EQ(Query(dbs.system_db, "select * from system_condition").size(), 1u);
}

TEST(DatabaseTest, AFileThatIsNotADatabaseFailsQuietlyAndIsLeftAlone) {
  q2test::ScratchDir root;
  // A file of 4096 'Z' characters lacks the header that SQLite looks for.
  const std::string garbage(4096, 'Z');
  std::string path = root.Write("quorel2_data/data/bmsinfodata", garbage);
  DatabaseSet dbs;
  EXPECT_FALSE(dbs.Open(root.path()));
  // The files open in the order system, bmsinfodata, hiscoredata, and a failure stops the
  // sequence. A caller has to expect some handles set and others null after Open returns false.
  EXPECT_NE(dbs.system_db, nullptr);   // opened before the damaged one
  EXPECT_EQ(dbs.hiscore_db, nullptr);  // not tried after it
  // The failed open must not replace or repair the file, as its contents may matter to its owner.
  EXPECT_EQ(q2test::ReadFileBytes(path), garbage);
  EXPECT_EQ(OpenDatabaseFile(path), nullptr);
}

TEST(DatabaseTest, ADataDirectoryThatCannotBeCreatedFailsTheOpen) {
  q2test::ScratchDir root;
  // With a file already at this name, the directories below it can't be created, so Open fails
  // before the first database.
  root.Write("quorel2_data", "a file where the directory should be");
  DatabaseSet dbs;
  EXPECT_FALSE(dbs.Open(root.path()));
  EXPECT_EQ(dbs.system_db, nullptr);
}

}  // namespace
}  // namespace q2
