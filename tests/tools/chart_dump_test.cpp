// q2tool chart-dump: branches, load, the JSON document with times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_util.h"
#include "tests/tools/tool_json.h"

namespace {

using q2test::RunQ2Tool;
using q2test::ScratchDir;

// The tool's output as read by q2tool's JSON reader, in a form the checks
// index by key and position.
struct Json {
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  double number = 0;
  bool boolean = false;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  // A missing key yields a shared null value instead of an error, so lookups can be chained. The
  // price is that an absent number reads as 0: a check against 0 does not prove that the field is
  // there.
  const Json& operator[](const std::string& key) const {
    static const Json kMissing;
    auto it = fields.find(key);
    return it == fields.end() ? kMissing : it->second;
  }
  const Json& operator[](size_t i) const { return items.at(i); }
  size_t size() const { return type == kArray ? items.size() : fields.size(); }
};

// Copies the reader's value tree recursively, so the result does not depend on the parsed
// document. A null value keeps the default type, which makes it look the same as a missing key.
Json FromValue(const q2tool::JsonValue& value) {
  using Type = q2tool::JsonValue::Type;
  Json json;
  switch (value.type()) {
    case Type::kNull:
      break;
    case Type::kBool:
      json.type = Json::kBool;
      json.boolean = value.boolean();
      break;
    case Type::kNumber:
      json.type = Json::kNumber;
      json.number = value.number();
      break;
    case Type::kString:
      json.type = Json::kString;
      json.text = value.text();
      break;
    case Type::kArray:
      json.type = Json::kArray;
      for (const q2tool::JsonValue& item : value.items()) json.items.push_back(FromValue(item));
      break;
    case Type::kObject:
      json.type = Json::kObject;
      for (const auto& [key, member] : value.members()) json.fields[key] = FromValue(member);
      break;
  }
  return json;
}

// Runs the tool, expects success and returns the parsed output; raw, when given, receives the
// exact bytes for comparing two runs. The exit code is checked with EXPECT because ASSERT cannot
// be used in a function that returns a value.
Json Dump(const std::vector<std::string>& args, std::string* raw = nullptr) {
  q2test::ToolResult r = RunQ2Tool(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const Json json = FromValue(q2test::ParseToolJson(r.out));
  if (raw) *raw = r.out;
  return json;
}

// The pointer refers into chart, so it must not outlive it; null means that the dump has no such
// lane.
const Json* FindLane(const Json& chart, int side, int lane) {
  for (const Json& l : chart["lanes"].items) {
    if (l["side"].number == side && l["lane"].number == lane) return &l;
  }
  return nullptr;
}

TEST(ChartDumpTest, DumpsTheLoadedModelWithTimes) {
  ScratchDir dir;
  const std::string chart = dir.Write(
      "song/chart.bms",
      "#TITLE \x83\x65\x83\x58\x83\x67\n#ARTIST me\n#PLAYLEVEL 3\n#BPM 120\n#TOTAL 250\n#RANK 3\n"
      "#STOP01 192\n#EXRANK01 50\n#TEXT01 hi\n#STAGEFILE stage.png\n"
      "#00011:0101\n#00109:01\n#00111:01\n#00151:0200\n#00251:0300\n#000D2:0Z\n"
      "#00103:F0\n#000A0:01\n#00099:01\n#00001:0001\n#00431:01\n"
      "#00211\n#ZZZZZ:01\n");  // bad lines are skipped
  // In ticks of 2520 to a measure, at 120 BPM a measure lasts 2000 ms. Channel 03 sets F0 = 240
  // BPM at measure 1, from where a measure takes 1000 ms, and the stop of 192 units there is one
  // whole measure, also 1000 ms.
  const Json j = Dump({"chart-dump", chart, "--seed", "1"});
  EXPECT_EQ(j["info"]["title"].text,
            "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88");  // UTF-8 of the Shift-JIS title
  EXPECT_EQ(j["info"]["artist"].text, "me");
  EXPECT_EQ(j["info"]["playlevel"].text, "3");
  EXPECT_EQ(j["info"]["stagefile_filename"].text, "stage.png");
  EXPECT_EQ(j["id_capacity"].number, 1296);
  EXPECT_EQ(j["initial_bpm"].number, 120);
  EXPECT_EQ(j["total"].number, 2.5);
  EXPECT_EQ(j["initial_rank"].number, 1.2);
  EXPECT_EQ(j["chart_start"].number, -1260);
  EXPECT_EQ(j["measure_start"].size(), 1000u);
  EXPECT_EQ(j["measure_start"][3].number, 7560);

  ASSERT_EQ(j["bpm_data"].size(), 2u);
  // The starting tempo is entered at the chart start, 1260 ticks or half a measure before zero,
  // which at 120 BPM is 1000 ms.
  EXPECT_EQ(j["bpm_data"][0]["time_ms"].number, -1000);
  EXPECT_EQ(j["bpm_data"][1]["position"].number, 2520);
  EXPECT_EQ(j["bpm_data"][1]["bpm"].number, 240);
  ASSERT_EQ(j["c09_stop"].size(), 1u);
  EXPECT_EQ(j["c09_stop"][0]["duration_ms"].number, 1000);  // at the new tempo of 240
  EXPECT_EQ(j["c09_stop"][0]["time_ms"].number, 2000);
  EXPECT_EQ(j["cA0_exrank"][0]["rank"].number, 0.5);
  EXPECT_EQ(j["c99_text"][0]["text_id"].number, 1);
  EXPECT_EQ(j["c99_text"][0]["text"].text, "hi");
  EXPECT_EQ(j["c01_bgm"][0]["position"].number, 1260);
  EXPECT_EQ(j["c01_bgm"][0]["time_ms"].number, 1000);

  const Json* lane = FindLane(j, 1, 1);
  ASSERT_NE(lane, nullptr);
  const Json& objects = (*lane)["objects"];
  // Channel 11 gives two objects in measure 0, the long note replaces the ordinary one at 2520,
  // and channel 31 adds the invisible one at measure 4.
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0]["time_ms"].number, 0);
  EXPECT_EQ(objects[0]["judge_from"].number, -1260);
  EXPECT_EQ(objects[1]["time_ms"].number, 1000);
  // At 2520 an ordinary object and a long note: the long note stays, and
  // it reaches its end after the stop: 2000 + 1000 + one measure at 240.
  EXPECT_EQ(objects[2]["position"].number, 2520);
  EXPECT_EQ(objects[2]["end_position"].number, 5040);
  EXPECT_EQ(objects[2]["time_ms"].number, 2000);
  EXPECT_EQ(objects[2]["end_time_ms"].number, 4000);
  EXPECT_EQ(objects[3]["kind"].number, -1);              // the invisible object at measure 4
  EXPECT_EQ(objects[3]["time_ms"].number, 3000 + 3000);  // 7560 ticks after the stop at 240
  EXPECT_EQ(objects[3]["end_time_ms"].type, Json::kNull);
  const Json* mines = FindLane(j, 1, 2);
  ASSERT_NE(mines, nullptr);
  EXPECT_EQ((*mines)["objects"].size(), 0u);
  ASSERT_EQ((*mines)["mines"].size(), 1u);
  // 0Z in base 36 is 35.
  EXPECT_EQ((*mines)["mines"][0]["id"].number, 35);
  EXPECT_EQ((*mines)["mines"][0]["time_ms"].number, 0);

  EXPECT_TRUE(q2test::ReadFileBytes(chart).size() > 0);  // the chart itself is kept
}

TEST(ChartDumpTest, TimesAfterManyStopsFollowTheirExactLengths) {
  // 231 measures, each with a tempo change at its start, a stop at slot k
  // of 16 with a note on it, and a note after the stop; a long note from
  // measure 1 to the end. A stop of v at tempo B lasts 240000 / B * v / 192
  // ms, worked out here measure by measure in long double.
  constexpr int kMeasures = 231;
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Ids are two base-36 digits: measure 37 becomes 11 and measure 231 becomes 6F. Starting from 1
  // keeps clear of 00, which marks an empty slot.
  auto id = [&](int v) { return std::string{digits[v / 36], digits[v % 36]}; };
  std::string text = "#BPM 150\n#LNTYPE 1\n";
  std::vector<long double> tempo(kMeasures + 1), stop(kMeasures + 1);
  std::vector<int> slot(kMeasures + 1);
  for (int m = 1; m <= kMeasures; ++m) {
    // The operators run from left to right: for m = 1, 37 % 199 * 117 = 4329, so the tempo is 7000
    // + 4329 = 11329 hundredths, 113.29 BPM. Whole hundredths let the chart text state the tempo
    // exactly.
    const int hundredths = 7000 + m * 37 % 199 * 117;  // 70.00 .. 301.66 BPM
    tempo[m] = hundredths / 100.0L;
    stop[m] = 1 + m * 53 % 191;
    // At most 14, so that the note in the slot after the stop still falls within the 16 slots.
    slot[m] = m * 5 % 15;
    char line[160];
    std::snprintf(line, sizeof line, "#BPM%s %d.%02d\n#STOP%s %d\n#%03d08:%s\n", id(m).c_str(),
                  hundredths / 100, hundredths % 100, id(m).c_str(), static_cast<int>(stop[m]), m,
                  id(m).c_str());
    text += line;
    // Sixteen slots of two characters, all empty; slot k starts at character 2 * k.
    std::string stops(32, '0'), notes(32, '0');
    stops.replace(2 * slot[m], 2, id(m));
    notes.replace(2 * slot[m], 2, "01");
    notes.replace(2 * slot[m] + 2, 2, "01");
    // 100000 + m keeps the leading zeros: measure 7 gives 100007, and from the fourth character on
    // 007.
    text += "#" + std::to_string(100000 + m).substr(3) + "09:" + stops + "\n";
    text += "#" + std::to_string(100000 + m).substr(3) + "12:" + notes + "\n";
  }
  // The long note ends at the start of measure 232, behind all the stops, so an error that builds
  // up from stop to stop shows in its end time.
  text += "#00151:01\n#" + std::to_string(100000 + kMeasures + 1).substr(3) + "51:01\n";
  ScratchDir dir;
  const Json j = Dump({"chart-dump", dir.Write("stops.bms", text)});
  ASSERT_EQ(j["c09_stop"].size(), static_cast<size_t>(kMeasures));

  std::vector<long double> due;                                  // the notes of lane 2 in order
  // A tempo of B passes B / 240 * 2520 ticks a second; measure 0 at 150 BPM thus takes 1600 ms. In
  // the loop measure_ms is the start time of measure m, and after it the start of measure 232.
  long double measure_ms = 2520 / (150 / 240.0L * 2520) * 1000;  // measure 0 at 150
  for (int m = 1; m <= kMeasures; ++m) {
    const long double tick_ms = 1000 / (tempo[m] / 240 * 2520);
    const long double at_stop = measure_ms + 157.5L * slot[m] * tick_ms;
    const long double stop_ms = 240000 / tempo[m] * stop[m] / 192;
    // The note on the stop's own slot is due when the stop begins. The next one, 2520 / 16 = 157.5
    // ticks later, also waits for the stop to end.
    due.push_back(at_stop);
    due.push_back(at_stop + stop_ms + 157.5L * tick_ms);
    measure_ms += 2520 * tick_ms + stop_ms;
  }
  const Json* lane = FindLane(j, 1, 2);
  ASSERT_NE(lane, nullptr);
  ASSERT_EQ((*lane)["objects"].size(), due.size());
  double largest = 0;
  for (size_t i = 0; i < due.size(); ++i) {
    largest = std::max(
        largest, static_cast<double>(std::fabs((*lane)["objects"][i]["time_ms"].number - due[i])));
  }
  // The bound holds for the last measure too, so the error may not grow with the 231 stops passed.
  EXPECT_LT(largest, 0.001);
  const Json* long_lane = FindLane(j, 1, 1);
  ASSERT_NE(long_lane, nullptr);
  EXPECT_NEAR((*long_lane)["objects"][0]["end_time_ms"].number, static_cast<double>(measure_ms),
              0.001);
  for (int m = 1; m <= kMeasures; m += 23) {
    EXPECT_NEAR(j["c09_stop"][static_cast<size_t>(m - 1)]["duration_ms"].number,
                static_cast<double>(240000 / tempo[m] * stop[m] / 192), 1e-9);
  }
}

TEST(ChartDumpTest, BranchesAndShuffleFollowTheSeed) {
  ScratchDir dir;
  std::string text = "#BPM 120\n#RANDOM 4\n";
  for (int k = 1; k <= 4; ++k)
    text += "#IF " + std::to_string(k) + "\n#TITLE branch" + std::to_string(k) + "\n#ENDIF\n";
  text +=
      "#ENDRANDOM\n#00011:01\n#00012:02\n#00013:03\n#00014:04\n#00015:05\n#00022:06\n#00023:07\n#"
      "00024:08\n#00025:09\n";
  const std::string chart = dir.Write("c.bms", text);

  std::string first, again;
  const Json a = Dump({"chart-dump", chart, "--seed", "7", "--shuffle", "2"}, &first);
  Dump({"chart-dump", chart, "--seed", "7", "--shuffle", "2"}, &again);
  EXPECT_EQ(first, again);
  EXPECT_EQ(a["info"]["title"].text.rfind("branch", 0), 0u);

  // Line random moves every lane whole: the nine sounds are still there,
  // once each.
  std::vector<int> sounds;
  for (const Json& lane : a["lanes"].items)
    sounds.push_back(static_cast<int>(lane["objects"][0]["sound_id"].number));
  std::sort(sounds.begin(), sounds.end());
  EXPECT_EQ(sounds, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Over a few seeds both the branch and the lane order change.
  std::set<std::string> titles, orders;
  for (int seed = 1; seed <= 12; ++seed) {
    const Json d = Dump({"chart-dump", chart, "--seed", std::to_string(seed), "--shuffle", "2"});
    titles.insert(d["info"]["title"].text);
    const Json* button1 = FindLane(d, 1, 1);
    orders.insert(button1 ? std::to_string(button1->operator[]("objects")[0]["sound_id"].number)
                          : "");
  }
  EXPECT_GT(titles.size(), 1u);
  EXPECT_GT(orders.size(), 1u);

  // Mirror: channel 11 plays on side 2 lane 5, channel 15 stays.
  const Json m = Dump({"chart-dump", chart, "--seed", "1", "--shuffle", "1"});
  // Counted as nine buttons, 1 to 5 on side 1 and then 2 to 5 on side 2, mirroring swaps the first
  // with the last and leaves the fifth in place.
  ASSERT_NE(FindLane(m, 2, 5), nullptr);
  EXPECT_EQ((*FindLane(m, 2, 5))["objects"][0]["sound_id"].number, 1);
  EXPECT_EQ((*FindLane(m, 1, 5))["objects"][0]["sound_id"].number, 5);
}

// A chart that cannot be read ends with code 1 and one line on stderr, wrong arguments with code
// 2. The last call shows that the same chart and --seed are accepted when the value is a number.
TEST(ChartDumpTest, ErrorsAndUsage) {
  ScratchDir dir;
  q2test::ToolResult missing = RunQ2Tool({"chart-dump", dir.Path("none.bms")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_EQ(RunQ2Tool({"chart-dump", dir.path()}).exit_code, 1);  // a directory

  const std::string chart = dir.Write("c.bms", "#TITLE x\n");
  EXPECT_EQ(RunQ2Tool({"chart-dump"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"chart-dump", chart, "--shuffle", "3"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"chart-dump", chart, "--seed", "x"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"chart-dump", chart, "--bogus"}).exit_code, 2);
  EXPECT_EQ(RunQ2Tool({"chart-dump", chart, "--seed", "3"}).exit_code, 0);
}

}  // namespace
