// Charts of the keys-and-turntable layouts played through the shipped key
// files and the real input path: SDL key events on the default keys go
// through the input devices' queue, the key assignment of the chart's
// layout and the input pass, under a manual clock.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "chart/game_layout.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/input_codes.h"
#include "play/headless_play.h"
#include "play/layout_key_assign.h"
#include "play/play_option.h"
#include "play/play_session.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// The shipped default keys (DirectInput key codes) of each lane of the
// keys-and-turntable layouts: side 1 Z S X D C F V and Left Shift, side 2
// M K , L . ; / and Right Shift.
const std::map<std::pair<int, int>, int> kDefaultKeys = {
    {{1, 1}, 44}, {{1, 2}, 31}, {{1, 3}, 45}, {{1, 4}, 32}, {{1, 5}, 46}, {{1, 8}, 33},
    {{1, 9}, 47}, {{1, 6}, 42}, {{2, 1}, 50}, {{2, 2}, 37}, {{2, 3}, 51}, {{2, 4}, 38},
    {{2, 5}, 52}, {{2, 8}, 39}, {{2, 9}, 53}, {{2, 6}, 54},
};

std::string InputDir() {
  return std::string(Q2_BINARY_DIR) + "/dist/quorel2_data/settings/input";
}

// A chart at 150 BPM with notes on `lanes` (channels such as "16"): one
// note per lane in turn, eighth notes apart (measures 1 and 2), then all of
// them at once (measure 3), then a long note on the first and the last lane
// (measure 4).
std::string ChartText(const std::vector<std::string>& lanes) {
  std::string text = "#BPM 150\n#WAV01 key.wav\n";
  for (size_t i = 0; i < lanes.size(); ++i) {
    std::string slots(16, '0');
    slots[(i % 8) * 2 + 1] = '1';
    text += "#00" + std::to_string(1 + i / 8) + lanes[i] + ":" + slots + "\n";
    text += "#003" + lanes[i] + ":01\n";
  }
  for (const std::string& lane : {lanes.front(), lanes.back()}) {
    text += "#004" + std::string(1, lane[0] == '1' ? '5' : '6') + lane.substr(1) + ":0101\n";
  }
  return text;
}

struct KeyEvent {
  uint32_t clock_ms;
  int dik;
  bool down;
};

// Plays the chart text through the input devices with a press of the
// lane's default key at every note's due time (held to a long note's end,
// else 40 ms). Returns the judgement kinds by count.
BMSPlayStatus PlayWithKeys(const std::string& text, GameLayout want_layout, int* notes) {
  q2test::ScratchDir dir;
  BMSPlayData chart;
  EXPECT_TRUE(chart.Load(dir.Write("chart.bme", text), dir.path(), nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GameLayoutName(chart.info.layout), std::string(GameLayoutName(want_layout)));
  *notes = chart.notes_count;

  LayoutKeyAssign keys;
  EXPECT_EQ(keys.Load(InputDir()), kGameLayoutCount);
  ManualClock clock(100000);
  SetClock(&clock);
  CDirectInput input;
  input.Init();
  DirectInputChangeSource source(input);

  PlayOption options;
  HeadlessPlayer player(chart, options, clock.NowMs());
  player.SetKeySource(&source, keys.For(chart.info.layout));

  const ChartTimeMap times(chart);
  std::vector<KeyEvent> events;
  for (const LayoutLane& lane : GameLayoutLanes(chart.info.layout)) {
    const int dik = kDefaultKeys.at({lane.side, lane.lane});
    for (const PlayObject& note : chart.lane(lane.side, lane.lane).objects) {
      const uint32_t down = player.ClockMs(times.TimeMsAt(note.position));
      const uint32_t up =
          note.is_long_note() ? player.ClockMs(times.TimeMsAt(note.end_position)) : down + 40;
      events.push_back({down, dik, true});
      events.push_back({up, dik, false});
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.clock_ms < b.clock_ms; });
  size_t next = 0;
  player.SetStepHook([&](uint32_t clock_ms) {
    clock.Set(clock_ms);
    for (; next < events.size() && events[next].clock_ms <= clock_ms; ++next) {
      SDL_Event event{};
      event.type = events[next].down ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.keysym.scancode = static_cast<SDL_Scancode>(DikToScancode(events[next].dik));
      input.OnSdlEvent(event);
    }
  });
  EXPECT_TRUE(player.RunToEnd());
  player.Finish();
  EXPECT_EQ(next, events.size());
  SetClock(nullptr);
  return player.status();
}

TEST(LayoutKeysPlayTest, SevenKeysAndFourteenKeysArePlayedPerfectlyOnTheDefaultKeys) {
  if (!std::filesystem::exists(InputDir() + "/14KEY.xml")) {
    GTEST_SKIP() << "runtime tree not staged: " << InputDir();
  }
  struct Case {
    const char* name;
    std::vector<std::string> lanes;
    GameLayout layout;
  } cases[] = {
      {"7 keys", {"16", "11", "12", "13", "14", "15", "18", "19"}, GameLayout::k7Key},
      {"14 keys",
       {"16", "11", "12", "13", "14", "15", "18", "19", "21", "22", "23", "24", "25", "28", "29",
        "26"},
       GameLayout::k14Key},
      {"5 keys", {"16", "11", "12", "13", "14", "15"}, GameLayout::k5Key},
      {"10 keys",
       {"16", "11", "12", "13", "14", "15", "21", "22", "23", "24", "25", "26"},
       GameLayout::k10Key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int notes = 0;
    const BMSPlayStatus status = PlayWithKeys(ChartText(c.lanes), c.layout, &notes);
    EXPECT_GE(notes, static_cast<int>(c.lanes.size()) * 2);
    EXPECT_EQ(status.notes_count, notes);
    EXPECT_EQ(status.judge_count[0], notes);  // every note perfect
    EXPECT_EQ(status.max_combo, notes);
    EXPECT_EQ(status.result, 0);  // allcool
  }
}

}  // namespace
}  // namespace q2
