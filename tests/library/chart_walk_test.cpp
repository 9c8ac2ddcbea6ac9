/*
 * Checks which chart files a folder walk finds and in what order, with symbolic links in the tree
 * and with several reader threads. The Walk helper turns the result into short strings, so that
 * whole listings can be compared. The listing must not depend on the thread count, and a folder
 * reachable by several paths is listed under one of them.
 */
#include "library/chart_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_util.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Walk(const std::string& root, int threads) {
  std::vector<ChartSource> sources;
  WalkChartFolder(root, threads, nullptr, &sources);
  std::vector<std::string> out;
  for (const ChartSource& s : sources) {
    EXPECT_EQ(s.directory_text, s.directory_path);
    EXPECT_TRUE(s.has_identity);
    // Cutting off the root leaves "" for the top folder and "/m" for one below it, so
    // "|top.BMS|1|r" is a readable file of 1 byte directly in the root.
    out.push_back(s.directory_path.substr(root.size()) + "|" + s.file_name + "|" +
                  std::to_string(s.identity.size) + "|" + (s.readable ? "r" : "-"));
  }
  return out;
}

TEST(ChartWalkTest, ALinkedFolderIsListedUnderItsFirstPathInListOrder) {
  q2test::ScratchDir dir;
  dir.Write("lib/z_real/deep/x.bms", "x");
  dir.Write("lib/z_real/y.bme", "yy");
  dir.Write("lib/m/n.pms", "n");
  dir.Write("lib/top.BMS", "t");
  dir.Write("lib/top.wav", "not a chart");
  // "a_link" sorts before "z_real": the folder is listed there, once.
  fs::create_directory_symlink(dir.Path("lib/z_real"), dir.Path("lib/a_link"));
  // A loop back to the top is not walked again.
  fs::create_directory_symlink(dir.Path("lib"), dir.Path("lib/m/up"));
  const std::string root = dir.Path("lib");
  // Subfolders come before the files of their own folder, which puts top.BMS last. The .wav file
  // is left out.
  const std::vector<std::string> expected = {"/a_link/deep|x.bms|1|r", "/a_link|y.bme|2|r",
                                             "/m|n.pms|1|r", "|top.BMS|1|r"};
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(Walk(root, threads), expected);
  }
}

// Many folders with links between them: every reader count lists the
// tree as one thread does.
TEST(ChartWalkTest, ReadersInParallelListAsOneThreadDoes) {
  q2test::ScratchDir dir;
  // A fixed seed builds the same tree on each run.
  std::mt19937 random(7);
  std::vector<std::string> folders = {"lib"};
  for (int i = 0; i < 300; ++i) {
    const std::string parent = folders[random() % folders.size()];
    const std::string folder = parent + "/f" + std::to_string(random() % 50);
    // A folder path may come up twice, but the number i in the file name keeps the 300 charts
    // distinct.
    folders.push_back(folder);
    dir.Write(folder + "/c" + std::to_string(i) + (i % 2 ? ".bms" : ".bme"),
              std::string(static_cast<size_t>(i % 7), 'x'));
  }
  for (int i = 0; i < 20; ++i) {
    const std::string from = folders[random() % folders.size()];
    const std::string to = folders[random() % folders.size()];
    // With an error code, a link that can't be made is passed over instead of throwing.
    std::error_code ec;
    fs::create_directory_symlink(dir.Path(to), dir.Path(from + "/l" + std::to_string(i)), ec);
  }
  const std::vector<std::string> one = Walk(dir.Path("lib"), 1);
  EXPECT_GE(one.size(), 300u);
  // Thread timing varies, so the parallel walk is repeated.
  for (int round = 0; round < 3; ++round) EXPECT_EQ(Walk(dir.Path("lib"), 4), one);
}

TEST(ChartWalkTest, ChartExtensionsInAnyLetterCase) {
  EXPECT_EQ(ChartExtensionIndex("a.bms"), 0);
  EXPECT_EQ(ChartExtensionIndex("a.BmE"), 1);
  EXPECT_EQ(ChartExtensionIndex("x.y.BMSON"), 5);
  // The last dot decides, so this is a .wav file; "bms" below has no dot and therefore no
  // extension.
  EXPECT_EQ(ChartExtensionIndex("a.bms.wav"), -1);
  EXPECT_EQ(ChartExtensionIndex("bms"), -1);
  EXPECT_EQ(ChartExtensionIndex("a."), -1);
}

}  // namespace
}  // namespace q2
