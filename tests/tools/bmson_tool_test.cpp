// q2tool chart-dump, scan-header and play on a bmson chart: the same
// documents as for the same chart written as a chart text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_util.h"
#include "tests/tools/tool_json.h"

namespace {

using q2test::Member;
using q2test::ParseToolJson;
using q2test::RunQ2Tool;
using q2tool::JsonValue;

// 140 BPM, 210 from measure 1, an eighth stop, a 7/8 measure, keys on both
// sides of a double-play layout, the scratches and a long note.
const char kBmson[] = R"({
  "version": "1.0.0",
  "info": {"title": "twin", "artist": "a", "genre": "g", "init_bpm": 140, "resolution": 480,
           "mode_hint": "beat-14k", "level": 9, "chart_name": "ANOTHER"},
  "lines": [{"y": 0}, {"y": 1920}, {"y": 3600}, {"y": 5520}],
  "bpm_events": [{"y": 1920, "bpm": 210}],
  "stop_events": [{"y": 2400, "duration": 240}],
  "sound_channels": [
    {"name": "k.wav", "notes": [{"x": 1, "y": 0}, {"x": 16, "y": 960}, {"x": 9, "y": 2400},
                                {"x": 15, "y": 2880}, {"x": 8, "y": 3600, "l": 960}]},
    {"name": "bg.wav", "notes": [{"x": 0, "y": 480}, {"x": 0, "y": 3120}]}
  ]
})";

// With 480 pulses to a beat, 1920 pulses are a full measure, so the bar from 1920 to 3600 has
// length 1680 / 1920 = 0.875, and a stop of 240 pulses is 240 * 192 / 1920 = 24 in #STOP units.
// The tempo 210 is D2 in hex. Measure 1 is written in seven slots of 240 pulses: the note at 2400
// lies 480 into it, hence slot 2 of channel 21. A change to either text needs the matching change
// in the other.
const char kBms[] =
    "#TITLE twin\n#ARTIST a\n#GENRE g\n#BPM 140\n#PLAYLEVEL 9\n#DIFFICULTY 4\n#STOP01 24\n"
    "#WAV01 k.wav\n#WAV02 bg.wav\n"
    "#00011:01\n#00026:0001\n#00001:00020000\n"
    "#00103:D2\n#00102:0.875\n#00121:00000100000000\n#00109:00000100000000\n"
    "#00129:00000000010000\n#00101:00000000000200\n"
    "#00256:0101\n";

// Flattens a dump into one list of numbers, so that two dumps can be compared index by index.
// Tempo changes, stops and background sounds come first, then the lanes, and the note count last;
// titles and sound ids are left out.
std::vector<double> Times(const JsonValue& doc) {
  std::vector<double> times;
  for (const char* list : {"bpm_data", "c09_stop", "c01_bgm"}) {
    for (const JsonValue& e : Member(doc, list).items()) {
      times.push_back(Member(e, "time_ms").number());
      if (const JsonValue* d = e.Find("duration_ms")) times.push_back(d->number());
    }
  }
  for (const JsonValue& lane : Member(doc, "lanes").items()) {
    // A marker rather than a time: side 2 lane 6 gives 206, so objects on the wrong lane show up
    // as a mismatch even when their times agree.
    times.push_back(Member(lane, "side").number() * 100 + Member(lane, "lane").number());
    for (const JsonValue& o : Member(lane, "objects").items()) {
      times.push_back(Member(o, "time_ms").number());
      if (const JsonValue* end = o.Find("end_time_ms")) times.push_back(end->number());
    }
  }
  times.push_back(Member(doc, "notes_count").number());
  return times;
}

TEST(BmsonTool, ChartDumpGivesTheTimesOfTheSameChartText) {
  q2test::ScratchDir dir;
  const std::string bmson = dir.Write("twin.bmson", kBmson);
  const std::string bms = dir.Write("twin.bms", kBms);
  const q2test::ToolResult a = RunQ2Tool({"chart-dump", bmson});
  const q2test::ToolResult b = RunQ2Tool({"chart-dump", bms});
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;
  const std::vector<double> x = Times(ParseToolJson(a.out));
  const std::vector<double> y = Times(ParseToolJson(b.out));
  // The loop below indexes both lists by x's size, so equal sizes have to be established first;
  // the lower bound keeps two nearly empty dumps from passing as equal.
  ASSERT_EQ(x.size(), y.size());
  ASSERT_GT(x.size(), 12u);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], y[i], 0.001) << i;

  const JsonValue doc = ParseToolJson(a.out);
  EXPECT_EQ(Member(doc, "title").text(), "twin");
  // The bmson names its difficulty by chart_name ANOTHER; the chart text says 4 outright.
  EXPECT_EQ(Member(doc, "difficulty").number(), 4);
}

TEST(BmsonTool, ScanHeaderAndPlayTakeABmsonFile) {
  q2test::ScratchDir dir;
  const std::string bmson = dir.Write("twin.bmson", kBmson);
  const q2test::ToolResult scan = RunQ2Tool({"scan-header", bmson});
  ASSERT_EQ(scan.exit_code, 0) << scan.err;
  const JsonValue record = ParseToolJson(scan.out);
  EXPECT_EQ(Member(record, "title").text(), "twin");
  EXPECT_EQ(Member(record, "playlevel").number(), 9);
  EXPECT_EQ(Member(record, "lanetype").text(), "beat-14k");
  EXPECT_EQ(Member(record, "bms_hash").text().size(), 40u);
  EXPECT_TRUE(Member(record, "use_longnote").boolean());
  // The chart opens at 140 and rises to 210 at pulse 1920, so the maximum has to come from
  // bpm_events.
  EXPECT_EQ(Member(record, "bpm_max").number(), 210);

  const q2test::ToolResult play = RunQ2Tool({"play", bmson, "--autoplay"});
  EXPECT_EQ(play.exit_code, 0) << play.err;
  EXPECT_NE(play.out.find("\"result\""), std::string::npos) << play.out.substr(0, 400);
}

}  // namespace
