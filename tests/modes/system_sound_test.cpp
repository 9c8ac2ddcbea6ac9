/*
 * Plays effects and tunes through a silent device and compares the samples it mixes. Each test
 * writes sound files into a scratch directory, loads them with that directory as the working
 * directory, then calls the play methods and pulls frames with Mix. Playback advances as frames
 * are pulled, so the order and size of the Mix calls decide which part of a sound a check sees.
 * The files are mostly ramps, whose neighbouring stretches differ, so two equal mixes mean that
 * both began at the same frame.
 */
#include "modes/system_sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/smart_change_directory.h"
#include "platform/sound_fixtures.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

// A stereo 16-bit WAV whose samples rise by `step` from `start`.
std::string RampWav(int frames, int start, int step) {
  // Both channels get the same value. The last frame must still fit 16 bits: 300 frames from 1000
  // by 20 end at 1000 + 299 * 20 = 6980.
  std::vector<int64_t> values;
  for (int i = 0; i < frames; ++i) {
    values.push_back(start + i * step);
    values.push_back(start + i * step);
  }
  return q2test::MakeWav(q2test::kWavPcm, 16, 2, kSoundRate, q2test::SampleBytes(values, 2));
}

class SystemSoundTest : public ::testing::Test {
 protected:
  void LoadFrom(const std::string& dir) {
    // Load is given no directory, so dir has to be the working directory before the call. A failed
    // ASSERT here leaves only this helper, and the test body goes on.
    SmartChangeDirectory guard;
    ASSERT_TRUE(ChangeDirectoryStepwise(dir));
    sound_.Load(device_.get(), nullptr);
  }

  std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    device_->MixForTest(out.data(), frames);
    return out;
  }

  q2test::ScratchDir root_;
  // Declared before sound_, so it is destroyed after it and outlives the buffers made on it.
  std::unique_ptr<SoundDevice> device_ = SoundDevice::CreateSilent();
  Sound sound_;
};

TEST_F(SystemSoundTest, PackageWithoutSoundsRunsSilently) {
  LoadFrom(root_.path());
  for (const auto& effect : sound_.effect_buffer) EXPECT_EQ(effect, nullptr);
  // The path is filled in although the file does not exist, so a missing tune shows up only when
  // it is played.
  EXPECT_EQ(sound_.music_path[kTuneFreeSelect], root_.Path("sound/freeplay_select.ogg"));
  // Runs from one below the first effect to one past the last, with every valid slot empty as
  // well.
  for (int i = -1; i <= kSystemEffectCount; ++i) sound_.PlayEffect(i);
  sound_.PlayMusic(kTunePackageMenu);
  sound_.PlayMusic(7);
  EXPECT_EQ(sound_.music_buffer, nullptr);
  for (int16_t sample : Mix(64)) ASSERT_EQ(sample, 0);
}

TEST_F(SystemSoundTest, EffectsRestartAndTunesLoopFromTheirStart) {
  // WAV data under the Ogg names: the decoder goes by the content.
  root_.Write("sound/decide.ogg", RampWav(400, 100, 10));
  root_.Write("sound/cancel.ogg", "not a sound");
  root_.Write("sound/package_menu.ogg", RampWav(300, 1000, 20));
  LoadFrom(root_.path());
  ASSERT_NE(sound_.effect_buffer[kEffectDecide], nullptr);
  EXPECT_EQ(sound_.effect_buffer[kEffectCancel], nullptr);
  EXPECT_EQ(sound_.effect_buffer[kEffectCursor], nullptr);

  sound_.PlayEffect(kEffectDecide);
  EXPECT_TRUE(sound_.effect_buffer[kEffectDecide]->IsPlaying());
  const std::vector<int16_t> first = Mix(100);
  sound_.PlayEffect(kEffectDecide);  // restarts from the beginning
  EXPECT_EQ(Mix(100), first);
  // 100 frames have played since the restart, so 400 more run past the end of the 400-frame
  // effect.
  Mix(400);
  EXPECT_FALSE(sound_.effect_buffer[kEffectDecide]->IsPlaying());  // played once

  sound_.PlayMusic(kTunePackageMenu);
  ASSERT_NE(sound_.music_buffer, nullptr);
  const std::vector<int16_t> start = Mix(50);
  // Shows that the tune moves on, so the equality after the next PlayMusic can only come from a
  // restart.
  EXPECT_NE(Mix(50), start);
  sound_.PlayMusic(kTunePackageMenu);  // the same tune starts again
  EXPECT_EQ(Mix(50), start);
  // With the 50 frames above this makes 650, more than two passes of the 300-frame tune.
  Mix(600);
  EXPECT_TRUE(sound_.music_buffer->IsPlaying());  // loops

  sound_.PlayMusic(kTuneStandardSelect);  // missing: nothing plays
  EXPECT_EQ(sound_.music_buffer, nullptr);
  for (int16_t sample : Mix(64)) ASSERT_EQ(sample, 0);

  sound_.PlayMusic(kTunePackageMenu);
  sound_.StopMusic();
  EXPECT_EQ(sound_.music_buffer, nullptr);
  sound_.Release();
  EXPECT_EQ(sound_.effect_buffer[kEffectDecide], nullptr);
}

TEST_F(SystemSoundTest, ATuneIsDecodedOnceAndEachPlayStartsItsBeginning) {
  root_.Write("sound/package_menu.ogg", RampWav(300, 1000, 20));
  root_.Write("sound/freeplay_select.ogg", RampWav(300, -1000, -20));
  // Mono 8-bit at 8 kHz: 61 s, longer than a kept tune once converted.
  const std::vector<int64_t> quiet(8000 * 61, 0);
  root_.Write("sound/standard_select.ogg",
              q2test::MakeWav(q2test::kWavPcm, 8, 1, 8000, q2test::SampleBytes(quiet, 1)));
  LoadFrom(root_.path());
  // Each tune is played once while its file is still there, which is what lets the short ones be
  // kept.
  sound_.PlayMusic(kTunePackageMenu);
  const std::vector<int16_t> menu = Mix(50);
  sound_.PlayMusic(kTuneFreeSelect);
  const std::vector<int16_t> free_select = Mix(50);
  EXPECT_NE(free_select, menu);
  sound_.PlayMusic(kTuneStandardSelect);
  ASSERT_NE(sound_.music_buffer, nullptr);
  EXPECT_GT(sound_.music_buffer->frames(), Sound::kKeptTuneFrames);

  for (const char* file :
       {"sound/package_menu.ogg", "sound/freeplay_select.ogg", "sound/standard_select.ogg"}) {
    std::filesystem::remove(root_.Path(file));
  }
  // The short tunes come back from memory, each from its beginning.
  sound_.PlayMusic(kTunePackageMenu);
  EXPECT_EQ(Mix(50), menu);
  sound_.PlayMusic(kTuneFreeSelect);
  // Moves well into the tune, so the next play has to rewind the kept samples.
  Mix(120);
  sound_.PlayMusic(kTuneFreeSelect);
  EXPECT_EQ(Mix(50), free_select);
  EXPECT_TRUE(sound_.music_buffer->IsPlaying());
  // The long one was freed when it stopped.
  sound_.PlayMusic(kTuneStandardSelect);
  EXPECT_EQ(sound_.music_buffer, nullptr);
  // Release frees the kept ones too.
  sound_.Release();
  sound_.PlayMusic(kTunePackageMenu);
  EXPECT_EQ(sound_.music_buffer, nullptr);
}

}  // namespace
}  // namespace q2
