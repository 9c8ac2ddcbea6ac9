// The chart-dump of the fixture charts in tests/golden/charts against the
// documents kept beside them, so that a change to any chart rule shows as a
// diff. scripts/update_golden.sh writes the documents anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_util.h"

namespace {

namespace fs = std::filesystem;

// Splits at "\n" only, so a "\r" stays in its line. A closing newline adds no line: "a\nb\n" and
// "a\nb" both give two.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "" when equal, otherwise where the texts part.
std::string FirstDifference(const std::string& want, const std::string& got) {
  const std::vector<std::string> a = Lines(want), b = Lines(got);
  // Runs to the longer text's end, so that surplus lines on either side show up against "<end>".
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string left = i < a.size() ? a[i] : "<end>";
    const std::string right = i < b.size() ? b[i] : "<end>";
    if (left != right) {
      return "line " + std::to_string(i + 1) + ": expected `" + left + "`, got `" + right + "`";
    }
  }
  // Equal lines can still come from unequal texts, as with "a\n" against "a", so the whole texts
  // are compared last.
  return want == got ? "" : "line ends differ";
}

TEST(GoldenChartDumpTest, FixtureChartsDumpAsKept) {
  const fs::path golden = fs::path(Q2_SOURCE_DIR) / "tests/golden";
  std::vector<fs::path> charts;
  for (const auto& entry : fs::directory_iterator(golden / "charts")) {
    if (entry.is_regular_file()) charts.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting keeps failures in the same order on every run.
  std::sort(charts.begin(), charts.end());
  // Without this, an empty directory would pass with nothing compared.
  ASSERT_GE(charts.size(), 4u);
  for (const fs::path& chart : charts) {
    SCOPED_TRACE(chart.filename().string());
    // Appends to the full name, extension included: x.bms is kept as x.bms.json.
    const fs::path kept = golden / (chart.filename().string() + ".json");
    ASSERT_TRUE(fs::is_regular_file(kept)) << kept << " is missing: run scripts/update_golden.sh";
    const q2test::ToolResult result = q2test::RunQ2Tool({"chart-dump", chart.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string difference =
        FirstDifference(q2test::ReadFileBytes(kept.string()), result.out);
    // Unlike the asserts above, which end the test, a mismatch here lets the remaining charts be
    // compared.
    EXPECT_EQ(difference, "") << "chart-dump of " << chart
                              << " changed; if the change is meant, run scripts/update_golden.sh "
                                 "and commit the new document";
  }
}

}  // namespace
