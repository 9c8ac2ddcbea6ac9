/*
 * Drives a settings screen through key presses and timed device inputs, then checks both what the
 * screen reports and what it wrote to disk. The fixture provides a scratch settings folder with a
 * nine-button key file. Press moves the selected row and changes values through Key, while Input
 * feeds the raw codes that key capture and calibration listen to. Saved files are read back with
 * PlayKeyAssign or LoadGameSettings, so a change held only in memory fails. The selected row
 * depends on the presses before it, so the order of calls within a test matters.
 */
#include "skin/settings_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/bms_play_data.h"
#include "library/game_settings.h"
#include "play/headless_play.h"
#include "play/judge_kind.h"
#include "play/lane_key_mapper.h"
#include "play/play_option.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using S = SettingsScreen;

constexpr int kDikQ = 0x10;
constexpr int kDikS = 0x1F;
constexpr int kDikDelete = 0xD3;

// Channel 11 starts with a keyboard code and a pad code, channel 12 with 31, which is kDikS
// (0x1F). The tests rely on both: one replaces only the keyboard code of lane 1, another takes S
// away from lane 2.
constexpr char kNineButtons[] =
    "<?xml version=\"1.0\"?>\n<!-- shipped -->\n<input><input_list>\n"
    "<line ch=\"11\"><dxi_index>30</dxi_index><dxi_index>282</dxi_index></line>\n"
    "<line ch=\"12\"><dxi_index>31</dxi_index></line>\n"
    "</input_list></input>\n";

class SettingsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("settings/input/9BUTTON.xml", kNineButtons); }
  std::string SettingsDir() const { return dir_.Path("settings"); }
  // Presses `key` `times` times.
  static void Press(S* screen, int key, int times = 1, uint32_t now = 1000, bool shift = false) {
    // The repeats all carry the same time, which matters where a press starts a capture or a
    // calibration.
    for (int i = 0; i < times; ++i) screen->Key(key, shift, now);
  }

  q2test::ScratchDir dir_;
};

TEST_F(SettingsScreenTest, AReboundKeyIsSavedAndPlaysTheLane) {
  S screen(SettingsDir());
  ASSERT_EQ(screen.layouts().size(), 1u);  // only 9b has a key file here
  Press(&screen, S::kVkDown, 2);           // lane 1 (channel 11)
  Press(&screen, S::kVkReturn, 1, 1000);
  ASSERT_TRUE(screen.capturing());
  // Carries the same time, 1000, as the Return that started the capture. Were it taken, lane 1
  // would be bound to Enter and the wait would end here.
  screen.Input({1000, 0x1C, true});  // the Enter that opened the wait
  EXPECT_TRUE(screen.capturing());
  screen.Input({1200, kDikQ, true});
  EXPECT_FALSE(screen.capturing());
  // Rows 0 and 1 are the page and the layout, so lane 1 is row 2. Q replaces keyboard code 30,
  // while pad code 282 stays in the second slot.
  EXPECT_EQ(screen.Rows()[2].value, "Q, Pad 1 Button 0");

  PlayKeyAssign keys;
  ASSERT_TRUE(keys.Load(screen.key_file_path(0)));
  EXPECT_EQ(keys.Codes(1, 1), (PlayKeyAssign::LaneCodes{kDikQ, 282, -1, -1}));
  EXPECT_NE(q2test::ReadFileBytes(screen.key_file_path(0)).find("<!-- shipped -->"),
            std::string::npos);

  // Q, through the saved assignment, presses lane 1 of side 1 and judges
  // its note.
  LaneKeyMapper mapper(keys);
  std::vector<LaneChange> lanes;
  mapper.Map({5, kDikQ, true}, &lanes);
  ASSERT_EQ(lanes.size(), 1u);
  // At 120 BPM a beat lasts 500 ms and a four-beat measure 2000 ms. The note opens measure 001 on
  // channel 11, so it is due at 2000 ms, exactly when the press below arrives.
  const std::string chart_path =
      dir_.Write("chart/one.bms", "#BPM 120\n#WAV01 none.wav\n#00111:01\n");
  BMSPlayData chart;
  ASSERT_TRUE(chart.Load(chart_path, dir_.Path("chart"), nullptr, nullptr, nullptr, 0));
  HeadlessPlaySettings play;
  play.presses = {{2000, lanes[0].side, lanes[0].lane, true},
                  {2050, lanes[0].side, lanes[0].lane, false}};
  PlayOption options;
  HeadlessPlayResult result;
  std::string error;
  ASSERT_TRUE(RunHeadlessPlay(chart, options, play, &result, &error)) << error;
  ASSERT_EQ(result.judgements.size(), 1u);
  EXPECT_EQ(result.judgements[0].kind, kJudgePerfect);
}

TEST_F(SettingsScreenTest, AKeyMovesFromTheLaneThatHadItAndEscAndDeleteWork) {
  S screen(SettingsDir());
  Press(&screen, S::kVkDown, 2);
  Press(&screen, S::kVkReturn, 1, 1000);
  screen.Input({1100, kDikS, true});  // S belonged to lane 2
  // Loads the key file anew on each call, so the checks see what was written and not the screen's
  // own state.
  auto saved = [&] {
    PlayKeyAssign keys;
    EXPECT_TRUE(keys.Load(screen.key_file_path(0)));
    return keys;
  };
  EXPECT_EQ(saved().Codes(1, 1)[0], kDikS);
  // Giving S to lane 1 empties its slot in lane 2; -1 marks an empty slot.
  EXPECT_EQ(saved().Codes(1, 2)[0], -1);

  Press(&screen, S::kVkReturn, 1, 2000);
  screen.Input({2100, kDikEscape, true});  // cancels
  EXPECT_FALSE(screen.capturing());
  EXPECT_EQ(saved().Codes(1, 1)[0], kDikS);

  Press(&screen, S::kVkReturn, 1, 3000);
  screen.Input({3100, kDikDelete, true});  // clears the lane
  // Delete empties the whole lane, including pad code 282, which the earlier rebinding had kept.
  EXPECT_EQ(saved().Codes(1, 1), (PlayKeyAssign::LaneCodes{-1, -1, -1, -1}));
  EXPECT_EQ(screen.Rows()[2].value, "-");
}

TEST_F(SettingsScreenTest, AChangedSettingReadsBackFromSystemXml) {
  dir_.Write("settings/system.xml", "<system><!-- mine --><seal_offset>12</seal_offset></system>");
  S screen(SettingsDir());
  Press(&screen, S::kVkRight, 2);  // page: sound
  ASSERT_EQ(screen.page(), S::Page::kSound);
  Press(&screen, S::kVkDown);  // master volume
  // Three steps of 5 take the volume from 100 to 85.
  Press(&screen, S::kVkLeft, 3);
  Press(&screen, S::kVkDown, 3);  // audio buffer
  Press(&screen, S::kVkLeft);
  // Down was pressed 1 + 3 times, so four Ups return to row 0, where Right turns the page instead
  // of changing a setting.
  Press(&screen, S::kVkUp, 4);  // page row
  Press(&screen, S::kVkRight);  // display
  Press(&screen, S::kVkDown, 3);
  Press(&screen, S::kVkReturn);  // full screen on
  // Three volume steps, one buffer step and one full-screen toggle save once each: 3 + 1 + 1 = 5.
  // Moving between rows and pages saves nothing.
  EXPECT_EQ(screen.saved_count(), 5);

  GameSettings read;
  ASSERT_TRUE(LoadGameSettings(screen.system_xml_path(), &read));
  EXPECT_EQ(read, screen.settings());
  EXPECT_EQ(read.master_volume, 85);
  EXPECT_EQ(read.audio_buffer_frames, 128);
  EXPECT_TRUE(read.fullscreen);
  const std::string text = q2test::ReadFileBytes(screen.system_xml_path());
  EXPECT_NE(text.find("<!-- mine -->"), std::string::npos) << text;
  EXPECT_NE(text.find("<seal_offset>12</seal_offset>"), std::string::npos) << text;
}

TEST_F(SettingsScreenTest, AValueOutOfRangeIsRefusedWithItsRange) {
  S screen(SettingsDir(), S::Page::kOffsets);
  Press(&screen, S::kVkDown);  // judge offset
  Press(&screen, S::kVkReturn);
  ASSERT_TRUE(screen.typing());
  // Types -1200 and confirms it. The entry lies below -1000 and is dropped whole rather than
  // clamped, so the offset stays 0.
  for (int key : {S::kVkMinus, int('1'), int('2'), int('0'), int('0'), S::kVkReturn}) {
    Press(&screen, key);
  }
  EXPECT_EQ(screen.settings().judge_offset_ms, 0);
  EXPECT_NE(screen.message().find("-1000 to 1000"), std::string::npos) << screen.message();
  EXPECT_EQ(q2test::ReadFileBytes(screen.system_xml_path()), "");  // nothing written

  Press(&screen, S::kVkReturn);
  // Ends at -35, so none of the refused digits carry over into the new entry, and the accepted
  // value clears the message.
  for (int key : {S::kVkMinus, int('3'), int('5'), S::kVkReturn}) Press(&screen, key);
  EXPECT_EQ(screen.settings().judge_offset_ms, -35);
  EXPECT_TRUE(screen.message().empty());

  // Stepping past the end of a volume is refused the same way.
  S sound(SettingsDir(), S::Page::kSound);
  Press(&sound, S::kVkDown);
  Press(&sound, S::kVkRight);
  EXPECT_EQ(sound.settings().master_volume, 100);
  EXPECT_NE(sound.message().find("0 to 100"), std::string::npos) << sound.message();
}

TEST_F(SettingsScreenTest, CalibrationOffersTheMeanOfItsPresses) {
  S screen(SettingsDir(), S::Page::kOffsets);
  Press(&screen, S::kVkDown, 3);  // calibration
  Press(&screen, S::kVkReturn, 1, 10000);
  ASSERT_TRUE(screen.calibrating());
  const uint32_t first = 10000 + S::kLeadInMs;
  // Asks for beats up to first + 1000 and gets only first and first + 500: the interval is 500 ms
  // and the end of the range is left out.
  const std::vector<uint32_t> beats = screen.BeatsBetween(10000, first + 2 * S::kBeatIntervalMs);
  EXPECT_EQ(beats, (std::vector<uint32_t>{first, first + 500}));
  EXPECT_TRUE(screen.BeatFlash(first + 20));
  EXPECT_FALSE(screen.BeatFlash(first + 200));

  screen.Input({10005, 0x1C, true});  // far before the first beat: ignored
  // 16 presses, late by 18 and 22 ms in turn: 20 ms on average.
  for (int i = 0; i < S::kCalibrationPresses; ++i) {
    const uint32_t beat = first + static_cast<uint32_t>(i) * S::kBeatIntervalMs;
    // Even presses are 18 ms late and odd ones 22 ms, eight of each: (8 * 18 + 8 * 22) / 16 = 20.
    // The releases at 60 ms must not enter the mean.
    screen.Input({beat + (i % 2 ? 22u : 18u), 0x39, true});
    screen.Input({beat + 60, 0x39, false});
  }
  EXPECT_FALSE(screen.calibrating());
  EXPECT_NE(screen.Rows()[3].value.find("+20 ms"), std::string::npos) << screen.Rows()[3].value;
  // The last press ended the calibration by itself. This Return, on the same row, takes the
  // offered mean as the judge offset and saves it.
  Press(&screen, S::kVkReturn, 1, 30000);
  EXPECT_EQ(screen.settings().judge_offset_ms, 20);
  GameSettings read;
  ASSERT_TRUE(LoadGameSettings(screen.system_xml_path(), &read));
  EXPECT_EQ(read.judge_offset_ms, 20);
}

TEST_F(SettingsScreenTest, EveryLayoutWithAKeyFileIsOffered) {
  // The list holds no lines, so binding a lane has to add one to the file and not just edit it.
  dir_.Write("settings/input/14KEY.xml", "<input><input_list/></input>");
  S screen(SettingsDir());
  ASSERT_EQ(screen.layouts().size(), 2u);
  Press(&screen, S::kVkDown);
  Press(&screen, S::kVkRight);
  EXPECT_EQ(screen.layouts()[static_cast<size_t>(screen.layout_index())]->name, "14k");
  // The page and layout rows come before the 16 lanes of 14k. From row 1, sixteen Downs therefore
  // reach row 17, the last one.
  EXPECT_EQ(screen.Rows().size(), 2u + 16u);
  Press(&screen, S::kVkDown, 16);  // the last lane, 2P S
  Press(&screen, S::kVkReturn, 1, 1000);
  screen.Input({1001, ControllerButtonCode(1, 4), true});
  PlayKeyAssign keys;
  ASSERT_TRUE(keys.Load(screen.key_file_path(1)));
  // Side and lane do not follow the row count: the sixteenth lane row is stored as side 2, lane 6.
  EXPECT_EQ(keys.Codes(2, 6)[0], ControllerButtonCode(1, 4));
}

}  // namespace
}  // namespace q2
