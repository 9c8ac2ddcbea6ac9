#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sound.h"

namespace q2 {
namespace {

// A sound whose frame f holds (base + f, -(base + f)), so every output frame
// tells which frame of which sound was mixed into it.
DecodedSound Ramp(uint32_t frames, int16_t base = 1) {
  DecodedSound sound;
  for (uint32_t f = 0; f < frames; ++f) {
    sound.samples.push_back(static_cast<int16_t>(base + f));
    sound.samples.push_back(static_cast<int16_t>(-(base + static_cast<int>(f))));
  }
  return sound;
}

DecodedSound Level(uint32_t frames, int16_t value) {
  DecodedSound sound;
  sound.samples.assign(static_cast<size_t>(frames) * 2, value);
  return sound;
}

class MixerTest : public ::testing::Test {
 protected:
  std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    EXPECT_TRUE(device_->MixForTest(out.data(), frames));
    return out;
  }
  std::unique_ptr<SoundBuffer> Buffer(DecodedSound sound) {
    auto buffer = CreateSoundBuffer(device_.get(), std::move(sound));
    EXPECT_NE(buffer, nullptr);
    return buffer;
  }
  std::unique_ptr<SoundDevice> device_ = SoundDevice::CreateSilent();
};

// Left channel of frame f of `out`.
int Left(const std::vector<int16_t>& out, int f) {
  return out[static_cast<size_t>(f) * 2];
}

TEST_F(MixerTest, RestartedVoiceStartsAtTheNextMixAndEndsOnce) {
  auto buffer = Buffer(Ramp(300));
  EXPECT_FALSE(buffer->IsPlaying());
  for (int v : Mix(64)) ASSERT_EQ(v, 0);

  buffer->Restart();
  EXPECT_TRUE(buffer->IsPlaying());
  const auto first = Mix(256);
  for (int f = 0; f < 256; ++f) {
    ASSERT_EQ(Left(first, f), 1 + f) << f;
    ASSERT_EQ(first[f * 2 + 1], -(1 + f)) << f;
  }
  EXPECT_TRUE(buffer->IsPlaying());
  const auto second = Mix(256);
  for (int f = 0; f < 44; ++f) ASSERT_EQ(Left(second, f), 257 + f);
  for (int f = 44; f < 256; ++f) ASSERT_EQ(Left(second, f), 0) << f;
  EXPECT_FALSE(buffer->IsPlaying());
  for (int v : Mix(256)) ASSERT_EQ(v, 0);
}

TEST_F(MixerTest, SlicesShareOneSoundAndStartAtTheirFrameOffset) {
  auto sound = std::make_shared<const DecodedSound>(Ramp(300));
  auto head = CreateSoundSlice(device_.get(), sound, 0, 100);
  auto tail = CreateSoundSlice(device_.get(), sound, 100, 1000);  // the end is clamped
  ASSERT_TRUE(head && tail);
  EXPECT_EQ(head->frames(), 100u);
  EXPECT_EQ(tail->frames(), 200u);
  EXPECT_EQ(CreateSoundSlice(device_.get(), sound, 300, 400), nullptr);
  EXPECT_EQ(CreateSoundSlice(device_.get(), sound, 50, 50), nullptr);
  EXPECT_EQ(CreateSoundSlice(device_.get(), nullptr, 0, 10), nullptr);
  EXPECT_EQ(CreateSoundSlice(nullptr, sound, 0, 10), nullptr);

  tail->Restart();
  const auto out = Mix(256);
  for (int f = 0; f < 200; ++f) ASSERT_EQ(Left(out, f), 101 + f) << f;
  for (int f = 200; f < 256; ++f) ASSERT_EQ(Left(out, f), 0) << f;
  EXPECT_FALSE(tail->IsPlaying());
  // Both at once: each plays its own stretch; the shared samples outlive
  // the slices' owner's pointer.
  sound.reset();
  head->Restart();
  tail->Restart();
  const auto both = Mix(64);
  for (int f = 0; f < 64; ++f) ASSERT_EQ(Left(both, f), (1 + f) + (101 + f)) << f;
}

TEST_F(MixerTest, RestartWhilePlayingGoesBackToTheStart) {
  auto buffer = Buffer(Ramp(1000));
  buffer->Restart();
  Mix(100);
  buffer->Restart();
  const auto out = Mix(10);
  EXPECT_EQ(Left(out, 0), 1);
  EXPECT_EQ(Left(out, 9), 10);
}

TEST_F(MixerTest, VoicesSumAndClipAtSixteenBits) {
  struct Case {
    int16_t a, b;
    int expected;
  };
  for (const Case& c : std::vector<Case>{{1000, 2000, 3000},
                                         {30000, 10000, 32767},
                                         {-30000, -10000, -32768},
                                         {32767, -32768, -1}}) {
    auto a = Buffer(Level(50, c.a));
    auto b = Buffer(Level(50, c.b));
    a->Restart();
    b->Restart();
    const auto out = Mix(60);
    EXPECT_EQ(Left(out, 0), c.expected) << c.a << " + " << c.b;
    EXPECT_EQ(Left(out, 49), c.expected);
    EXPECT_EQ(Left(out, 50), 0);
  }
}

TEST_F(MixerTest, StopKeepsThePositionAndCutRewinds) {
  auto buffer = Buffer(Ramp(1000));
  buffer->Restart();
  Mix(100);
  buffer->Stop();
  EXPECT_FALSE(buffer->IsPlaying());
  for (int v : Mix(50)) ASSERT_EQ(v, 0);
  buffer->PlayLooping();  // from where it stopped
  EXPECT_EQ(Left(Mix(1), 0), 101);

  buffer->Cut();
  EXPECT_FALSE(buffer->IsPlaying());
  for (int v : Mix(20)) ASSERT_EQ(v, 0);
  buffer->PlayLooping();
  EXPECT_EQ(Left(Mix(1), 0), 1);
}

// Commands given between two callbacks are folded: the rewind of a Cut must
// survive a PlayLooping given right after it.
TEST_F(MixerTest, CommandsBetweenCallbacksKeepTheirRewind) {
  auto buffer = Buffer(Ramp(1000));
  buffer->Restart();
  Mix(300);
  buffer->Cut();
  buffer->PlayLooping();
  EXPECT_EQ(Left(Mix(1), 0), 1);

  Mix(300);
  buffer->Restart();
  buffer->Stop();
  for (int v : Mix(10)) ASSERT_EQ(v, 0);
  buffer->PlayLooping();
  EXPECT_EQ(Left(Mix(1), 0), 1);
}

TEST_F(MixerTest, LoopingWrapsAroundAndNeverEnds) {
  auto buffer = Buffer(Ramp(100));
  buffer->Cut();
  buffer->PlayLooping();
  // 1500 frames: several laps and more than one internal chunk.
  const auto out = Mix(1500);
  for (int f = 0; f < 1500; ++f) ASSERT_EQ(Left(out, f), 1 + f % 100) << f;
  EXPECT_TRUE(buffer->IsPlaying());
  buffer->Stop();
  EXPECT_FALSE(buffer->IsPlaying());
}

TEST_F(MixerTest, HundredsOfVoicesPlayAtOnce) {
  // Voice i lasts 100 + 2i frames, so each output frame counts the voices
  // still playing there.
  std::vector<std::unique_ptr<SoundBuffer>> buffers;
  for (int i = 0; i < 300; ++i) buffers.push_back(Buffer(Level(100 + 2 * i, 1)));
  for (auto& buffer : buffers) buffer->Restart();
  const auto out = Mix(512);
  for (int f = 0; f < 512; ++f) {
    int expected = 0;
    for (int i = 0; i < 300; ++i) expected += 100 + 2 * i > f ? 1 : 0;
    ASSERT_EQ(Left(out, f), expected) << f;
  }
  EXPECT_EQ(device_->mixer()->active_voices(), 93);
  EXPECT_FALSE(buffers[206]->IsPlaying());  // exactly 512 frames long
  EXPECT_TRUE(buffers[207]->IsPlaying());
}

TEST_F(MixerTest, DestroyedVoiceFallsSilentAndItsSlotStartsClean) {
  auto first = Buffer(Ramp(1000, 1000));
  first->Restart();
  Mix(100);
  first.reset();
  for (int v : Mix(100)) ASSERT_EQ(v, 0);
  // The freed slot is reused; the new sound starts stopped at its frame 0.
  auto second = Buffer(Ramp(1000, 1));
  EXPECT_FALSE(second->IsPlaying());
  for (int v : Mix(10)) ASSERT_EQ(v, 0);
  second->PlayLooping();
  EXPECT_EQ(Left(Mix(1), 0), 1);
}

TEST_F(MixerTest, BufferMayOutliveItsDevice) {
  auto buffer = Buffer(Ramp(100));
  buffer->Restart();
  Mix(10);
  device_.reset();
  buffer->Restart();
  buffer->Stop();
  EXPECT_EQ(buffer->frames(), 100u);
}

TEST_F(MixerTest, RefusesEmptySoundsAndMissingDevices) {
  EXPECT_EQ(CreateSoundBuffer(device_.get(), DecodedSound{}), nullptr);
  EXPECT_EQ(CreateSoundBuffer(nullptr, Level(10, 1)), nullptr);
}

// Play threads hammer commands and the loader creates and destroys voices
// while the callback mixes: under the sanitizers this checks that no voice
// is freed while the mixer can read it and that nothing blocks.
TEST_F(MixerTest, CommandsLoadsAndMixingRunConcurrently) {
  std::vector<std::unique_ptr<SoundBuffer>> fixed;
  for (int i = 0; i < 16; ++i) fixed.push_back(Buffer(Level(300, 10)));
  std::atomic<bool> running{true};
  std::atomic<int> callbacks{0};
  std::thread mixer([&] {
    std::vector<int16_t> out(512);
    while (running.load()) {
      device_->MixForTest(out.data(), 256);
      callbacks.fetch_add(1);
    }
  });
  std::vector<std::thread> players;
  for (int t = 0; t < 2; ++t) {
    players.emplace_back([&, t] {
      for (int i = 0; running.load(); ++i) {
        SoundBuffer* buffer = fixed[(i * 7 + t) % fixed.size()].get();
        switch (i % 4) {
          case 0:
            buffer->Restart();
            break;
          case 1:
            buffer->Stop();
            break;
          case 2:
            buffer->PlayLooping();
            break;
          default:
            buffer->Cut();
            break;
        }
        (void)buffer->IsPlaying();
      }
    });
  }
  for (int round = 0; round < 400; ++round) {
    auto temporary = Buffer(Ramp(2000));
    temporary->Restart();
    if (round % 3 == 0) std::this_thread::yield();
  }
  while (callbacks.load() < 200) std::this_thread::yield();
  running.store(false);
  for (auto& player : players) player.join();
  mixer.join();
  for (auto& buffer : fixed) buffer->Stop();
  std::vector<int16_t> out(512);
  device_->MixForTest(out.data(), 256);
  for (int v : out) ASSERT_EQ(v, 0);
}

}  // namespace
}  // namespace q2

namespace q2 {
namespace {

TEST_F(MixerTest, EachPlayIsMixedAtTheVolumeOfItsGroup) {
  auto key = Buffer(Level(4000, 8000));
  auto background = Buffer(Level(4000, 4000));
  auto effect = Buffer(Level(4000, 1000));
  Mixer& mixer = *device_->mixer();
  key->Restart(SoundGroup::kKey);
  background->PlayLooping(SoundGroup::kBackground);
  effect->Restart();
  EXPECT_EQ(Left(Mix(16), 0), 8000 + 4000 + 1000);

  // Percentages act on the amplitude squared: 50 % is a quarter.
  mixer.SetGroupVolume(SoundGroup::kKey, 50);
  mixer.SetGroupVolume(SoundGroup::kBackground, 0);
  EXPECT_EQ(Left(Mix(16), 0), 2000 + 0 + 1000);
  mixer.SetMasterVolume(50);
  EXPECT_EQ(Left(Mix(16), 0), 500 + 0 + 250);
  EXPECT_DOUBLE_EQ(mixer.GroupGain(SoundGroup::kKey), 0.0625);
  mixer.SetMasterVolume(150);  // clamped to 100
  EXPECT_EQ(Left(Mix(16), 0), 2000 + 0 + 1000);

  // The group goes with the play: the same sound restarted as a key sound.
  background->Restart(SoundGroup::kKey);
  EXPECT_EQ(Left(Mix(16), 0), 2000 + 1000 + 1000);
}

TEST_F(MixerTest, TimedPlaysKeepTheirGroup) {
  ASSERT_TRUE(device_->SetFixedTimeLine(0));
  auto sound = Buffer(Level(4000, 8000));
  device_->mixer()->SetGroupVolume(SoundGroup::kBackground, 50);
  sound->RestartAt(1.0 - device_->output_delay_ms(), SoundGroup::kBackground);  // frame 44
  const auto out = Mix(128);
  EXPECT_EQ(Left(out, 43), 0);
  EXPECT_EQ(Left(out, 45), 2000);
}

}  // namespace
}  // namespace q2
