/*
 * Checks the two sources of scripted key changes: text parsed line by line, and a script derived
 * from a chart's notes. Both yield a list of timed presses and releases, which Describe flattens
 * into one string so that a single comparison covers times, lanes, directions and order. Parsing
 * is all or nothing: the caller's list is replaced only when the whole text is valid.
 */
#include "play/key_script.h"

#include <gtest/gtest.h>

#include "tests/play/play_test_chart.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;

std::string Describe(const std::vector<ScriptedKeyChange>& changes) {
  std::string text;
  for (const ScriptedKeyChange& c : changes) {
    char line[64];
    // %g drops trailing zeros, so 500.0 prints as "500" while -20.5 keeps its fraction.
    std::snprintf(line, sizeof line, "%g %d:%d %s; ", c.chart_ms, c.side, c.lane,
                  c.down ? "down" : "up");
    text += line;
  }
  return text;
}

TEST(KeyScriptTest, ParsesLinesIntoTimeOrder) {
  std::vector<ScriptedKeyChange> changes;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("# header\n"
                     "  \t\n"
                     "500 2 35 down\r\n"
                     "  # indented comment\n"
                     "-20.5\t1 0 down\n"
                     "500 1 3 up\n"   // equal times keep their order
                     "12.25 1 1 up",  // no final line end
                     &changes, &error))
      << error;
  EXPECT_EQ(Describe(changes), "-20.5 1:0 down; 12.25 1:1 up; 500 2:35 down; 500 1:3 up; ");
}

TEST(KeyScriptTest, ABadLineLeavesTheChangesAsTheyWere) {
  // The list starts with one entry so that both a cleared list and a partly filled one would show.
  std::vector<ScriptedKeyChange> changes = {{1, 1, 1, true}};
  std::string error;
  EXPECT_FALSE(ParseKeyScript("10 1 1 down\n20 1 1 up extra\n", &changes, &error));
  EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_FALSE(ParseKeyScript("10 0 1 down\n", &changes, &error));
  EXPECT_FALSE(ParseKeyScript("10 1 -1 down\n", &changes, &error));
  // 1e999 is well formed but overflows a double, so it is refused as a time.
  EXPECT_FALSE(ParseKeyScript("1e999 1 1 down\n", &changes, &error));
  EXPECT_FALSE(ParseKeyScript("10 1 1 DOWN\n", &changes, &error));
}

TEST(KeyScriptTest, AutoplayPressesEveryPlayableNote) {
  BMSPlayData chart;
  ChartBuilder(120)
      .Note(1, 1, 1260)              // 1000 ms
      .Note(1, 1, 1260 + 1.26 * 50)  // 50 ms later: released halfway
      .LongNote(2, 3, 2520, 3780)    // 2000 .. 3000 ms
      .Invisible(1, 2, 1260)         // never pressed
      .Build(&chart);
  // At 120 BPM a measure of 2520 units lasts 2000 ms, hence the division by 1.26. A plain note is
  // held for 40 ms (1050 to 1090), but the first has its successor only 50 ms away and is let go
  // after 25, so the lane is up again before the next press.
  const auto script = AutoplayScript(chart, [](double position) { return position / 1.26; });
  EXPECT_EQ(Describe(script),
            "1000 1:1 down; 1025 1:1 up; 1050 1:1 down; 1090 1:1 up; 2000 2:3 down; 3000 2:3 up; ");
}

}  // namespace
}  // namespace q2
