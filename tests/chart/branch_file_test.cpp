// BMSBranchParseMain: where it reads, where it writes, and its failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "chart/bms_branch.h"
#include "platform/random.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// Each test resolves a chart into a work directory of its own and compares the written bytes. The
// chart laid down by SetUp fixes its switch at 2, so its result does not depend on a seed and the
// random draws show only in the file name. WorkFiles counts the directory's entries to find copies
// too many or left behind.
class BranchFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_.Path("work");
    fs::create_directories(work_);
    // The mixed-case name serves the path tests, and the CR LF line ends must come through
    // unchanged. The line without # is dropped.
    dir_.Write("Songs/Chart.BMS",
               "#TITLE t\r\nno hash\r\n#SETSWITCH 2\r\n#CASE 1\r\n#A\r\n"
               "#SKIP\r\n#CASE 2\r\n#B\r\n#ENDSW\r\n");
  }

  size_t WorkFiles() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(work_), {}));
  }

  q2test::ScratchDir dir_;
  std::string work_;
};

TEST_F(BranchFileTest, WritesTheResolvedCopyUnderARandomName) {
  SeedProcessRandom(7);
  std::string out = BMSBranchParseMain(dir_.Path("Songs"), "Chart.BMS", {}, work_);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(q2test::ReadFileBytes(out), "#TITLE t\r\n#B\r\n");
  std::string name = fs::path(out).filename().string();
  EXPECT_EQ(fs::path(out).parent_path(), fs::path(work_));
  ASSERT_EQ(name.size(), 63u);
  for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;

  // Another call gives another file; the first one stays.
  std::string second = BMSBranchParseMain(dir_.Path("Songs"), "Chart.BMS", {}, work_);
  // The generator is not seeded again, so the second name comes from the draws that follow and
  // differs.
  EXPECT_NE(second, out);
  EXPECT_EQ(WorkFiles(), 2u);
}

TEST_F(BranchFileTest, NameAndChoicesDrawFromTheGeneratorHandedIn) {
  // 63 draws name the copy, the next one chooses: with every draw 1 the name
  // is all "b" and "#SWITCH 2" ... takes case 2 (1 % 2 + 1).
  dir_.Write("Songs/Switch.bms", "#SWITCH 2\n#CASE 1\n#A\n#SKIP\n#CASE 2\n#B\n#ENDSW\n");
  SeedProcessRandom(5);
  q2test::ScriptedRandom script({1});
  std::string out = BMSBranchParseMain(dir_.Path("Songs"), "Switch.bms", {}, work_, script);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(fs::path(out).filename().string(), std::string(63, 'b'));
  EXPECT_EQ(q2test::ReadFileBytes(out), "#B\n");
  EXPECT_EQ(script.draws(), 64u);
  SeededRandom untouched(5);
  // The process generator was seeded with 5 and must still give its first value: no draw may go
  // past the generator handed in.
  EXPECT_EQ(ProcessRandom(), untouched.Next());

  // A seeded generator gives the file the process generator seeded alike
  // gives: same name, same content.
  SeedProcessRandom(11);
  const std::string from_process = BMSBranchParseMain(dir_.Path("Songs"), "Chart.BMS", {}, work_);
  // The next call produces the same name in the same directory, so the first copy is moved away;
  // otherwise the file would be compared with itself.
  fs::rename(from_process, from_process + ".first");
  SeededRandom own(11);
  const std::string from_own = BMSBranchParseMain(dir_.Path("Songs"), "Chart.BMS", {}, work_, own);
  EXPECT_EQ(from_own, from_process);
  EXPECT_EQ(q2test::ReadFileBytes(from_own), q2test::ReadFileBytes(from_process + ".first"));
}

TEST_F(BranchFileTest, ChartPathForms) {
  struct Case {
    const char* name;
    std::string base_dir, chart_path;
  };
  // The second row mixes a backslash with wrong case, which a case-sensitive file system would not
  // find by itself.
  const Case cases[] = {
      {"directory with trailing separator", dir_.Path("Songs/"), "Chart.BMS"},
      {"names in another case, backslashes", dir_.path() + "\\SONGS", "chart.bms"},
      {"absolute chart path ignores the base", "/nonexistent", dir_.Path("Songs/Chart.BMS")},
      {"empty base", "", dir_.Path("Songs/Chart.BMS")},
  };
  for (const Case& c : cases) {
    std::string out = BMSBranchParseMain(c.base_dir, c.chart_path, {}, work_);
    EXPECT_EQ(q2test::ReadFileBytes(out), "#TITLE t\r\n#B\r\n") << c.name;
  }
}

TEST_F(BranchFileTest, RelativeWorkDirectoryOfTheGame) {
  std::string cwd = fs::current_path().string();
  // The default work directory is relative to the current one and is made here, because the call
  // does not create a missing directory.
  fs::create_directories(dir_.Path("quorel2_data/work"));
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  std::string out = BMSBranchParseMain("Songs", "Chart.BMS", {});
  // The returned path is relative too, so the file is read before the working directory, shared by
  // the whole process, is changed back.
  std::string bytes = q2test::ReadFileBytes(out);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_EQ(out.rfind("quorel2_data/work/", 0), 0u) << out;
  EXPECT_EQ(bytes, "#TITLE t\r\n#B\r\n");
}

TEST_F(BranchFileTest, FailuresLeaveNoFile) {
  EXPECT_EQ(BMSBranchParseMain(dir_.Path("Songs"), "missing.bms", {}, work_), "");
  EXPECT_EQ(BMSBranchParseMain(dir_.path(), "Songs", {}, work_), "");  // a directory
  EXPECT_EQ(WorkFiles(), 0u);
  EXPECT_EQ(BMSBranchParseMain(dir_.Path("Songs"), "Chart.BMS", {}, dir_.Path("no/such/dir")), "");
}

TEST_F(BranchFileTest, UnterminatedChartStillGivesItsFile) {
  dir_.Write("Songs/open.bms", "#A\n#RANDOM 2\n#IF 1\n");
  std::string out = BMSBranchParseMain(dir_.Path("Songs"), "open.bms", {}, work_);
  ASSERT_FALSE(out.empty());
  // Nothing follows #IF 1, so the result is the same for either value drawn. Unlike the failures
  // above, a block left open still returns a path.
  EXPECT_EQ(q2test::ReadFileBytes(out), "#A\n");
}

}  // namespace
}  // namespace q2
