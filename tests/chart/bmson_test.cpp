// bmson charts: the same model and times as a chart text, lanes by mode
// hint, header mapping, sound slicing and bad documents.
#include "chart/bmson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/bms_info_data.h"
#include "chart/bms_load_sounds.h"
#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "chart/game_layout.h"
#include "platform/sound.h"
#include "platform/sound_fixtures.h"
#include "tests/chart/load_chart_text.h"

namespace q2 {
namespace {

using q2test::ScratchDir;

// Takes bmson text through three stages: ParseBmson makes a document, BmsonToInfo and
// BuildBmsonChart turn that into header data, notes and sound requests, and BMSPlayData::Load does
// the whole way from a file. This helper serves the last route by writing the text into the
// scratch directory, where Load also looks for the sounds. Positions of charts in the two formats
// are compared as milliseconds, each through the ChartTimeMap of its own chart.
bool LoadBmsonText(const ScratchDir& dir, const std::string& text, BMSPlayData* data,
                   SoundDevice* sound = nullptr) {
  const std::string path = dir.Write("chart.bmson", text);
  return data->Load(path, dir.path(), nullptr, sound, nullptr, 0);
}

// Four measures (the third 3/4) at 150 BPM, 180 from measure 1, a quarter
// stop in measure 1, keys, the scratch, a long note and a background sound.
const char kBmson[] = R"({
  "version": "1.0.0",
  "info": {"title": "same", "artist": "a", "init_bpm": 150, "resolution": 240,
           "mode_hint": "beat-7k", "level": 7, "judge_rank": 100, "total": 100},
  "lines": [{"y": 0}, {"y": 960}, {"y": 1920}, {"y": 2640}, {"y": 3600}],
  "bpm_events": [{"y": 960, "bpm": 180}],
  "stop_events": [{"y": 1440, "duration": 240}],
  "sound_channels": [
    {"name": "a.wav", "notes": [{"x": 1, "y": 0, "l": 0, "c": false},
                                {"x": 8, "y": 480, "l": 0, "c": false},
                                {"x": 2, "y": 1200, "l": 0, "c": false},
                                {"x": 6, "y": 1440, "l": 0, "c": false},
                                {"x": 7, "y": 2280, "l": 0, "c": false},
                                {"x": 3, "y": 2640, "l": 480, "c": false}]},
    {"name": "b.wav", "notes": [{"x": 0, "y": 0, "l": 0, "c": false},
                                {"y": 1680, "l": 0, "c": false}]}
  ]
})";

// The same chart in channels. With resolution 240 a 4/4 measure is 960 pulses, so y 1200 is a
// quarter into measure 1 (#00112:00010000) and y 1440 its middle (#00118:0001). #STOP01 48 is
// 48/192 of a measure, the 240 pulses of the stop event, and B4 is hexadecimal for 180. Measure 2
// has 720 pulses, so y 2280 is its middle. The pair 0101 on channel 53 starts the long note at y
// 2640 and ends it half a measure, 480 pulses, later.
const char kBms[] =
    "#TITLE same\n#ARTIST a\n#BPM 150\n#STOP01 48\n#WAV01 a.wav\n#WAV02 b.wav\n"
    "#00011:01\n#00016:0001\n#00001:02\n"
    "#00103:B4\n#00112:00010000\n#00109:0001\n#00118:0001\n#00101:00000002\n"
    "#00202:0.75\n#00219:0001\n"
    "#00353:0101\n";

TEST(BmsonTest, GivesTheSameTimesAsTheSameChartText) {
  ScratchDir dir;
  BMSPlayData bmson, bms;
  ASSERT_TRUE(LoadBmsonText(dir, kBmson, &bmson));
  ASSERT_TRUE(q2test::LoadChartText(dir, kBms, &bms));
  // Both maps are built after loading, since they work from the tempo and stop data of the
  // finished charts.
  const ChartTimeMap a(bmson), b(bms);

  EXPECT_EQ(bmson.notes_count, bms.notes_count);
  EXPECT_DOUBLE_EQ(bmson.initial_bpm, bms.initial_bpm);
  // Equal counts are asserted, not just expected, because the loop indexes both lists with the
  // count of one.
  ASSERT_EQ(bmson.bpm_data.count(), bms.bpm_data.count());
  for (int i = 0; i < bms.bpm_data.count(); ++i) {
    EXPECT_NEAR(a.TimeMsAt(bmson.bpm_data.items[i].position),
                b.TimeMsAt(bms.bpm_data.items[i].position), 0.001);
    EXPECT_DOUBLE_EQ(bmson.bpm_data.items[i].bpm, bms.bpm_data.items[i].bpm);
  }
  // StopDurationMs(0) below needs a stop to exist in each chart. The stop is a quarter at 180 BPM,
  // about 333.3 ms.
  ASSERT_EQ(bmson.c09_stop.count(), 1);
  ASSERT_EQ(bms.c09_stop.count(), 1);
  EXPECT_NEAR(a.StopDurationMs(0), b.StopDurationMs(0), 0.001);
  ASSERT_EQ(bmson.c01_bgm.count(), bms.c01_bgm.count());
  for (int i = 0; i < bms.c01_bgm.count(); ++i) {
    EXPECT_NEAR(a.TimeMsAt(bmson.c01_bgm.items[i].position),
                b.TimeMsAt(bms.c01_bgm.items[i].position), 0.001);
  }
  // Both sides are walked although the chart plays on side 1 only, so a note put on side 2 by
  // mistake shows up as a count that differs.
  for (int side = 1; side <= 2; ++side) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
      const PlayLane& x = bmson.lane(side, lane);
      const PlayLane& y = bms.lane(side, lane);
      ASSERT_EQ(x.count(), y.count()) << side << "/" << lane;
      for (int i = 0; i < x.count(); ++i) {
        const PlayObject& o = x.objects[i];
        const PlayObject& p = y.objects[i];
        EXPECT_NEAR(a.TimeMsAt(o.position), b.TimeMsAt(p.position), 0.001);
        EXPECT_EQ(o.is_long_note(), p.is_long_note());
        // The end is compared only for long notes, after the line above has checked that both
        // charts agree on which notes are long.
        if (o.is_long_note()) {
          EXPECT_NEAR(a.TimeMsAt(o.end_position), b.TimeMsAt(p.end_position), 0.001);
        }
        EXPECT_NEAR(a.TimeMsAt(o.judge_from), b.TimeMsAt(p.judge_from), 0.001);
      }
    }
  }
  EXPECT_NEAR(a.TimeMsAt(bmson.chart_end), b.TimeMsAt(bms.chart_end), 0.001);
  // Measure starts are compared directly, not as times. Five values cover the four measures and
  // the end of the last one, which the bmson gives as its fifth line at y 3600.
  for (int m = 0; m < 5; ++m) EXPECT_DOUBLE_EQ(bmson.measure_start[m], bms.measure_start[m]);
  EXPECT_EQ(bmson.info.title, "same");
  // The scratch (x 8) is lane 6, key 6 lane 8, key 7 lane 9.
  EXPECT_EQ(bmson.lane(1, 6).count(), 1);
  EXPECT_EQ(bmson.lane(1, 8).count(), 1);
  EXPECT_EQ(bmson.lane(1, 9).count(), 1);
}

TEST(BmsonTest, LanesFollowTheModeHint) {
  struct Case {
    const char* hint;
    int64_t x;
    bool plays;
    int side, lane;
  };
  // Lane 6 is the scratch, so keys 6 and 7 go to lanes 8 and 9. In the two-sided beat modes x 9
  // and up belong to side 2: 13 is its key 5 and 16 its scratch, while 15 is its key 7, which
  // beat-14k has and beat-10k lacks. popn-9k puts x 6 to 9 on side 2 from lane 2. popn-5k uses the
  // middle five of those buttons, so its x 1 is button 3 and its x 5 button 7, side 2 lane 3. An
  // empty hint reads as beat-7k.
  const Case cases[] = {
      {"beat-7k", 1, true, 1, 1},    {"beat-7k", 5, true, 1, 5},   {"beat-7k", 6, true, 1, 8},
      {"beat-7k", 8, true, 1, 6},    {"beat-7k", 9, false, 0, 0},  {"", 7, true, 1, 9},
      {"beat-5k", 6, false, 0, 0},   {"beat-5k", 8, true, 1, 6},   {"beat-10k", 13, true, 2, 5},
      {"beat-10k", 15, false, 0, 0}, {"beat-10k", 16, true, 2, 6}, {"beat-14k", 15, true, 2, 9},
      {"popn-9k", 1, true, 1, 1},    {"popn-9k", 6, true, 2, 2},   {"popn-9k", 9, true, 2, 5},
      {"popn-9k", 10, false, 0, 0},  {"popn-5k", 1, true, 1, 3},   {"popn-5k", 5, true, 2, 3},
      {"popn-5k", 6, false, 0, 0},   {"beat-7k", 0, false, 0, 0},  {"beat-7k", -1, false, 0, 0},
  };
  for (const Case& c : cases) {
    int side = 0, lane = 0;
    ASSERT_EQ(BmsonLane(c.hint, c.x, &side, &lane), c.plays) << c.hint << " " << c.x;
    // For a lane that does not play only the return value counts; the zeros in the table are
    // fillers and are not compared.
    if (!c.plays) continue;
    EXPECT_EQ(side, c.side) << c.hint << " " << c.x;
    EXPECT_EQ(lane, c.lane) << c.hint << " " << c.x;
  }
}

TEST(BmsonTest, ModeHintNamesTheLayout) {
  EXPECT_STREQ(BmsonLayoutName("beat-5k"), "5k");
  EXPECT_STREQ(BmsonLayoutName("beat-7k"), "7k");
  EXPECT_STREQ(BmsonLayoutName("beat-10k"), "10k");
  EXPECT_STREQ(BmsonLayoutName("beat-14k"), "14k");
  // Both popn modes share the nine-button layout, five buttons being a part of it. A hint that is
  // not known gives an empty name, not a null pointer, just as an empty hint does.
  EXPECT_STREQ(BmsonLayoutName("popn-5k"), "9b");
  EXPECT_STREQ(BmsonLayoutName("popn-9k"), "9b");
  EXPECT_STREQ(BmsonLayoutName("keyboard-24k"), "");
  EXPECT_STREQ(BmsonLayoutName(""), "");
}

TEST(BmsonTest, ModeHintChoosesTheLayoutElseTheLanesDo) {
  struct Case {
    const char* hint;
    const char* notes;
    GameLayout layout;
  };
  // The first five rows name the layout by the hint: a single note on x 1 would fit several
  // layouts, so the lanes alone could not give these results. Without a hint the scratch, x 8,
  // does not count as a key beyond the fifth, so that row stays at 5 keys, while x 7 makes it 7.
  const Case cases[] = {
      {"beat-7k", R"({"x": 1, "y": 0})", GameLayout::k7Key},
      {"beat-5k", R"({"x": 1, "y": 0})", GameLayout::k5Key},
      {"beat-14k", R"({"x": 1, "y": 0})", GameLayout::k14Key},
      {"beat-10k", R"({"x": 1, "y": 0})", GameLayout::k10Key},
      {"popn-5k", R"({"x": 1, "y": 0})", GameLayout::kNineButton},
      {"popn-9k", R"({"x": 9, "y": 0})", GameLayout::kNineButton},
      // No hint: found from the lanes (a long note on key 6 makes it 7 keys).
      {"", R"({"x": 1, "y": 0}, {"x": 6, "y": 240, "l": 240})", GameLayout::k7Key},
      {"", R"({"x": 1, "y": 0}, {"x": 8, "y": 240})", GameLayout::k5Key},
      {"", R"({"x": 1, "y": 0}, {"x": 7, "y": 240})", GameLayout::k7Key},
  };
  for (const Case& c : cases) {
    // The notes are pasted between the array brackets, so a row may hold several objects separated
    // by commas.
    const std::string text = std::string(R"({"info": {"mode_hint": ")") + c.hint +
                             R"("}, "sound_channels": [{"name": "s", "notes": [)" + c.notes +
                             "]}]}";
    ScratchDir dir;
    BMSPlayData data;
    ASSERT_TRUE(LoadBmsonText(dir, text, &data)) << text;
    EXPECT_EQ(data.info.layout, c.layout) << c.hint << " " << c.notes;
    BmsonDocument d;
    // The full load above and the header-only route here decide the layout separately, and the
    // song list would disagree with the play screen if they differed.
    ASSERT_TRUE(ParseBmson(text, &d, nullptr));
    BMSInfoData info;
    BmsonToInfo(d, &info);
    EXPECT_EQ(info.layout, c.layout) << c.hint << " " << c.notes;
  }
}

TEST(BmsonTest, HeaderMapsRankTotalAndDifficulty) {
  BmsonDocument d;
  ASSERT_TRUE(ParseBmson(R"({"info": {"title": "T", "subartists": ["s1", 5, "s2"],
      "chart_name": "Hyper", "level": 12, "init_bpm": 0, "judge_rank": 50, "total": 200,
      "mode_hint": "popn-9k", "eyecatch_image": "e.png", "back_image": "b.png",
      "preview_music": "p.ogg"},
      "bpm_events": [{"y": 10, "bpm": 200}, {"y": 20, "bpm": 90}],
      "sound_channels": [{"name": "x.wav", "notes": [{"x": 3, "y": 0, "l": 96}]}]})",
                         &d, nullptr));
  BMSInfoData info;
  BmsonToInfo(d, &info);
  EXPECT_EQ(info.title, "T");
  // The number 5 between the two names is no string and is skipped without leaving a gap, so "s2"
  // becomes the second subartist.
  EXPECT_EQ(info.subartist1, "s1");
  EXPECT_EQ(info.subartist2, "s2");
  EXPECT_EQ(info.difficulty, 3);
  EXPECT_EQ(info.playlevel, 12);
  // An init_bpm of 0 is no usable tempo and gives the default of 130. The range then comes from
  // the events, 90 and 200, which lie on both sides of it.
  EXPECT_DOUBLE_EQ(info.bpm_default, 130);
  EXPECT_DOUBLE_EQ(info.bpm_min, 90);
  EXPECT_DOUBLE_EQ(info.bpm_max, 200);
  // judge_rank is a percentage here: 50 becomes 0.5.
  EXPECT_DOUBLE_EQ(info.rank, 0.5);
  EXPECT_EQ(info.lanetype, "popn-9k");
  EXPECT_EQ(info.stagefile_filename, "e.png");
  EXPECT_EQ(info.backbmp_filename, "b.png");
  EXPECT_EQ(info.demo_filename, "p.ogg");
  // The header data also looks at the notes: one with a length above 0, here l 96, sets the flag.
  EXPECT_TRUE(info.use_longnote);

  ScratchDir dir;
  BMSPlayData strict, usual;
  ASSERT_TRUE(LoadBmsonText(dir, R"({"info": {"judge_rank": 500, "total": 200}})", &strict));
  // 500 percent would be 5.0, but the rank stops at 2.0. The total of 200 is stored as 6.0.
  EXPECT_DOUBLE_EQ(strict.initial_rank, 2.0);
  EXPECT_DOUBLE_EQ(strict.total, 6.0);
  ASSERT_TRUE(LoadBmsonText(dir, R"({"info": {"judge_rank": 0, "total": -5}})", &usual));
  // Zero and negative values do not reach the game: the rank falls back to 1.0 and the total to
  // 3.0, half of what 200 gives above.
  EXPECT_DOUBLE_EQ(usual.initial_rank, 1.0);
  EXPECT_DOUBLE_EQ(usual.total, 3.0);
}

TEST(BmsonTest, BadDocumentsFailQuietlyAndBadFieldsAreSkipped) {
  ScratchDir dir;
  // An object left open, a key without a value, text after the end and a comma before a closing
  // bracket: each makes the whole document fail.
  for (const char* bad : {"{", "{\"info\": }", "{} trailing", "{\"a\": [1, 2,]}"}) {
    BMSPlayData data;
    EXPECT_FALSE(LoadBmsonText(dir, bad, &data)) << bad;
  }
  BMSPlayData data;
  std::string deep = "{\"a\":";
  // 100000 open brackets have to end in a plain failure; a parser that recursed without a limit
  // would run out of stack here.
  for (int i = 0; i < 100000; ++i) deep += "[";
  EXPECT_FALSE(LoadBmsonText(dir, deep, &data));
  // These 40 arrays are properly closed, so only the limit on nesting can refuse them.
  deep = "{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}";
  BmsonDocument d;
  EXPECT_FALSE(ParseBmson(deep, &d, nullptr));

  // Well-formed JSON with wrong contents loads. The three tempo events go for a negative y, a y
  // that is a string and a y far out of range. Of the notes, the one at y -5 and the bare 7 go;
  // the entry 3 and the channel whose notes are an object give nothing.
  ASSERT_TRUE(LoadBmsonText(dir, R"({"info": "x", "lines": 5, "bpm_events": [{"y": -1, "bpm": 200},
      {"y": "3", "bpm": 1}, {"y": 1e300, "bpm": 1}],
      "sound_channels": [{"name": "n", "notes": [{"x": 1, "y": -5}, {"x": 1.5, "y": 0},
      {"x": 2, "y": 240, "l": "long", "c": 1}, 7]}, 3, {"notes": {}}]})",
                            &data));
  EXPECT_EQ(data.bpm_data.count(), 1);  // only the start tempo
  // A lane that is no integer reads as none (a background sound); a length
  // or a continuation flag of the wrong type as absent.
  EXPECT_EQ(data.notes_count, 1);
  EXPECT_EQ(data.c01_bgm.count(), 1);
  EXPECT_FALSE(data.lane(1, 2).objects.at(0).is_long_note());
}

// Two notes share one sound: the first plays its first half second, the
// second (c true) the rest from there; a third without c plays it whole.
TEST(BmsonTest, ContinuedNotesSliceTheirChannelsSound) {
  ScratchDir dir;
  // One second of a ramp, so that every frame is told apart.
  std::string pcm;
  // Values below 30000 stay positive as 16-bit samples. A value of 22050 or more up to 29999
  // occurs once in the 44100 frames, which is what fixes the start of the second slice below.
  for (int i = 0; i < kSoundRate; ++i) {
    const uint16_t v = static_cast<uint16_t>(i % 30000);
    for (int channel = 0; channel < 2; ++channel) q2test::PutLe(&pcm, v, 2);
  }
  dir.Write("s.wav", q2test::MakeWav(q2test::kWavPcm, 16, 2, kSoundRate, pcm));
  auto device = SoundDevice::CreateSilent();
  BMSPlayData data;
  // At 120 BPM a quarter, 240 pulses when no resolution is given, lasts 500 ms. The notes
  // therefore fall at 0, 500, 1000 and 2000 ms.
  ASSERT_TRUE(LoadBmsonText(dir, R"({"info": {"init_bpm": 120},
      "sound_channels": [{"name": "s.wav", "notes": [
        {"x": 1, "y": 0, "c": false}, {"x": 2, "y": 240, "c": true},
        {"x": 3, "y": 480, "c": false}, {"x": 4, "y": 960, "c": true}]}]})",
                            &data, device.get()));
  ASSERT_EQ(data.lane(1, 1).count(), 1);
  const int first = data.lane(1, 1).objects[0].sound_id;
  const int second = data.lane(1, 2).objects[0].sound_id;
  const int third = data.lane(1, 3).objects[0].sound_id;
  const int fourth = data.lane(1, 4).objects[0].sound_id;
  EXPECT_NE(first, second);
  // Both start at the beginning of the sound but end at different points, 500 ms and 1000 ms, so
  // they cannot share an id.
  EXPECT_NE(first, third);
  ASSERT_TRUE(data.sound(first) && data.sound(second) && data.sound(third));
  EXPECT_EQ(data.sound(first)->frames(), kSoundRate / 2u);   // 0..500 ms
  EXPECT_EQ(data.sound(second)->frames(), kSoundRate / 2u);  // 500 ms to the end
  // The third plays the part up to the fourth (1 s later: the whole sound),
  // and the fourth continues past the end: nothing left to play.
  EXPECT_EQ(data.sound(third)->frames(), static_cast<uint32_t>(kSoundRate));
  // The note keeps an id though no sound stands behind it, so whoever plays notes must expect null
  // here.
  EXPECT_EQ(data.sound(fourth), nullptr);

  // The second note's voice starts at frame 22050 of the sound.
  data.sound(second)->Restart();
  // Frames are stereo and interleaved: 64 frames need 128 samples, and index 2 * i below picks the
  // left one.
  std::vector<int16_t> out(2 * 64);
  ASSERT_TRUE(device->MixForTest(out.data(), 64));
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(static_cast<uint16_t>(out[2 * i]),
              static_cast<uint16_t>((kSoundRate / 2 + i) % 30000));
  }
}

TEST(BmsonTest, SlicesOfOneDocumentAreRequestedOnce) {
  BmsonDocument d;
  ASSERT_TRUE(ParseBmson(R"({"info": {"init_bpm": 120}, "sound_channels": [
      {"name": "s.wav", "notes": [{"x": 1, "y": 0}, {"x": 2, "y": 0}, {"x": 3, "y": 240, "c": true}]},
      {"name": "t.wav", "notes": [{"x": 0, "y": 0}]}]})",
                         &d, nullptr));
  BMSPlayData data;
  std::vector<ChartSoundRequest> requests;
  // Building needs no sound files: it gives out ids and lists what is to be loaded, one request
  // for each file with its slices inside.
  BuildBmsonChart(d, &data, &requests);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].file, "s.wav");
  EXPECT_LT(requests[0].id, 0);  // nothing plays the whole sound
  // Three notes make two slices: x 1 and x 2 both play 0 to 500 ms, and x 3 continues from there.
  ASSERT_EQ(requests[0].slices.size(), 2u);
  EXPECT_DOUBLE_EQ(requests[0].slices[0].begin_ms, 0);
  EXPECT_DOUBLE_EQ(requests[0].slices[0].end_ms, 500);
  EXPECT_DOUBLE_EQ(requests[0].slices[1].begin_ms, 500);
  // A negative end means up to the end of the sound, whose length is not known at this stage.
  EXPECT_LT(requests[0].slices[1].end_ms, 0);
  // Notes at one position share the stretch.
  EXPECT_EQ(data.lane(1, 1).objects[0].sound_id, data.lane(1, 2).objects[0].sound_id);
  EXPECT_EQ(requests[1].file, "t.wav");
  EXPECT_GT(requests[1].id, 0);
  // A sound without continued notes is asked for whole, by a positive id and with no slices.
  EXPECT_TRUE(requests[1].slices.empty());
  ASSERT_EQ(data.c01_bgm.count(), 1);
  EXPECT_EQ(data.c01_bgm.items[0].sound_id, requests[1].id);
}

TEST(BmsonTest, HeaderScanReadsABmsonFile) {
  ScratchDir dir;
  const std::string path = dir.Write("x.bmson", kBmson);
  BMSInfoData info;
  // The scan reads notes and tempo events too: 180 comes from the event at y 960, and the long
  // note flag from the note with l 480.
  ASSERT_TRUE(info.ScanHeader("x.bmson", dir.path(), nullptr, "", false));
  EXPECT_EQ(info.title, "same");
  EXPECT_EQ(info.playlevel, 7);
  EXPECT_DOUBLE_EQ(info.bpm_min, 150);
  EXPECT_DOUBLE_EQ(info.bpm_max, 180);
  EXPECT_TRUE(info.use_longnote);
  EXPECT_EQ(info.bms_hash.size(), 40u);
  dir.Write("bad.bmson", "{ nope");
  EXPECT_FALSE(info.ScanHeader("bad.bmson", dir.path(), nullptr, "", false));
}

}  // namespace
}  // namespace q2
