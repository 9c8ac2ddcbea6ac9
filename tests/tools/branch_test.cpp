// q2tool branch: seeded resolution, condition files, failures, and no work
// file left behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "base/text_util.h"
#include "chart/bms_branch.h"
#include "platform/random.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// #RANDOM 9 has a block per value with its own #V line, so the output shows which value was drawn.
// The PLAY and SCORE block yields #REPLAY or #FIRST and the DATE block adds #XMAS, so each
// condition can be read off the resolved text.
const char kChart[] =
    "#TITLE t\r\n"
    "comment line\r\n"
    "#RANDOM 9\r\n#IF 1\r\n#V1\r\n#ENDIF\r\n#IF 2\r\n#V2\r\n#ENDIF\r\n#IF 3\r\n#V3\r\n#ENDIF\r\n"
    "#IF 4\r\n#V4\r\n#ENDIF\r\n#IF 5\r\n#V5\r\n#ENDIF\r\n#IF 6\r\n#V6\r\n#ENDIF\r\n"
    "#IF 7\r\n#V7\r\n#ENDIF\r\n#IF 8\r\n#V8\r\n#ENDIF\r\n#IF 9\r\n#V9\r\n#ENDIF\r\n"
    "#STATICBRANCH PLAY = TRUE AND SCORE >= 120000\r\n#REPLAY\r\n#STATICBRANCH_ELSE\r\n"
    "#FIRST\r\n#ENDSTATICBRANCH\r\n"
    "#STATICBRANCH DATE = 12/25\r\n#XMAS\r\n#ENDSTATICBRANCH\r\n";

// Runs q2tool with TMPDIR pointing into a scratch directory, so that the
// tool's temporary work directory can be checked afterwards.
class BranchToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_ = dir_.Write("Chart.bms", kChart);
    tmp_ = dir_.Path("tmp");
    fs::create_directories(tmp_);
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // Whether it existed is kept apart from its text, since a TMPDIR set to an empty string must
    // be restored as empty and not unset.
    const char* old = getenv("TMPDIR");
    if (old) old_tmpdir_ = old;
    had_tmpdir_ = old != nullptr;
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    if (had_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  bool TmpIsEmpty() const { return fs::is_empty(tmp_); }

  q2test::ScratchDir dir_;
  std::string chart_, tmp_, old_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(BranchToolTest, SeededOutputIsTheGamesResolution) {
  // A fixed date, so that the DATE block never depends on the day the test runs.
  std::string new_year = dir_.Write("new_year.json", "{\"now\": \"2024-01-01 00:00\"}");
  // The last seed is above 2^31 - 1, so reading seeds as signed 32-bit numbers would fail here.
  for (uint32_t seed : {1u, 2u, 77u, 4000000000u}) {
    q2test::ToolResult result = q2test::RunQ2Tool(
        {"branch", chart_, "--seed", std::to_string(seed), "--conditions", new_year});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The game draws the work file's name first, then the blocks' values.
    SeedProcessRandom(seed);
    // The drawn name is thrown away; the call is here to advance the generator by 63 characters.
    // Leaving it out, or asking for another length, would shift the #RANDOM draw and the two
    // outputs would part.
    RandomAlnumText(63);
    // The defaults stand for a chart that was never played, which is why #FIRST is expected; month
    // and day repeat the date in new_year.json.
    BranchConditions conditions;
    conditions.now.month = 1;
    conditions.now.day = 1;
    EXPECT_EQ(result.out, ResolveBranches(kChart, conditions)) << seed;
    EXPECT_NE(result.out.find("#FIRST\r\n"), std::string::npos);
    EXPECT_EQ(result.out.find("comment"), std::string::npos);
    EXPECT_TRUE(TmpIsEmpty());
  }
  // Some seeds choose different values.
  EXPECT_NE(q2test::RunQ2Tool({"branch", chart_, "--seed", "1", "--conditions", new_year}).out,
            q2test::RunQ2Tool({"branch", chart_, "--seed", "2", "--conditions", new_year}).out);
}

TEST_F(BranchToolTest, ConditionsFile) {
  // The score sits exactly on the chart's limit of 120000, so >= has to include equality. The
  // running time exceeds 32 bits, and the time has a T between date and hour where the seeded test
  // has a space.
  std::string conditions =
      dir_.Write("c.json",
                 "{\n  \"played\": true,\n  \"best_score\": 120000,\n  \"hit_rate\": 91.5,\n"
                 "  \"running_time\": 5000000000,\n  \"now\": \"2024-12-25T22:00\"\n}\n");
  q2test::ToolResult result =
      q2test::RunQ2Tool({"branch", chart_, "--seed", "3", "--conditions", conditions});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("#REPLAY\r\n"), std::string::npos);
  EXPECT_EQ(result.out.find("#FIRST"), std::string::npos);
  EXPECT_NE(result.out.find("#XMAS\r\n"), std::string::npos);
  EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(BranchToolTest, Failures) {
  struct Case {
    const char* name;
    std::string conditions_text;  // "" = no conditions file
    // Left empty, the test builds the arguments itself: the chart plus a conditions file holding
    // conditions_text.
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"missing chart", "", {"branch", "no/such.bms"}, 1, "cannot read no/such.bms"},
      {"a directory", "", {"branch", "."}, 1, "cannot read ."},
      {"unknown key", "{\"playd\": true}", {}, 1, "unknown key 'playd'"},
      {"wrong type", "{\"played\": 1}", {}, 1, "'played' must be true or false"},
      {"fraction for an integer", "{\"best_score\": 1.5}", {}, 1, "'best_score' must be"},
      {"bad time", "{\"now\": \"2024-13-01T10:00\"}", {}, 1, "'now' must be"},
      {"malformed JSON", "{\n\"played\": tru\n}", {}, 1, "line 2:"},
      {"not an object", "[1, 2]", {}, 1, "not a JSON object"},
      {"missing conditions file",
       "",
       {"branch", "Chart.bms", "--conditions", "none.json"},
       1,
       "cannot read none.json"},
      {"bad seed", "", {"branch", "Chart.bms", "--seed", "x"}, 2, "usage: q2tool branch"},
      {"no file", "", {"branch"}, 2, "usage: q2tool branch"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (args.empty()) {
      args = {"branch", chart_, "--conditions", dir_.Write("bad.json", c.conditions_text)};
    }
    // The relative names in the table, such as Chart.bms and the single dot, must resolve inside
    // the scratch directory. The old directory is put back before the checks, so a failing one
    // cannot leave the process elsewhere.
    std::string cwd = fs::current_path().string();
    fs::current_path(dir_.path());
    q2test::ToolResult result = q2test::RunQ2Tool(args);
    fs::current_path(cwd);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, "") << c.name;
    // Exit code 1 promises a single line on stderr; the usage text that goes with code 2 is free
    // to take several.
    if (c.exit_code == 1) {
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name;
    }
    EXPECT_TRUE(TmpIsEmpty()) << c.name;
  }
}

}  // namespace
}  // namespace q2
