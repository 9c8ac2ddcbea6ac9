// Channel lines into object lists: placement, lists, tempo, stops, counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "chart/bms_object_builder.h"
#include "platform/random.h"
#include "tests/chart/load_chart_text.h"

namespace q2 {
namespace {

using q2test::LoadChartText;

std::vector<double> Positions(const PlayLane& lane) {
  std::vector<double> out;
  for (const PlayObject& o : lane.objects) out.push_back(o.position);
  return out;
}

TEST(ObjectBuilderTest, NoTempoGives130AndALeadInOfOneSecond) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#TITLE t\n", &data));
  EXPECT_DOUBLE_EQ(data.initial_bpm, 130);
  EXPECT_DOUBLE_EQ(data.chart_start, -1365);
  ASSERT_EQ(data.bpm_data.count(), 1);
  EXPECT_DOUBLE_EQ(data.bpm_data.items[0].position, -1365);
  EXPECT_DOUBLE_EQ(data.bpm_data.items[0].bpm, 130);
  EXPECT_DOUBLE_EQ(data.chart_end, 2730);  // no objects: 0 plus two seconds
  EXPECT_EQ(data.id_capacity, 1296);
  EXPECT_EQ(data.sounds.size(), 1296u);
}

TEST(ObjectBuilderTest, SlotsAndMeasureLengthsPlaceObjects) {
  BMSPlayData data;
  ASSERT_TRUE(
      LoadChartText("#00011:0101010101010101\n"   // eight objects 315 apart
                    "#00102:0.75\n#00112:0101\n"  // measure 1 is 1890 ticks long
                    "#00213:01\n"
                    "#00101:0001\n",  // background sound in the middle of measure 1
                    &data));
  EXPECT_EQ(Positions(data.playobj_data_p1[1]),
            (std::vector<double>{0, 315, 630, 945, 1260, 1575, 1890, 2205}));
  EXPECT_EQ(Positions(data.playobj_data_p1[2]), (std::vector<double>{2520, 2520 + 945}));
  EXPECT_EQ(Positions(data.playobj_data_p1[3]), (std::vector<double>{4410}));
  EXPECT_DOUBLE_EQ(data.measure_start[1], 2520);
  EXPECT_DOUBLE_EQ(data.measure_start[2], 4410);
  EXPECT_DOUBLE_EQ(data.measure_start[3], 6930);
  ASSERT_EQ(data.c01_bgm.count(), 1);
  EXPECT_DOUBLE_EQ(data.c01_bgm.items[0].position, 2520 + 945);
  EXPECT_EQ(data.c01_bgm.items[0].sound_id, 1);
}

TEST(ObjectBuilderTest, OddDataLengthsAndShortGroups) {
  BMSPlayData data;
  // Five characters: the last one is dropped, two slots of 1260 ticks.
  ASSERT_TRUE(LoadChartText("#00011:01023\n#00012:0\n#00013:\n#00014:ZZ\n", &data));
  EXPECT_EQ(Positions(data.playobj_data_p1[1]), (std::vector<double>{0, 1260}));
  EXPECT_EQ(data.playobj_data_p1[2].count(), 0);
  EXPECT_EQ(data.playobj_data_p1[3].count(), 0);
  ASSERT_EQ(data.playobj_data_p1[4].count(), 1);
  EXPECT_EQ(data.playobj_data_p1[4].objects[0].sound_id, 1295);
}

TEST(ObjectBuilderTest, DecimalModeReadsFourDigitIds) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#DICIMALMODE\n#00011:00019998\n#00103:78B4\n#0002A:0012\n", &data));
  EXPECT_EQ(data.id_capacity, 9999);
  ASSERT_EQ(data.playobj_data_p1[1].count(), 2);
  EXPECT_EQ(data.playobj_data_p1[1].objects[0].sound_id, 1);
  EXPECT_EQ(data.playobj_data_p1[1].objects[1].sound_id, 9998);
  EXPECT_DOUBLE_EQ(data.playobj_data_p1[1].objects[1].position, 1260);
  ASSERT_EQ(data.bpm_data.count(), 3);  // channel 03 keeps two-character hex slots
  EXPECT_DOUBLE_EQ(data.bpm_data.items[1].bpm, 120);
  EXPECT_DOUBLE_EQ(data.bpm_data.items[2].bpm, 180);
  EXPECT_DOUBLE_EQ(data.bpm_data.items[2].position, 2520 + 1260);
  EXPECT_EQ(data.playobj_data_p2[10].objects.at(0).sound_id, 12);
}

TEST(ObjectBuilderTest, TempoChannels) {
  BMSPlayData data;
  ASSERT_TRUE(
      LoadChartText("#BPM 150\n#BPM01 200\n#EXBPM02 -40\n"
                    "#00003:7800GG\n"         // 120 at 0; 00 and GG set nothing
                    "#00108:0103\n"           // 200 at 2520, 130 (undefined id 03) at 3780
                    "#00103:C8\n"             // 200 at 2520 again: a duplicate of the 08 pair
                    "#00203:64\n#00208:01\n"  // two different tempos at one position both stay
                    "#00308:02\n",
                    &data));
  std::vector<std::pair<double, double>> got;
  for (const BpmEvent& e : data.bpm_data.items) got.emplace_back(e.position, e.bpm);
  const std::vector<std::pair<double, double>> want = {
      {-1575, 150}, {0, 120}, {2520, 200}, {3780, 130}, {5040, 100}, {5040, 200}, {7560, -40}};
  EXPECT_EQ(got, want);
  // The last tempo is negative and skipped in play: the end is two seconds
  // at 200 BPM past the last object.
  EXPECT_DOUBLE_EQ(data.chart_end, 7560 + 200 / 240.0 * 2520 * 2);
}

TEST(ObjectBuilderTest, StopsRankChangesAndTexts) {
  BMSPlayData data;
  ASSERT_TRUE(
      LoadChartText("#STOP01 96\n#STOP02 0\n#EXRANK01 50\n#TEXT01 hello\n"
                    "#00009:01020301\n"  // 02 has no positive value, 03 is undefined
                    "#00009:01\n"        // the same stop at 0 again: one stays
                    "#000A0:0102\n#00099:0001\n",
                    &data));
  ASSERT_EQ(data.c09_stop.count(), 2);
  EXPECT_DOUBLE_EQ(data.c09_stop.items[0].position, 0);
  EXPECT_DOUBLE_EQ(data.c09_stop.items[0].value, 96);
  EXPECT_DOUBLE_EQ(data.c09_stop.items[1].position, 1890);
  ASSERT_EQ(data.cA0_exrank.count(), 2);
  EXPECT_DOUBLE_EQ(data.cA0_exrank.items[0].rank, 0.5);
  EXPECT_DOUBLE_EQ(data.cA0_exrank.items[1].rank, 1.0);  // undefined id
  ASSERT_EQ(data.c99_text.count(), 1);
  EXPECT_EQ(data.c99_text.items[0].text_id, 1);
  EXPECT_EQ(data.texts[1], "hello");
}

TEST(ObjectBuilderTest, SidesLanesInvisibleObjectsAndMines) {
  BMSPlayData data;
  ASSERT_TRUE(
      LoadChartText("#0001Z:01\n#00025:02\n#00031:03\n#00046:04\n"
                    "#000D1:0A0A\n#000D1:0A\n#000E9:05\n#00007:01\n",
                    &data));
  ASSERT_EQ(data.playobj_data_p1[35].count(), 1);
  ASSERT_EQ(data.playobj_data_p2[5].count(), 1);
  ASSERT_EQ(data.playobj_data_p1[1].count(), 1);
  EXPECT_EQ(data.playobj_data_p1[1].objects[0].kind, -1);
  EXPECT_EQ(data.playobj_data_p2[6].objects.at(0).kind, -1);
  EXPECT_EQ(data.notes_count, 2);  // invisible objects are not judged
  // Mines: the duplicate at 0 goes, the id is kept.
  ASSERT_EQ(data.cDX_eventobject[1].count(), 2);
  EXPECT_DOUBLE_EQ(data.cDX_eventobject[1].mines[1].position, 1260);
  EXPECT_EQ(data.cDX_eventobject[1].mines[0].id, 10);
  ASSERT_EQ(data.cEX_eventobject[9].count(), 1);
  EXPECT_EQ(data.cEX_eventobject[9].mines[0].id, 5);
  // Invisible objects and mines do not count for the last note.
  EXPECT_DOUBLE_EQ(data.last_note_position, 0);
}

TEST(ObjectBuilderTest, DuplicatesAndSameTickObjects) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#00011:0102\n#00011:01\n#00012:01\n#00012:02\n", &data));
  // Lane 1: the two 01 at 0 are one object; lane 2: 01 and 02 at 0, the
  // first in the list stays.
  EXPECT_EQ(Positions(data.playobj_data_p1[1]), (std::vector<double>{0, 1260}));
  ASSERT_EQ(data.playobj_data_p1[2].count(), 1);
  EXPECT_EQ(data.playobj_data_p1[2].objects[0].sound_id, 1);
}

TEST(ObjectBuilderTest, JudgeFromIsMidwayFromThePreviousEnd) {
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText("#BPM 120\n#00011:0101\n#00151:0100\n#00251:0100\n#00311:01\n", &data));
  const std::vector<PlayObject>& o = data.playobj_data_p1[1].objects;
  ASSERT_EQ(o.size(), 4u);
  EXPECT_DOUBLE_EQ(o[0].judge_from, -1260);  // chart_start at 120 BPM
  EXPECT_DOUBLE_EQ(o[1].judge_from, 630);
  EXPECT_DOUBLE_EQ(o[2].judge_from, 1260 + (2520 - 1260) / 2.0);
  ASSERT_TRUE(o[2].is_long_note());
  EXPECT_DOUBLE_EQ(o[2].end_position, 5040);
  EXPECT_DOUBLE_EQ(o[3].judge_from, 5040 + (7560 - 5040) / 2.0);
  EXPECT_DOUBLE_EQ(data.last_note_position, 7560);
}

TEST(ObjectBuilderTest, BadChannelLinesAreSkipped) {
  BMSPlayData data;
  ASSERT_TRUE(
      LoadChartText("#00111\n#0011:01\n#001111:01\n#00104:01\n#00111:\n#00111::01\n#001ZZ:01\n"
                    "#00211:0100\n",
                    &data));
  // "#00111::01" still reads "01" (empty parts do not count).
  EXPECT_EQ(Positions(data.playobj_data_p1[1]), (std::vector<double>{2520, 5040}));
}

TEST(ObjectBuilderTest, LaneShuffle) {
  const std::string chart =
      "#00011:01\n#00012:02\n#00013:03\n#00014:04\n#00015:05\n"
      "#00022:06\n#00023:07\n#00024:08\n#00025:09\n#000D1:11\n";
  auto button_sound = [](BMSPlayData& d, int button) {
    const ButtonLane& b = kNineButtonLanes[static_cast<size_t>(button)];
    const PlayLane& lane = d.lane(b.side, b.lane);
    return lane.count() == 1 ? lane.objects[0].sound_id : -1;
  };
  {
    BMSPlayData data;
    ASSERT_TRUE(LoadChartText(chart, &data, 1));
    for (int button = 0; button < 9; ++button) EXPECT_EQ(button_sound(data, button), 9 - button);
    EXPECT_EQ(data.cEX_eventobject[5].count(), 1);  // mines move with their lane
    EXPECT_EQ(data.cDX_eventobject[1].count(), 0);
  }
  {
    // The process generator seeded with 1 draws 41, 18467, 6334, 26500,
    // 19169, 15724, 11478, 29358, 26962 for buttons 1..9: destination 1
    // takes button 8, then 9, 4, 5, 2, 6, 7, 3, 1.
    SeedProcessRandom(1);
    BMSPlayData data;
    ASSERT_TRUE(LoadChartText(chart, &data, 2));
    const int want[9] = {8, 9, 4, 5, 2, 6, 7, 3, 1};
    for (int button = 0; button < 9; ++button) EXPECT_EQ(button_sound(data, button), want[button]);
    EXPECT_EQ(data.cDX_eventobject[1].count(), 0);
    EXPECT_EQ(data.cDX_eventobject[4].count(), 0);
    EXPECT_EQ(data.cEX_eventobject[5].mines.at(0).id, 37);  // button 1 went to button 9
  }
  {
    BMSPlayData data;
    ASSERT_TRUE(LoadChartText(chart, &data, 5));  // unknown value: as read
    for (int button = 0; button < 9; ++button) EXPECT_EQ(button_sound(data, button), button + 1);
  }
}

TEST(ObjectBuilderTest, LineRandomDrawsFromTheGeneratorHandedIn) {
  const std::string chart =
      "#00011:01\n#00012:02\n#00013:03\n#00014:04\n#00015:05\n"
      "#00022:06\n#00023:07\n#00024:08\n#00025:09\n";
  auto sounds = [](BMSPlayData& d) {
    std::vector<int> out;
    for (const ButtonLane& b : kNineButtonLanes) {
      const PlayLane& lane = d.lane(b.side, b.lane);
      out.push_back(lane.count() == 1 ? lane.objects[0].sound_id : -1);
    }
    return out;
  };
  struct Case {
    std::vector<int> draws;  // one per button, in button order
    std::vector<int> sounds;
  } cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},  // rising draws mirror
      {{8, 7, 6, 5, 4, 3, 2, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {{5, 5, 5, 5, 5, 5, 5, 5, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},  // ties keep the order
      {{0, 0, 0, 0, 9, 0, 0, 0, 0}, {5, 1, 2, 3, 4, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SeedProcessRandom(3);
    q2test::ScratchDir dir;
    BMSPlayData data;
    q2test::ScriptedRandom script(c.draws);
    ASSERT_TRUE(
        data.Load(dir.Write("chart.bms", chart), dir.path(), nullptr, nullptr, nullptr, 2, script));
    EXPECT_EQ(sounds(data), c.sounds);
    EXPECT_EQ(script.draws(), 9u);
    SeededRandom untouched(3);
    EXPECT_EQ(ProcessRandom(), untouched.Next());
  }
  // Seeded with 1, a generator of its own shuffles as the process generator
  // seeded with 1 does (see LaneShuffle).
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText(chart, &data));
  SeededRandom own(1);
  ApplyLaneShuffle(2, &data, own);
  EXPECT_EQ(sounds(data), (std::vector<int>{8, 9, 4, 5, 2, 6, 7, 3, 1}));
}

TEST(ObjectBuilderTest, RandomChartsKeepTheModelInvariants) {
  // Lines of channel shape with random measures, channels and slot bytes
  // (including odd lengths, signs, blanks and undefined ids).
  std::mt19937 rng(4242);
  const std::string alphabet = "0000000000123ZZzaG- :+.#";
  const char* channels[] = {"01", "03", "08", "09", "99", "A0", "11", "12", "15", "21",
                            "31", "51", "52", "61", "D1", "E2", "02", "1Z", "2a"};
  for (int chart = 0; chart < 25; ++chart) {
    std::string text =
        "#BPM 140\n#LNOBJ ZZ\n#STOP01 48\n#BPM01 0\n#BPM02 200\n#00102:0.5\n#00302:-0.25\n";
    for (int line = 0; line < 150; ++line) {
      char measure[4];
      std::snprintf(measure, sizeof measure, "%03d", static_cast<int>(rng() % 6));
      std::string data;
      const int length = static_cast<int>(rng() % 17);
      for (int k = 0; k < length; ++k) data += alphabet[rng() % alphabet.size()];
      text +=
          std::string("#") + measure + channels[rng() % std::size(channels)] + ":" + data + "\n";
    }
    BMSPlayData data;
    ASSERT_TRUE(LoadChartText(text, &data));
    SCOPED_TRACE(text);
    auto sorted = [](const auto& items) {
      return std::is_sorted(items.begin(), items.end(),
                            [](const auto& a, const auto& b) { return a.position < b.position; });
    };
    EXPECT_TRUE(sorted(data.c01_bgm.items));
    EXPECT_TRUE(sorted(data.c09_stop.items));
    EXPECT_TRUE(sorted(data.c99_text.items));
    EXPECT_TRUE(sorted(data.cA0_exrank.items));
    ASSERT_GE(data.bpm_data.count(), 1);
    EXPECT_DOUBLE_EQ(data.bpm_data.items[0].position, data.chart_start);
    for (int side = 1; side <= 2; ++side) {
      for (int l = 0; l < kLaneCount; ++l) {
        const std::vector<PlayObject>& o = data.lane(side, l).objects;
        EXPECT_TRUE(sorted(o));
        EXPECT_TRUE(sorted(data.mine_lane(side, l).mines));
        for (size_t i = 0; i < o.size(); ++i) {
          EXPECT_GE(o[i].sound_id, 1);
          EXPECT_LT(o[i].sound_id, data.id_capacity);
          if (i == 0) {
            EXPECT_EQ(o[i].judge_from, data.chart_start);
            continue;
          }
          // One object per position; an object may start inside the long
          // note before it only (the removal behind a long note stops after
          // the first object it removes), otherwise judge_from lies between
          // the previous end and the object.
          EXPECT_GT(o[i].position, o[i - 1].position);
          const double previous_end = std::max(o[i - 1].position, o[i - 1].end_position);
          if (o[i].position <= previous_end) {
            EXPECT_TRUE(o[i - 1].is_long_note());
          } else {
            EXPECT_GE(o[i].judge_from, previous_end);
            EXPECT_LE(o[i].judge_from, o[i].position);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace q2
