// Rendered output of a play: background sounds and key sounds start on the
// frame of their due time, not on the 16 ms grid of the timeline passes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chart/chart_timing.h"
#include "platform/sound.h"
#include "play/headless_play.h"
#include "tests/play/play_test_chart.h"

namespace q2 {
namespace {

using q2test::ChartBuilder;
using q2test::OptionsWithLevel;

// Onsets (frames) of short clicks in the left channel.
std::vector<int64_t> Onsets(const std::vector<int16_t>& out) {
  std::vector<int64_t> onsets;
  int quiet = 1000;
  for (size_t f = 0; f < out.size() / 2; ++f) {
    const int v = out[f * 2];
    if (v != 0 && quiet >= 20) onsets.push_back(static_cast<int64_t>(f));
    quiet = v == 0 ? quiet + 1 : 0;
  }
  return onsets;
}

struct Rendered {
  std::vector<int16_t> out;
  std::vector<double> bgm_due_ms;   // chart time of each background sound
  std::vector<double> note_due_ms;  // and of the two notes
  HeadlessPlayResult result;
};

// A chart at changing tempos with stops and 60 background clicks (one
// every quarter measure, ids 1..4 in turn), played with `presses`.
Rendered Render(bool scheduled, const std::vector<ScriptedKeyChange>& presses,
                bool autoplay = false) {
  auto device = SoundDevice::CreateSilent();
  ChartBuilder builder(150);
  const double tempos[] = {150, 97.3, 211.7, 133.3};
  for (int i = 0; i < 15; ++i) {
    builder.Tempo(2520.0 * i + 400, tempos[i % 4]);
    builder.Stop(2520.0 * i + 1000, 1 + i * 13 % 47);
    for (int k = 0; k < 4; ++k) builder.Bgm(2520.0 * i + 630 * k, 1 + (i * 4 + k) % 4);
  }
  builder.Note(1, 1, 2520.0 * 3 + 315, 5).Note(1, 2, 2520.0 * 9 + 1890, 5);
  BMSPlayData chart;
  builder.Build(&chart);
  chart.sounds.resize(16);
  for (int id = 1; id <= 5; ++id) {
    DecodedSound click;
    click.samples.assign(2 * 8, static_cast<int16_t>(1000 * id));
    chart.sounds[id] = CreateSoundBuffer(device.get(), std::move(click));
  }
  Rendered r;
  const ChartTimeMap times(chart);
  for (const BgmEvent& e : chart.c01_bgm.items) r.bgm_due_ms.push_back(times.TimeMsAt(e.position));
  r.note_due_ms = {times.TimeMsAt(2520.0 * 3 + 315), times.TimeMsAt(2520.0 * 9 + 1890)};
  HeadlessPlaySettings settings;
  settings.autoplay = autoplay;
  settings.presses = presses;
  PlayOption options = OptionsWithLevel(0);
  std::string error;
  EXPECT_TRUE(RenderHeadlessPlayAudio(
      chart, options, settings, device.get(), scheduled,
      [&](const int16_t* samples, int frames) {
        r.out.insert(r.out.end(), samples, samples + frames * 2);
        return true;
      },
      &r.result, &error))
      << error;
  return r;
}

// The largest distance (ms) of a due time from the onset nearest to it.
double LargestOnsetError(const std::vector<int64_t>& onsets, const std::vector<double>& due_ms) {
  double largest = 0;
  for (double due : due_ms) {
    double nearest = 1e9;
    for (int64_t onset : onsets) {
      nearest = std::fmin(nearest, std::fabs(static_cast<double>(onset) / 44.1 - due));
    }
    largest = std::fmax(largest, nearest);
  }
  return largest;
}

TEST(PlayAudioRenderTest, BackgroundSoundsStartOnTheFrameOfTheirDueTime) {
  const Rendered scheduled = Render(true, {});
  const std::vector<int64_t> onsets = Onsets(scheduled.out);
  ASSERT_EQ(onsets.size(), 60u);
  for (size_t i = 0; i < onsets.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(onsets[i]), scheduled.bgm_due_ms[i] * 44.1, 0.5) << i;
  }
  // Started by the passes that reach them instead, they land on the pass
  // grid: several ms late.
  const Rendered at_passes = Render(false, {});
  EXPECT_GT(LargestOnsetError(Onsets(at_passes.out), at_passes.bgm_due_ms), 5);
}

TEST(PlayAudioRenderTest, APressSoundsAtItsOwnStampAndAutoplayOnTheDueFrame) {
  // A press at chart time 1234 (not on the pass grid): its key sound (id 5,
  // louder than every click) starts on the frame of 1234 ms.
  const Rendered pressed = Render(true, {{1234, 1, 1, true}, {1260, 1, 1, false}});
  const std::vector<int16_t>& out = pressed.out;
  const size_t at = static_cast<size_t>(std::llround(1234 * 44.1));
  ASSERT_GT(out.size(), at * 2 + 16);
  EXPECT_EQ(out[(at - 1) * 2], 0);
  EXPECT_EQ(out[at * 2], 5000);

  // Autoplay: each note's key sound on the frame of its exact due time,
  // which lies between whole milliseconds.
  const Rendered autoplay = Render(true, {}, true);
  EXPECT_EQ(autoplay.result.status.judge_count[0], 2);
  std::vector<double> loud;
  for (size_t f = 1; f < autoplay.out.size() / 2; ++f) {
    if (autoplay.out[f * 2] >= 5000 && autoplay.out[(f - 1) * 2] < 5000) loud.push_back(f / 44.1);
  }
  ASSERT_EQ(loud.size(), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(loud[i], autoplay.note_due_ms[i], 0.5 / 44.1);
}

}  // namespace
}  // namespace q2
