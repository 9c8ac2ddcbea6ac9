// The play skin: reading its document, the play-time animation rules and
// the play screen drawn on the software renderer.
#include "skin/play_skin.h"

#include <gtest/gtest.h>

#include "chart/chart_timing.h"
#include "play/bms_play_status.h"
#include "play/headless_play.h"
#include "play/judge_kind.h"
#include "play/key_script.h"
#include "play/play_context.h"
#include "play/play_frame.h"
#include "play/play_option.h"
#include "skin/play_skin_fixture.h"
#include "tests/skin/alloc_counter.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using namespace q2test;

constexpr int kJudgeY = 600;

class PlayScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::CreateOffscreen();
    ASSERT_NE(device_, nullptr);
    dir_.Write("skin/.keep", "");
    ASSERT_TRUE(WritePng(PlaySkinPicture(), dir_.Path("skin/play.png")));
  }

  std::unique_ptr<PlaySkin> LoadSkin(const std::string& extra = "") {
    const std::string path = dir_.Write("skin/play.xml", PlaySkinXml(extra));
    auto skin = std::make_unique<PlaySkin>(path, dir_.Path("work"), device_.get());
    skin->SetLaneLists({1, 2, 3, 4, 5}, {2, 3, 4, 5});
    skin->ResetForPlay(2, 0);
    skin->InitBeatSync(1000, 1);
    return skin;
  }

  void AddNote(int side, int lane, double position, double end = 0) {
    PlayObject note;
    note.position = position;
    note.end_position = end;
    chart_.lane(side, lane).objects.push_back(note);
  }

  ArgbImage Draw(PlaySkin& skin, double now_position, double scroll = 1.0) {
    frame_.chart = &chart_;
    frame_.position = now_position;
    frame_.scroll_multiplier = scroll;
    device_->BeginFrame();
    skin.DrawPlayScreen(frame_);
    ArgbImage canvas;
    EXPECT_TRUE(device_->ReadPixels(&canvas));
    return canvas;
  }

  // The first row (from the top) in column x whose colour is `colour`; -1.
  static int FirstRow(const ArgbImage& canvas, int x, uint32_t colour, int from = 0) {
    for (int y = from; y < canvas.height; ++y) {
      if (canvas.at(x, y) == colour) return y;
    }
    return -1;
  }

  q2test::ScratchDir dir_;
  std::unique_ptr<GraphicsDevice> device_;
  BMSPlayData chart_;
  PlayFrame frame_;
  BMSPlayStatus& status_ = frame_.status;
};

TEST_F(PlayScreenTest, NotesScrollByMeasuresWhateverTheTempo) {
  auto skin = LoadSkin();
  AddNote(1, 1, 2520);
  // Lane 1 of side 1: x 100 + 30.
  ArgbImage canvas = Draw(*skin, 0, 1.0);
  EXPECT_EQ(FirstRow(canvas, 135, kNoteColour), kJudgeY - 252);
  canvas = Draw(*skin, 0, 2.0);
  EXPECT_EQ(FirstRow(canvas, 135, kNoteColour), kJudgeY - 504);
  // A fractional position moves the note by the rounded distance.
  canvas = Draw(*skin, 100.4, 1.0);
  EXPECT_EQ(FirstRow(canvas, 135, kNoteColour), kJudgeY - 242);
  EXPECT_EQ(FirstRow(canvas, 130, kJudgeBarColour), kJudgeY);
}

TEST_F(PlayScreenTest, BandTopStopsTheLaneBandBottomSkips) {
  auto skin = LoadSkin();
  // Band top 50 is 550 px above the judge line: position 5500 sits on it.
  AddNote(1, 2, -600);  // y 660: below the band bottom (650), skipped
  AddNote(1, 2, 1000);  // y 500: drawn
  AddNote(1, 2, 5500);  // y 50: exactly on the band top, drawn
  AddNote(1, 2, 5510);  // y 49: above, stops the lane
  AddNote(1, 3, 5510);
  ArgbImage canvas = Draw(*skin, 0);
  EXPECT_EQ(canvas.at(165, 660), 0xFF000000u);
  EXPECT_EQ(canvas.at(165, 500), kNoteColour);
  EXPECT_EQ(canvas.at(165, 50), kNoteColour);
  EXPECT_NE(canvas.at(165, 49), kNoteColour);
  EXPECT_NE(canvas.at(195, 49), kNoteColour);
}

TEST_F(PlayScreenTest, LongNotesBodyCapsAndHeldBottom) {
  auto skin = LoadSkin();
  // Lane 4: start 1000 (y 500), end 2000 (y 400).
  AddNote(1, 4, 1000, 2000);
  ArgbImage canvas = Draw(*skin, 0);
  const int x = 100 + 4 * 30 + 5;
  EXPECT_EQ(FirstRow(canvas, x, kLongTopColour), 400);
  EXPECT_EQ(canvas.at(x, 410), kLongCentreColour);
  EXPECT_EQ(FirstRow(canvas, x, kLongBottomColour), 500);
  // Held past the judge line: the bottom stays at the band bottom (650)
  // and the body reaches down to it.
  canvas = Draw(*skin, 1700);  // start y 770 -> min(770, 650); end y 570
  EXPECT_EQ(FirstRow(canvas, x, kLongTopColour), 570);
  EXPECT_EQ(FirstRow(canvas, x, kLongBottomColour), 650);
  EXPECT_EQ(canvas.at(x, 645), kLongCentreColour);
  // An end above the band: body from the band top, no top cap, lane stops.
  chart_.lane(1, 4).objects.clear();
  AddNote(1, 4, 1000, 9000);
  AddNote(1, 4, 9500);
  canvas = Draw(*skin, 0);
  EXPECT_EQ(FirstRow(canvas, x, kLongCentreColour), 50);
  EXPECT_EQ(FirstRow(canvas, x, kLongTopColour), -1);
  EXPECT_EQ(FirstRow(canvas, x, kLongBottomColour), 500);
}

TEST_F(PlayScreenTest, JudgedNotesAndMinesFromTheirCursors) {
  auto skin = LoadSkin();
  AddNote(1, 5, 1000);
  AddNote(1, 5, 1500);
  MineObject mine;
  mine.position = 2000;
  chart_.mine_lane(2, 3).mines.push_back(mine);
  mine.position = 3000;
  chart_.mine_lane(2, 3).mines.push_back(mine);
  // The play judged the first note and passed the first mine; the chart
  // itself stays as loaded.
  BMSPlayStatus status;
  PlayContext play;
  play.Reset(&chart_, &status);
  play.judged(1, 5, 0) = 1;
  play.lane_input(2, 3).mine_index = 1;
  play.TakeFrame(0, 0, &frame_);
  ArgbImage canvas = Draw(*skin, 0);
  const int x = 100 + 5 * 30 + 5;
  EXPECT_EQ(FirstRow(canvas, x, kNoteColour), 450);
  const int mx = 100 + 300 + 3 * 30 + 5;
  EXPECT_EQ(FirstRow(canvas, mx, kMineColour), 300);
}

TEST_F(PlayScreenTest, ExplosionPlaysOnceAndANewJudgementReplacesIt) {
  auto skin = LoadSkin();
  skin->StartExplosion(1, 1, 2, 10000, 1);
  const PlayLaneSkin& lane = skin->lane(1, 1);
  EXPECT_EQ(lane.explosion[2].state.frame, 0);
  // Three frames of 50 ms at 16 ms ticks: hidden after the third has shown
  // for an interval.
  uint32_t hidden_at = 0;
  for (uint32_t t = 10016; t < 10400; t += 16) {
    skin->AdvancePlayAnimations(t, 1);
    if (lane.explosion[2].state.frame < 0) {
      hidden_at = t;
      break;
    }
  }
  EXPECT_GE(hidden_at, 10150u);
  EXPECT_LE(hidden_at, 10200u);
  skin->StartExplosion(1, 1, 0, 20000, 1);
  skin->StartExplosion(1, 1, 3, 20010, 1);
  EXPECT_EQ(lane.explosion[0].state.frame, -1);
  EXPECT_EQ(lane.explosion[3].state.frame, 0);
  // Drawn around the judge line at the lane's x.
  ArgbImage canvas = Draw(*skin, 0);
  EXPECT_EQ(canvas.at(135, kJudgeY - 12 + 5), kExplosionColour);
}

TEST_F(PlayScreenTest, LongNoteExplosionHoldsThenReleasesOnce) {
  auto skin = LoadSkin(
      "<explosion_list><good_longnote><explosion line=\"11\"><animation_index1>6"
      "</animation_index1><animation_index2>6</animation_index2></explosion></good_longnote>"
      "<great_longnote><explosion line=\"11\"><animation_index1>6</animation_index1>"
      "<animation_index2>6</animation_index2></explosion></great_longnote></explosion_list>");
  // The lane elements above come before the fixture's: the fixture has no
  // long-note explosions, so these are the lane's.
  const PlayLaneSkin& lane = skin->lane(1, 1);
  ASSERT_TRUE(lane.long_explosion[3].present());
  // A release before any start in this play shows nothing.
  skin->ReleaseLongNoteExplosions(1, 1, 9000, 1);
  for (const SkinPairObject& pair : lane.long_explosion) EXPECT_LT(pair.state[1].frame, 0);
  skin->StartLongNoteExplosion(1, 1, 3, 10000, 1);
  EXPECT_EQ(lane.long_explosion[3].active, 0);
  EXPECT_EQ(lane.long_explosion[3].state[0].frame, 0);
  for (uint32_t t = 10016; t < 10600; t += 16) skin->AdvancePlayAnimations(t, 1);
  EXPECT_EQ(lane.long_explosion[3].active, 0);  // held: stays on its last frame
  EXPECT_EQ(lane.long_explosion[3].state[0].frame, 2);
  skin->ReleaseLongNoteExplosions(1, 1, 11000, 1);
  EXPECT_EQ(lane.long_explosion[3].active, 1);
  EXPECT_EQ(lane.long_explosion[2].state[1].frame, -1);  // only the held kind releases
  for (uint32_t t = 11016; t < 11400; t += 16) skin->AdvancePlayAnimations(t, 1);
  EXPECT_EQ(lane.long_explosion[3].active, -1);
}

TEST_F(PlayScreenTest, ResultEffectFallsBackToThePresentOne) {
  auto skin = LoadSkin();  // only "effect_fullcombo"
  skin->StartResultEffect(0, 5000, 1);
  EXPECT_EQ(skin->effect(PlaySkin::kEffectFullCombo).state.frame, 0);
  ArgbImage canvas = Draw(*skin, 0);
  EXPECT_EQ(canvas.at(105, kJudgeY - 300 + 5), kEffectColour);
}

TEST_F(PlayScreenTest, JudgementComboNumbersAndGauge) {
  auto skin = LoadSkin();
  status_.last_judge_display = 2;  // cool: combo slot 2 is absent, slot 1 draws
  status_.combo = 37;
  status_.score = 1234;
  status_.gauge = 5000;
  status_.max_combo = 37;
  ArgbImage canvas = Draw(*skin, 0);
  auto digit = [](int d) { return 0xFF000000u | uint32_t(20 + 20 * d); };
  EXPECT_EQ(canvas.at(155, 405), kJudgeColour);
  EXPECT_EQ(canvas.at(165, 425), digit(3));
  EXPECT_EQ(canvas.at(175, 425), digit(7));
  // num_score: figure 7, zero fill at 900: 0001234.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(canvas.at(905 + i * 10, 25), digit("0001234"[i] - '0'));
  // The play gauge is cut at half its 200 px.
  EXPECT_EQ(canvas.at(100 + 99, 705), kGaugeColour);
  EXPECT_EQ(canvas.at(100 + 100, 705), 0xFF000000u);
  // A safe (combo 0) shows the judgement image only.
  status_.last_judge_display = 5;
  status_.combo = 0;
  canvas = Draw(*skin, 0);
  EXPECT_EQ(canvas.at(155, 405), kJudgeColour);
  EXPECT_EQ(canvas.at(165, 425), 0xFF000000u);
}

TEST_F(PlayScreenTest, DocumentRulesOfLanesSlotsAndOffsets) {
  auto skin = LoadSkin(
      "<playnotes><normalnotes><playobject line=\"2a\"><animation_index>3</animation_index>"
      "</playobject><playobject line=\"3\"><animation_index>3</animation_index></playobject>"
      "<playobject line=\"1zz\"/><playobject/></normalnotes><longnotes><longnote line=\"1\">"
      "<center_offset>7.9</center_offset></longnote></longnotes></playnotes>"
      "<categoryimage_list><categoryimage/><categoryimage/><categoryimage/><categoryimage/>"
      "</categoryimage_list>");
  EXPECT_EQ(skin->name(), "test");
  EXPECT_EQ(skin->lane(2, 10).normal.animation_index, 3);
  EXPECT_EQ(skin->lane(1, 0).long_note.centre_offset, 7);
  EXPECT_TRUE(skin->category_picture(2).present);
  EXPECT_EQ(skin->judge_image(6).animation_index, 8);
  EXPECT_EQ(skin->combo_number(1).numberset_index, 0);
  EXPECT_EQ(skin->combo_number(2).numberset_index, -1);
  EXPECT_GE(skin->common().warnings().size(), 3u);  // lines "3", "1zz" and none
}

TEST_F(PlayScreenTest, ChartPicturesScaledAndAMissingCategoryEndsThem) {
  auto skin = LoadSkin(
      "<banner><range>0,0,10,10</range><position>300,700</position><scale>2,3</scale></banner>"
      "<categoryimage_list>"
      "<categoryimage><range>0,0,10,10</range><position>400,700</position></categoryimage>"
      "<categoryimage><range>0,0,10,10</range><position>420,700</position></categoryimage>"
      "<categoryimage><range>0,0,10,10</range><position>440,700</position></categoryimage>"
      "</categoryimage_list>");
  auto picture = [&](uint32_t colour) {
    return CreateTextureFromImage(device_.get(), ArgbImage(10, 10, colour));
  };
  chart_.info.banner_texture = picture(0xFF123456);
  chart_.info.category_textures[0] = picture(0xFF654321);
  chart_.info.category_textures[2] = picture(0xFF111111);  // after a missing one: not drawn
  ArgbImage canvas = Draw(*skin, 0);
  EXPECT_EQ(canvas.at(319, 729), 0xFF123456u);  // 10 x 10 scaled by 2, 3
  EXPECT_EQ(canvas.at(320, 705), 0xFF000000u);
  EXPECT_EQ(canvas.at(405, 705), 0xFF654321u);
  EXPECT_EQ(canvas.at(425, 705), 0xFF000000u);
  EXPECT_EQ(canvas.at(445, 705), 0xFF000000u);
}

TEST_F(PlayScreenTest, BgaAreaShowsThePictureOfTheChartTimeAndThePoorOneAfterAMiss) {
  ArgbImage red(64, 64, 0xFFFF0000), blue(64, 64, 0xFF0000FF), yellow(64, 64, 0xFFFFFF00);
  ASSERT_TRUE(WritePng(red, dir_.Path("red.png")));
  ASSERT_TRUE(WritePng(blue, dir_.Path("blue.png")));
  ASSERT_TRUE(WritePng(yellow, dir_.Path("poor.png")));
  // 120 BPM: the base turns blue at measure 1 (2000 ms).
  const std::string path = dir_.Write("bga.bms",
                                      "#BPM 120\n#BMP01 red.png\n#BMP02 blue.png\n#BMP03 poor.png\n"
                                      "#00004:01\n#00006:03\n#00104:02\n");
  ASSERT_TRUE(chart_.Load(path, dir_.path(), device_.get(), nullptr, nullptr, 0));

  auto plain = LoadSkin();
  EXPECT_FALSE(plain->has_bga_area());
  frame_.chart_ms = 1000;
  EXPECT_EQ(Draw(*plain, 0).at(700, 400), 0xFF000000u);

  auto skin = LoadSkin("<bga><range>600,300,856,556</range></bga>");
  ASSERT_TRUE(skin->has_bga_area());
  EXPECT_EQ(skin->bga_area().right, 856);
  EXPECT_EQ(Draw(*skin, 0).at(700, 400), 0xFFFF0000u);
  EXPECT_EQ(Draw(*skin, 0).at(599, 400), 0xFF000000u);
  frame_.chart_ms = 2500;
  frame_.now_ms = 5000;
  EXPECT_EQ(Draw(*skin, 0).at(700, 400), 0xFF0000FFu);
  // A miss shows the poor picture for half a second.
  PlayEvent miss;
  miss.type = PlayEventType::kJudgement;
  miss.value = kJudgeMiss;
  miss.ms = 5000;
  frame_.events = {miss};
  skin->ApplyFrame(frame_);
  frame_.events.clear();
  EXPECT_EQ(Draw(*skin, 0).at(700, 400), 0xFFFFFF00u);
  frame_.now_ms = 5499;
  EXPECT_EQ(Draw(*skin, 0).at(700, 400), 0xFFFFFF00u);
  frame_.now_ms = 5500;
  EXPECT_EQ(Draw(*skin, 0).at(700, 400), 0xFF0000FFu);
}

TEST_F(PlayScreenTest, BeatSyncedAnimationFollowsTheTempo) {
  dir_.Write("skin/beat.xml",
             "<skin><textures><image>play.png</image></textures><animation_objects>" +
                 Anim(0, 20, 24, 24, 3, 500, true) +
                 "</animation_objects><layout><free_objects><object><animation_index>0"
                 "</animation_index></object></free_objects></layout></skin>");
  PlaySkin skin(dir_.Path("skin/beat.xml"), dir_.Path("work"), device_.get());
  skin.ResetForPlay(2, 0);
  skin.InitBeatSync(0, 2.0);  // 240 BPM
  EXPECT_EQ(skin.free_objects()[0].state.next_ms, 250u);
  skin.InitBeatSync(0, 0.5);  // 60 BPM
  EXPECT_EQ(skin.free_objects()[0].state.next_ms, 1000u);
}

TEST_F(PlayScreenTest, FramesStartTheirEventsAndStepTheAnimationsAtMost16MsApart) {
  // This explosion list comes before the fixture's, so it is the skin's.
  auto skin = LoadSkin(
      "<explosion_list><great><explosion line=\"12\"><animation_index>6</animation_index>"
      "</explosion></great><good_longnote><explosion line=\"11\"><animation_index1>6"
      "</animation_index1><animation_index2>6</animation_index2></explosion></good_longnote>"
      "</explosion_list>");
  const PlayLaneSkin& lane = skin->lane(1, 2);
  ASSERT_GE(lane.explosion[kJudgeGreat].animation_index, 0);
  auto event = [](uint32_t ms, PlayEventType type, int side, int lane_number, int value,
                  JudgedNote note = JudgedNote::kNote) {
    PlayEvent e;
    e.ms = ms;
    e.type = type;
    e.note = note;
    e.side = static_cast<int8_t>(side);
    e.lane = static_cast<int8_t>(lane_number);
    e.value = static_cast<int8_t>(value);
    return e;
  };
  frame_.chart = &chart_;
  frame_.now_ms = 10000;
  frame_.events = {event(9990, PlayEventType::kJudgement, 1, 2, kJudgeGreat),
                   event(9990, PlayEventType::kJudgement, 1, 3, kJudgeMiss),
                   event(9990, PlayEventType::kKeyBeam, 1, 2, 1)};
  skin->ApplyFrame(frame_);
  // The explosion started at its judgement's time; a miss explodes nothing.
  EXPECT_EQ(lane.explosion[kJudgeGreat].state.frame, 0);
  EXPECT_EQ(lane.explosion[kJudgeGreat].state.next_ms, 9990u + 50);
  for (const SkinImageObject& explosion : skin->lane(1, 3).explosion)
    EXPECT_EQ(explosion.state.frame, -1);
  EXPECT_EQ(lane.line_background.active, 0);
  // Frames 10 ms apart: the animations step at 10000, 10020, 10040, 10060,
  // ... only, so the explosion's second frame (due after 10040) comes at
  // the step of 10060, not at the frame of 10050.
  frame_.events.clear();
  std::vector<int> frames;
  for (uint32_t t = 10010; t <= 10110; t += 10) {
    frame_.now_ms = t;
    skin->ApplyFrame(frame_);
    frames.push_back(lane.explosion[kJudgeGreat].state.frame);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
  // A long note's start holds its explosion, its end plays the release.
  const SkinPairObject& held = skin->lane(1, 1).long_explosion[kJudgeGood];
  ASSERT_TRUE(held.present());
  frame_.now_ms = 20000;
  frame_.events = {
      event(20000, PlayEventType::kJudgement, 1, 1, kJudgeGood, JudgedNote::kLongNoteStart)};
  skin->ApplyFrame(frame_);
  EXPECT_EQ(held.active, 0);
  EXPECT_EQ(held.state[0].frame, 0);
  // The end, the judgement display and the result effect of a later frame.
  ASSERT_GE(skin->judge_image(1).animation_index, 0);
  frame_.now_ms = 20100;
  frame_.events = {
      event(20100, PlayEventType::kJudgement, 1, 1, kJudgeGood, JudgedNote::kLongNoteEnd),
      event(20100, PlayEventType::kJudgeDisplay, 0, 0, 1),
      event(20100, PlayEventType::kResultEffect, 0, 0, kResultAllCool)};
  skin->ApplyFrame(frame_);
  EXPECT_EQ(held.active, 1);
  EXPECT_EQ(skin->judge_image(1).state.frame, 0);
  EXPECT_EQ(skin->effect(PlaySkin::kEffectFullCombo).state.frame, 0);
}

TEST_F(PlayScreenTest, DenseFramesOfARunningPlayAllocateNothing) {
  auto skin = LoadSkin();
  // 150 BPM: sixteenth notes on all nine lanes, long notes on lane 15 (#LNTYPE 1,
  // channel 55), mines on lane 13 (channel D3), a text event at the start
  // (a text is rendered when it changes, not per frame).
  std::string bms =
      "#TITLE \x8B\xC8\x96\xBC\n#ARTIST artist\n#BPM 150\n#LNTYPE 1\n"
      "#TEXT01 words\n#00099:01\n";
  for (int measure = 1; measure <= 4; ++measure) {
    char m[16];
    std::snprintf(m, sizeof m, "%03d", measure);
    for (const char* channel : {"11", "12", "13", "14", "22", "23", "24", "25"}) {
      bms += std::string("#") + m + channel + ":0101010101010101010101010101010101\n";
    }
    bms += std::string("#") + m + "55:01000001\n";
    bms += std::string("#") + m + "D3:00010001\n";
  }
  const std::string chart_path = dir_.Write("chart/dense.bms", bms);
  ASSERT_TRUE(chart_.Load(chart_path, dir_.Path("chart"), nullptr, nullptr, nullptr, 0));
  // Autoplay: judgements, explosions, beams, long notes and combo numbers
  // reach the screen as the events of frames taken at each frame's own
  // time.
  PlayOption options;
  HeadlessPlayer player(chart_, options);
  const ChartTimeMap times(chart_);
  player.Queue(AutoplayScript(chart_, [&](double p) { return times.TimeMsAt(p); }));
  PlayFrame frame;
  {
    CountAllocations counting;  // the counter itself works
    const uint64_t start = AllocationCount();
    auto probe = std::make_unique<int>(1);
    ASSERT_EQ(AllocationCount(), start + 1);
  }
  uint64_t allocations = 0;
  size_t events = 0;
  for (int f = 0; f < 120; ++f) {
    const double chart_ms = f * 23.0;
    player.RunUntil(chart_ms);
    const uint32_t now = player.ClockMs(chart_ms + 7);
    device_->BeginFrame();
    if (f < 2) {
      // The frame's lists grow to the play's size; the texts are rendered
      // once (the text event is at 0).
      player.TakeFrame(now, now, &frame);
      frame.events.reserve(256);
      skin->ApplyFrame(frame);
      skin->DrawPlayScreen(frame);
      continue;
    }
    const uint64_t before = AllocationCount();
    {
      CountAllocations counting;
      player.TakeFrame(now, now, &frame);
      skin->ApplyFrame(frame);
      skin->DrawPlayScreen(frame);
    }
    allocations += AllocationCount() - before;
    events += frame.events.size();
  }
  EXPECT_GT(player.status().max_combo, 20);
  EXPECT_GT(events, 100u);
  EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace q2
