#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/sha1.h"
#include "library/bms_hi_score.h"
#include "library/database.h"
#include "library/sqlite_exec.h"
#include "play/bms_play_status.h"
#include "tests/support/test_util.h"

namespace {

using q2test::RunQ2Tool;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ScanToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    smile_ = "#TITLE \\(^o^)/\n#ARTIST It's\n#PLAYLEVEL 5\n#BPM 140\n#00151:01\n";
    root_.Write("songs/deep/smile.bms", smile_);
    root_.Write("songs/plain.bme", "#TITLE plain\n#BPM 120\n");
    root_.Write("listed/one.bms", "#TITLE listed\n");
    root_.Write("listed/locked.bms", "#TITLE locked\n");
    root_.Write("listed/list.xml",
                "<bmslist><bms><file>one.bms</file></bms>"
                "<bms><file>locked.bms</file><condition><total_playcount>1</total_playcount>"
                "</condition></bms></bmslist>");
  }

  q2test::ToolResult Scan() {
    return RunQ2Tool({"scan", "--search", root_.Path("songs"), "--root", root_.Path("game"),
                      "--list-file", root_.Path("listed/list.xml")});
  }

  q2test::ScratchDir root_;
  std::string smile_;
};

TEST_F(ScanToolTest, PrintsListFilesThenSearchedChartsWithTheirFieldsAndScores) {
  q2test::ToolResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"count\": 3"), std::string::npos) << r.out;
  size_t listed = r.out.find("\"title\": \"listed\"");
  size_t smile = r.out.find("\"title\": \"\\\\(^o^)/\"");
  size_t plain = r.out.find("\"title\": \"plain\"");
  ASSERT_NE(listed, std::string::npos) << r.out;
  ASSERT_NE(smile, std::string::npos) << r.out;
  ASSERT_NE(plain, std::string::npos) << r.out;
  EXPECT_LT(listed, smile);
  EXPECT_LT(smile, plain);                             // deeper directories first
  EXPECT_EQ(r.out.find("locked"), std::string::npos);  // no play recorded yet
  EXPECT_NE(r.out.find("\"artist\": \"It's\""), std::string::npos);
  EXPECT_NE(r.out.find("\"bms_hash\": \"" + q2::Sha1OfText(smile_) + "\""), std::string::npos);
  EXPECT_NE(r.out.find("\"use_longnote\": true"), std::string::npos);
  EXPECT_EQ(Count(r.out, "\"result\": 7"), 3u);
  for (const char* file : {"system", "bmsinfodata", "hiscoredata"}) {
    EXPECT_TRUE(std::filesystem::exists(root_.Path(std::string("game/quorel2_data/data/") + file)));
  }
  // The second run reads the cache and prints the same list.
  q2test::ToolResult again = Scan();
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, r.out);
}

TEST_F(ScanToolTest, ShowsStoredScoresAndUsesTheCountersForUnlocks) {
  {
    q2::DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root_.Path("game")));
    q2::BMSPlayStatus play;
    play.result = 2;
    play.score = 4321;
    q2::BMSHiScore score;
    ASSERT_TRUE(score.Save(play, dbs.hiscore_db, q2::Sha1OfText(smile_), q2::kPlayerKey));
    ASSERT_TRUE(q2::sqlite_exec(
        "insert into system_condition(condition_key,condition_value) values('total_playcount',1)",
        dbs.system_db));
  }
  q2test::ToolResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"count\": 4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"title\": \"locked\""), std::string::npos);
  EXPECT_NE(r.out.find("\"score\": 4321"), std::string::npos);
  EXPECT_NE(r.out.find("\"play_count3\": 1"), std::string::npos);
  EXPECT_EQ(Count(r.out, "\"result\": 2"), 1u);
}

TEST_F(ScanToolTest, APlayRecordedUnderTheRootShowsInTheNextScan) {
  const std::string chart =
      root_.Write("songs/played.bms", "#TITLE played\n#BPM 120\n#00111:01010101\n");
  for (int play = 1; play <= 2; ++play) {
    q2test::ToolResult r =
        RunQ2Tool({"play", chart, "--autoplay", "--seed", "1", "--root", root_.Path("game")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"hiscore\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"play_count1\": " + std::to_string(play)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"bms_hash\": \"" + q2::Sha1OfFile(chart) + "\""), std::string::npos);
  }
  q2test::ToolResult scan = Scan();
  ASSERT_EQ(scan.exit_code, 0) << scan.err;
  size_t played = scan.out.find("\"title\": \"played\"");
  ASSERT_NE(played, std::string::npos);
  // Two plays counted: the locked chart unlocks, the played one reads allcool twice.
  EXPECT_NE(scan.out.find("\"title\": \"locked\""), std::string::npos);
  EXPECT_NE(scan.out.find("\"play_count1\": 2", played), std::string::npos);
  EXPECT_NE(scan.out.find("\"result\": 0", played), std::string::npos);

  root_.Write("bad_root/quorel2_data", "not a directory");
  q2test::ToolResult bad =
      RunQ2Tool({"play", chart, "--autoplay", "--root", root_.Path("bad_root")});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_FALSE(bad.err.empty());
}

TEST_F(ScanToolTest, BadArgumentsAndUnusableRoots) {
  EXPECT_EQ(RunQ2Tool({"scan"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"scan", "--search", root_.Path("songs")}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"scan", "--root", root_.Path("game"), "--bogus", "x"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"scan", "--root"}).exit_code, 2);
  root_.Write("file_root/quorel2_data", "not a directory");
  q2test::ToolResult r = RunQ2Tool({"scan", "--root", root_.Path("file_root")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(r.err.empty());
  root_.Write("damaged/quorel2_data/data/hiscoredata", std::string(2048, 'x'));
  EXPECT_EQ(RunQ2Tool({"scan", "--root", root_.Path("damaged")}).exit_code, 1);
  // A missing search directory is an empty list, not an error.
  q2test::ToolResult empty =
      RunQ2Tool({"scan", "--root", root_.Path("game"), "--search", root_.Path("nowhere")});
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_NE(empty.out.find("\"count\": 0"), std::string::npos);
}

}  // namespace
