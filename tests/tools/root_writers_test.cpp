// Writers of one runtime tree: q2tool plays at once, q2tool against the game,
// and outside files that are no regular files (FIFOs, endless devices) or
// name nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/main_data.h"
#include "base/sha1.h"
#include "library/bms_hi_score.h"
#include "library/database.h"
#include "library/system_condition.h"
#include "tests/support/test_util.h"
#include "tests/tools/tool_json.h"

namespace {

using q2test::RunQ2Tool;
using q2test::RunQ2ToolsAtOnce;
using q2test::ScratchDir;

// Eight notes on side 1: autoplay gives all cool, no presses all miss.
const char* const kRootWritersChart =
    "#TITLE writers\n#BPM 240\n#00111:0101010101010101\n#00211:01010101\n";

// The -1 defaults are values no finished play leaves behind, so a root that cannot be opened fails
// the comparisons in the tests instead of passing as an unplayed chart.
struct Stored {
  int total_playcount = -1;
  int plays = -1;  // play counts of the chart's high score
  int result = -1;
};

// Opens the databases itself, so it sees what is stored under root and not what a tool run
// printed. The score is looked up by the SHA-1 of the chart file, so the file must still be there,
// unchanged since the play.
Stored ReadStored(const std::string& root, const std::string& chart) {
  Stored stored;
  q2::DatabaseSet dbs;
  if (!dbs.Open(root)) return stored;
  q2::SystemCondition counters;
  counters.Load(dbs.system_db);
  stored.total_playcount = counters.total_playcount;
  q2::BMSHiScore score;
  score.Load(dbs.hiscore_db, q2::Sha1OfFile(chart), q2::kPlayerKey);
  stored.plays = score.TotalPlays();
  stored.result = score.result;
  return stored;
}

// How many of the twelve runs get through is left open, since a run may be refused while another
// holds the root. The test counts the exit codes of 0 and holds the stored counters to that
// number.
TEST(RootWritersTest, ConcurrentPlaysKeepTheBestAndCountEverySuccess) {
  ScratchDir dir;
  const std::string chart = dir.Write("c.bms", kRootWritersChart);
  // An empty presses file is a valid one with no key presses, which makes these plays the all-miss
  // ones.
  const std::string none = dir.Write("none.txt", "");
  const std::string root = dir.Path("root");
  constexpr int kPlays = 12;
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < kPlays; ++i) {
    // The all-cool play starts in the middle of the crowd.
    if (i == kPlays / 2) {
      runs.push_back({"play", chart, "--autoplay", "--root", root});
    } else {
      runs.push_back({"play", chart, "--presses", none, "--root", root});
    }
  }
  // The results stand in the order of runs, which is why index 6 below is the autoplay run.
  const std::vector<q2test::ToolResult> results = RunQ2ToolsAtOnce(runs, 120000);
  int succeeded = 0;
  for (const q2test::ToolResult& r : results) {
    if (r.exit_code == 0) {
      ++succeeded;
      EXPECT_TRUE(q2test::Member(q2test::ParseToolJson(r.out), "hiscore").is_object()) << r.out;
    } else {
      // A refusal says why and writes nothing.
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find("is busy"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  // The autoplay run itself must have got through, or a best result of 0 would have no play to
  // come from.
  ASSERT_EQ(results[kPlays / 2].exit_code, 0) << results[kPlays / 2].err;
  const Stored stored = ReadStored(root, chart);
  EXPECT_EQ(stored.result, 0);  // all cool survives every worse play
  // With nine successes and three refusals both counters must read 9. Less means that one run
  // overwrote another's update, more that a refused run still wrote.
  EXPECT_EQ(stored.total_playcount, succeeded);
  EXPECT_EQ(stored.plays, succeeded);
}

TEST(RootWritersTest, ToolRefusesWhileTheGameRunsAndNoCounterIsLost) {
  ScratchDir dir;
  const std::string chart = dir.Write("c.bms", kRootWritersChart);
  const std::string root = dir.Path("root");
  // Builds the tree under root and leaves one counted play, the starting value for the numbers
  // below.
  ASSERT_EQ(RunQ2Tool({"play", chart, "--autoplay", "--root", root}).exit_code, 0);

  {
    // The game: its single-instance lock, its counters loaded and saved at
    // start-up, saved again at exit.
    q2::CMainData game;
    // The lock belongs to this object, so game has to live until the end of the block, and the
    // last play of the test has to come after it.
    ASSERT_TRUE(game.Init(root + "/quorel2_data"));
    q2::DatabaseSet dbs;
    ASSERT_TRUE(dbs.Open(root));
    q2::SystemCondition counters;
    // This copy of the counters is taken before the tool runs and written back after them. A play
    // let through in between would have its count overwritten by the save at shutdown.
    counters.Load(dbs.system_db);
    ASSERT_TRUE(counters.SaveAll(dbs.system_db));

    // Both commands write under the root, so both have to be refused: play records a score and
    // scan fills the chart cache.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"play", chart, "--autoplay", "--root", root},
          std::vector<std::string>{"scan", "--root", root, "--search", dir.path()}}) {
      const q2test::ToolResult r = RunQ2ToolsAtOnce({args}, 20000)[0];
      EXPECT_EQ(r.exit_code, 1) << args[0];
      EXPECT_NE(r.err.find("the game is running"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
    ASSERT_TRUE(counters.SaveAll(dbs.system_db));  // shutdown
    EXPECT_EQ(counters.total_playcount, 1);
  }
  Stored stored = ReadStored(root, chart);
  EXPECT_EQ(stored.total_playcount, 1);
  // The total alone could not show a play that slipped through, since the game's last save would
  // set it back to 1. The high score's play count is not written by the block above and would read
  // 2.
  EXPECT_EQ(stored.plays, 1);

  // The game has quit: the tool writes again.
  ASSERT_EQ(RunQ2Tool({"play", chart, "--autoplay", "--root", root}).exit_code, 0);
  stored = ReadStored(root, chart);
  EXPECT_EQ(stored.total_playcount, 2);
  EXPECT_EQ(stored.plays, 2);
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here, while
// /dev/zero never reaches an end. A command that opened or read them plainly would hang instead of
// giving its message.
TEST(RootWritersTest, FifosDevicesAndHugeFilesFailAtOnce) {
  ScratchDir dir;
  const std::string chart = dir.Write("c.bms", kRootWritersChart);
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Sparse: the size is there without the bytes.
  const std::string huge = dir.Write("huge.txt", "");
  // This is 67108865 bytes, one more than 64 MiB, so it is just over the limit for presses and far
  // over the 1 MiB limit for conditions.
  ASSERT_EQ(truncate(huge.c_str(), (64 << 20) + 1), 0);
  const std::string root = dir.Path("root");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // A chart that is a FIFO gets the general read error, while the presses and conditions files are
  // refused with the exact reason.
  const Case cases[] = {
      {{"scan-header", fifo}, "cannot read"},
      {{"chart-dump", fifo}, "cannot read"},
      {{"play", fifo, "--autoplay"}, "cannot read"},
      {{"branch", fifo}, "cannot read"},
      {{"play", chart, "--presses", fifo}, "not a regular file"},
      {{"play", chart, "--presses", "/dev/zero"}, "not a regular file"},
      {{"play", chart, "--presses", huge}, "larger than 64 MiB"},
      {{"branch", chart, "--conditions", fifo}, "not a regular file"},
      {{"branch", chart, "--conditions", "/dev/zero"}, "not a regular file"},
      {{"branch", chart, "--conditions", huge}, "larger than 1 MiB"},
  };
  std::vector<std::vector<std::string>> runs;
  // Keeps the order of cases, so that result i below belongs to case i.
  for (const Case& c : cases) runs.push_back(c.args);
  const std::vector<q2test::ToolResult> results = RunQ2ToolsAtOnce(runs, 30000);
  for (size_t i = 0; i < results.size(); ++i) {
    const std::string name = cases[i].args[0] + " " + cases[i].args.back();
    EXPECT_EQ(results[i].exit_code, 1) << name;
    EXPECT_NE(results[i].err.find(cases[i].message), std::string::npos)
        << name << ": " << results[i].err;
  }

  // A list file that is a FIFO is skipped with a warning; the scan goes on.
  const q2test::ToolResult scan =
      RunQ2ToolsAtOnce({{"scan", "--root", root, "--list-file", fifo}}, 30000)[0];
  EXPECT_EQ(scan.exit_code, 0);
  EXPECT_NE(scan.err.find("--list-file " + fifo + ": not a regular file"), std::string::npos)
      << scan.err;
  // The only source of charts was skipped, so the document is still printed, with an empty list.
  EXPECT_EQ(q2test::Member(q2test::ParseToolJson(scan.out), "count").number(), 0) << scan.out;
}

// The two missing paths come before the real directory on the command line, so a count of 1 shows
// that they do not stop the scan from reaching it.
TEST(RootWritersTest, ScanWarnsAboutPathsThatNameNothing) {
  ScratchDir dir;
  dir.Write("charts/a.bms", kRootWritersChart);
  const std::string root = dir.Path("root");
  const q2test::ToolResult r =
      RunQ2Tool({"scan", "--root", root, "--search", dir.Path("nowhere"), "--list-file",
                 dir.Path("none.xml"), "--search", dir.Path("charts")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("--search " + dir.Path("nowhere") + ": no such directory"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--list-file " + dir.Path("none.xml") + ": no such file"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("charts"), std::string::npos) << r.err;  // the real one is quiet
  EXPECT_EQ(q2test::Member(q2test::ParseToolJson(r.out), "count").number(), 1) << r.out;
}

}  // namespace
