// Position -> time of an exact play through tempo changes and stops.
#include "chart/chart_timing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/chart/load_chart_text.h"

namespace q2 {
namespace {

using q2test::LoadChartText;

struct TimeCase {
  double position;
  double ms;
};

void ExpectTimes(const std::string& chart, const std::vector<TimeCase>& cases) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText(chart, &data));
  const ChartTimeMap map(data);
  for (const TimeCase& c : cases)
    EXPECT_NEAR(map.TimeMsAt(c.position), c.ms, 1e-9) << chart << " @" << c.position;
}

TEST(ChartTimeMapTest, ConstantTempo) {
  ExpectTimes("#BPM 120\n", {{-1260, -1000}, {0, 0}, {2520, 2000}, {3150, 2500}, {-2520, -2000}});
  ExpectTimes("#TITLE x\n", {{-1365, -1000}, {2730, 2000}});
}

TEST(ChartTimeMapTest, TempoChanges) {
  // 120 -> 240 at measure 1, -> 0 (skipped) at measure 2, -> 60 at measure 3.
  ExpectTimes("#BPM 120\n#BPM01 0\n#00103:F0\n#00208:01\n#00303:3C\n",
              {{2520, 2000}, {3780, 2500}, {5040, 3000}, {7560, 4000}, {8820, 6000}});
}

TEST(ChartTimeMapTest, StopsHoldThePositionFromTheMomentItIsReached) {
  // A 192 stop at 120 BPM holds one measure, 2000 ms; an object at the
  // stop's position is reached when the stop begins.
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#BPM 120\n#STOP01 192\n#00109:01\n#00111:0101\n", &data));
  const ChartTimeMap map(data);
  EXPECT_DOUBLE_EQ(map.TimeMsAt(2520), 2000);
  EXPECT_DOUBLE_EQ(map.TimeMsAt(3780), 2000 + 2000 + 1000);
  EXPECT_DOUBLE_EQ(map.StopDurationMs(0), 2000);
  EXPECT_DOUBLE_EQ(map.TimeMsAt(2519), 2000 - 1000.0 / 1260);
}

TEST(ChartTimeMapTest, TempoAtAStopAppliesFirst) {
  // 240 BPM at measure 1 together with a 192 stop: the stop lasts 1000 ms.
  ExpectTimes("#BPM 120\n#STOP01 192\n#00103:F0\n#00109:01\n",
              {{2520, 2000}, {2521, 3000 + 1000.0 / 2520}, {5040, 4000}});
}

TEST(ChartTimeMapTest, StopsAtOnePositionHoldOneAfterTheOther) {
  ExpectTimes("#BPM 120\n#STOP01 96\n#STOP02 48\n#00009:01\n#00009:02\n",
              {{0, 0}, {2520, 1000 + 500 + 2000}});
}

TEST(ChartTimeMapTest, StopsLastTheirExactLengthNotRoundedToWholeMilliseconds) {
  struct Case {
    double bpm, value, ms;
  };
  const Case cases[] = {{120, 192, 2000},           {120, 1, 1250.0 / 120},
                        {130, 1, 240000.0 / 24960}, {150, 3, 25},
                        {180, 7, 48.6111111111111}, {97.3, 100, 240000.0 / 97.3 * 100 / 192}};
  for (const Case& c : cases)
    EXPECT_NEAR(ChartTimeMap::StopLengthMs(c.bpm, c.value), c.ms, 1e-9) << c.bpm << " " << c.value;
  // 61 stops of 1 at 130 BPM, one at the start of each measure: 586.54 ms in
  // all (held for 10 ms each, measure 62 would come 23.5 ms late).
  std::string chart = "#BPM 130\n#STOP01 1\n";
  for (int i = 0; i < 61; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "#%03d09:01\n", 1 + i);
    chart += line;
  }
  const double measure_ms = 240000.0 / 130;
  ExpectTimes(chart, {{2520, measure_ms},
                      {2 * 2520, 2 * measure_ms + 240000.0 / 130 / 192},
                      {62 * 2520, 62 * measure_ms + 61 * 240000.0 / 130 / 192}});
}

TEST(ChartTimeMapTest, StopBeforeMeasureZeroShiftsTheLeadIn) {
  // A stop at position 0: position 0 is still time 0 (reached as the stop
  // begins), the lead-in keeps its second.
  ExpectTimes("#BPM 120\n#STOP01 192\n#00009:01\n", {{-1260, -1000}, {0, 0}, {1260, 3000}});
}

}  // namespace
}  // namespace q2
