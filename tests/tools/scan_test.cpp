/*
 * Runs the scan command on a small scratch tree and checks the JSON list it prints: which charts
 * are in it, in what order, and with which fields and scores. The fixture lays out the charts and
 * one fixed scan command, and the helpers at the top pick values out of the output. Some tests
 * first change the databases under the game root, directly or with the play command, and then scan
 * again, so the state passes from one tool run to the next through the files on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/sha1.h"
#include "library/bms_hi_score.h"
#include "library/database.h"
#include "library/sqlite_exec.h"
#include "library/system_settings.h"
#include "play/bms_play_status.h"
#include "tests/support/test_util.h"
#include "tests/tools/tool_json.h"

namespace {

using q2test::RunQ2Tool;

using q2test::Member;
using q2tool::JsonValue;

// The entries of a scan document in list order.
std::vector<JsonValue> Entries(const std::string& out) {
  const JsonValue doc = q2test::ParseToolJson(out);
  // The entries are returned by value because doc, which owns the parsed tree, ends with this
  // function.
  return Member(doc, "entries").items();
}

int64_t Count(const std::string& out) {
  // A count that cannot be read as an integer fails the test here, and -1 is a number no caller
  // expects.
  int64_t count = -1;
  EXPECT_TRUE(Member(q2test::ParseToolJson(out), "count").AsInt64(&count)) << out;
  return count;
}

// The reference points into entry, or to the shared null value if the member is absent, so entry
// has to outlive it.
const JsonValue& Info(const JsonValue& entry, const char* key) {
  return Member(Member(entry, "info"), key);
}

const JsonValue& Score(const JsonValue& entry, const char* key) {
  return Member(Member(entry, "hiscore"), key);
}

// The entry whose title is `title`, or null.
const JsonValue* Titled(const std::vector<JsonValue>& entries, const std::string& title) {
  // The result points into entries, so callers keep the vector in a variable for as long as they
  // use it. With equal titles the first one wins.
  for (const JsonValue& entry : entries) {
    if (Info(entry, "title").text() == title) return &entry;
  }
  return nullptr;
}

// Each test gets a new scratch tree, so scores and counters from one cannot reach another. The
// game root is not created here but left to the first command or database that opens it.
class ScanToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backslash and the apostrophe must come through the databases and the JSON unchanged. The
    // text is kept in a member so that tests can work out the chart's hash from it.
    smile_ = "#TITLE \\(^o^)/\n#ARTIST It's\n#PLAYLEVEL 5\n#BPM 140\n#00151:01\n";
    root_.Write("songs/deep/smile.bms", smile_);
    root_.Write("songs/plain.bme", "#TITLE plain\n#BPM 120\n");
    // This directory is outside songs, so its charts can enter the list only through list.xml.
    root_.Write("listed/one.bms", "#TITLE listed\n");
    root_.Write("listed/locked.bms", "#TITLE locked\n");
    root_.Write("listed/list.xml",
                "<bmslist><bms><file>one.bms</file></bms>"
                "<bms><file>locked.bms</file><condition><total_playcount>1</total_playcount>"
                "</condition></bms></bmslist>");
  }

  q2test::ToolResult Scan() {
    // The search directory stands before the list file here, yet the output has the list file's
    // charts first, so the order of the list does not follow that of the arguments.
    return RunQ2Tool({"scan", "--search", root_.Path("songs"), "--root", root_.Path("game"),
                      "--list-file", root_.Path("listed/list.xml")});
  }

  q2test::ScratchDir root_;
  std::string smile_;
};

TEST_F(ScanToolTest, PrintsListFilesThenSearchedChartsWithTheirFieldsAndScores) {
  q2test::ToolResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count(r.out), 3) << r.out;
  const std::vector<JsonValue> entries = Entries(r.out);
  ASSERT_EQ(entries.size(), 3u) << r.out;
  // List files first, then deeper directories first; the locked chart not
  // yet (no play recorded).
  EXPECT_EQ(Info(entries[0], "title").text(), "listed");
  EXPECT_EQ(Info(entries[1], "title").text(), "\\(^o^)/");
  EXPECT_EQ(Info(entries[2], "title").text(), "plain");
  EXPECT_EQ(Info(entries[1], "artist").text(), "It's");
  EXPECT_EQ(Info(entries[1], "bms_hash").text(), q2::Sha1OfText(smile_));
  EXPECT_TRUE(Info(entries[1], "use_longnote").boolean());
  // A chart with no stored score reads as result 7.
  for (const JsonValue& entry : entries) EXPECT_EQ(Score(entry, "result").number(), 7);
  for (const char* file : {"system", "bmsinfodata", "hiscoredata"}) {
    EXPECT_TRUE(std::filesystem::exists(root_.Path(std::string("game/quorel2_data/data/") + file)));
  }
  // The second run reads the cache and prints the same list.
  q2test::ToolResult again = Scan();
  ASSERT_EQ(again.exit_code, 0) << again.err;
  // The comparison covers the whole text, so entries read from the cache must match freshly
  // scanned ones in order and in every printed field.
  EXPECT_EQ(again.out, r.out);
}

TEST_F(ScanToolTest, ShowsStoredScoresAndUsesTheCountersForUnlocks) {
  {
    // The databases are open only within this block and are closed again before the tool opens the
    // same files.
    q2::DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root_.Path("game")));
    q2::BMSPlayStatus play;
    play.result = 2;
    play.score = 4321;
    q2::BMSHiScore score;
    // The scan finds a score by chart hash and player key, so it is saved under the hash of the
    // same text that SetUp wrote.
    ASSERT_TRUE(score.Save(play, dbs.hiscore_db, q2::SecretSettings(), q2::Sha1OfText(smile_),
                           q2::kPlayerKey));
    // A total of 1 is just what the condition in list.xml asks for, so the list grows from three
    // charts to four.
    ASSERT_TRUE(q2::sqlite_exec(
        "insert into system_condition(condition_key,condition_value) values('total_playcount',1)",
        dbs.system_db));
  }
  q2test::ToolResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count(r.out), 4) << r.out;
  const std::vector<JsonValue> entries = Entries(r.out);
  EXPECT_NE(Titled(entries, "locked"), nullptr);
  const JsonValue* smile = Titled(entries, "\\(^o^)/");
  ASSERT_NE(smile, nullptr);
  EXPECT_EQ(Score(*smile, "score").number(), 4321);
  // The play counts are numbered one above the result: result 2 is counted in play_count3, and
  // result 0 in play_count1 in the next test.
  EXPECT_EQ(Score(*smile, "play_count3").number(), 1);
  int with_result_2 = 0;
  // Each comparison adds 0 or 1, so this shows that the score was given to its own chart and to no
  // other.
  for (const JsonValue& entry : entries) with_result_2 += Score(entry, "result").number() == 2;
  EXPECT_EQ(with_result_2, 1);
}

TEST_F(ScanToolTest, APlayRecordedUnderTheRootShowsInTheNextScan) {
  const std::string chart =
      root_.Write("songs/played.bms", "#TITLE played\n#BPM 120\n#00111:01010101\n");
  for (int play = 1; play <= 2; ++play) {
    q2test::ToolResult r =
        RunQ2Tool({"play", chart, "--autoplay", "--seed", "1", "--root", root_.Path("game")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Kept in a variable because hiscore below refers into it.
    const JsonValue report = q2test::ParseToolJson(r.out);
    const JsonValue& hiscore = Member(report, "hiscore");
    ASSERT_TRUE(hiscore.is_object()) << r.out;
    // The second run must add to the stored count, so this reads 1 and then 2.
    EXPECT_EQ(Member(hiscore, "play_count1").number(), play) << r.out;
    EXPECT_EQ(Member(hiscore, "bms_hash").text(), q2::Sha1OfFile(chart));
  }
  q2test::ToolResult scan = Scan();
  ASSERT_EQ(scan.exit_code, 0) << scan.err;
  const std::vector<JsonValue> entries = Entries(scan.out);
  const JsonValue* played = Titled(entries, "played");
  ASSERT_NE(played, nullptr) << scan.out;
  // Two plays counted: the locked chart unlocks, the played one reads allcool twice.
  EXPECT_NE(Titled(entries, "locked"), nullptr);
  EXPECT_EQ(Score(*played, "play_count1").number(), 2);
  EXPECT_EQ(Score(*played, "result").number(), 0);

  // A plain file now has the name that the data directory needs, so the root cannot be opened and
  // the play fails.
  root_.Write("bad_root/quorel2_data", "not a directory");
  q2test::ToolResult bad =
      RunQ2Tool({"play", chart, "--autoplay", "--root", root_.Path("bad_root")});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_FALSE(bad.err.empty());
}

// Mistakes in the arguments, such as a missing --root, give exit code 2, while a well-formed
// command whose root cannot be used gives 1.
TEST_F(ScanToolTest, BadArgumentsAndUnusableRoots) {
  EXPECT_EQ(RunQ2Tool({"scan"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"scan", "--search", root_.Path("songs")}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"scan", "--root", root_.Path("game"), "--bogus", "x"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"scan", "--root"}).exit_code, 2);
  root_.Write("file_root/quorel2_data", "not a directory");
  q2test::ToolResult r = RunQ2Tool({"scan", "--root", root_.Path("file_root")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(r.err.empty());
  // A run of x characters lacks the header of an SQLite file, so the file is there but cannot be
  // read as a database.
  root_.Write("damaged/quorel2_data/data/hiscoredata", std::string(2048, 'x'));
  EXPECT_EQ(RunQ2Tool({"scan", "--root", root_.Path("damaged")}).exit_code, 1);
  // A missing search directory is an empty list, not an error.
  q2test::ToolResult empty =
      RunQ2Tool({"scan", "--root", root_.Path("game"), "--search", root_.Path("nowhere")});
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(Count(empty.out), 0);
}

}  // namespace
