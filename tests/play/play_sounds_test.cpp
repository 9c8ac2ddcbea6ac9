// Key sounds, long-note end sounds, mine and background sounds during play,
// on a silent sound device that mixes only when asked (so a restarted sound
// stays playing until it is cut or stopped).
#include <gtest/gtest.h>

#include "platform/sound.h"
#include "play/headless_play.h"
#include "tests/play/play_test_chart.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;
using q2test::OptionsWithLevel;
using q2test::TicksAt;

double SoundsAt(double ms) {
  return TicksAt(120, ms);
}

class PlaySoundsTest : public ::testing::Test {
 protected:
  // Gives `chart` a short sound for ids 0..9.
  void AddSounds(BMSPlayData* chart) {
    chart->sounds.resize(16);
    for (int id = 0; id < 10; ++id) {
      DecodedSound pcm;
      pcm.samples.assign(200, 1000);
      chart->sounds[id] = CreateSoundBuffer(device_.get(), std::move(pcm));
      ASSERT_NE(chart->sounds[id], nullptr);
    }
  }
  bool Playing(const BMSPlayData& chart, int id) { return chart.sound(id)->IsPlaying(); }

  std::unique_ptr<SoundDevice> device_ = SoundDevice::CreateSilent();
};

TEST_F(PlaySoundsTest, APressPlaysTheKeySoundEvenWhenItJudgesNothing) {
  BMSPlayData chart;
  ChartBuilder(120).Note(1, 1, SoundsAt(1000), 3).Note(1, 1, SoundsAt(2000), 4).Build(&chart);
  AddSounds(&chart);
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  player.Queue({{400, 1, 1, true}, {420, 1, 1, false}});
  player.RunUntil(399);
  EXPECT_FALSE(Playing(chart, 3));
  player.RunUntil(410);
  EXPECT_TRUE(Playing(chart, 3));  // 600 ms early: no judgement, but the sound
  EXPECT_TRUE(player.judgements().empty());
  // Past the second note's judge-from position the key sound is the second's.
  player.Queue({{1700, 1, 1, true}, {1720, 1, 1, false}});
  player.RunUntil(1710);
  EXPECT_TRUE(Playing(chart, 4));
}

TEST_F(PlaySoundsTest, LongNoteEndsCutOrPlayTheirSounds) {
  struct Case {
    const char* name;
    double release_ms;
    int end_sound;
    bool key_sound_cut;
  } cases[] = {
      {"released on time", 2000, 0, false},
      {"released far too early", 1400, 0, true},  // poor: cut
      {"released 150 ms early", 1850, 0, true},   // miss: cut
      {"with an end sound", 2000, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BMSPlayData chart;
    ChartBuilder(120).LongNote(1, 1, SoundsAt(1000), SoundsAt(2000), 2, c.end_sound).Build(&chart);
    AddSounds(&chart);
    PlayOption options = OptionsWithLevel(0);
    HeadlessPlayer player(chart, options);
    player.Queue({{1000, 1, 1, true}, {c.release_ms, 1, 1, false}});
    player.RunUntil(c.release_ms + 1);
    EXPECT_EQ(Playing(chart, 2), !c.key_sound_cut);
    if (c.end_sound) {
      EXPECT_TRUE(Playing(chart, c.end_sound));
    }
    // Sound 0 is the mine sound: a long note without an end sound plays none.
    EXPECT_FALSE(Playing(chart, 0));
  }
}

TEST_F(PlaySoundsTest, MinesAndBackgroundSounds) {
  BMSPlayData chart;
  ChartBuilder(120)
      .Note(1, 2, SoundsAt(500))
      .Mine(1, 3, SoundsAt(1000), 7)
      .Bgm(SoundsAt(1500), 6)
      .Build(&chart);
  AddSounds(&chart);
  PlayOption options = OptionsWithLevel(0);
  HeadlessPlayer player(chart, options);
  player.Queue({{990, 1, 3, true}, {1010, 1, 3, false}});
  player.RunUntil(989);
  EXPECT_FALSE(Playing(chart, 0));
  player.RunUntil(991);
  EXPECT_TRUE(Playing(chart, 0));
  EXPECT_EQ(player.status().mine_count, 1);
  player.RunUntil(1499);
  EXPECT_FALSE(Playing(chart, 6));
  player.RunUntil(1516);  // the first pass at or after the sound's position
  EXPECT_TRUE(Playing(chart, 6));
}

}  // namespace
}  // namespace q2
