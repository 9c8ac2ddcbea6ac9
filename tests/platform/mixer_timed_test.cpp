// Timed commands of the mixer: sounds that start and stop on an exact frame
// of the output, handed over before they are due.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/mixer.h"
#include "platform/sound.h"

namespace q2 {
namespace {

DecodedSound ConstantLevel(uint32_t frames, int16_t value) {
  DecodedSound sound;
  sound.samples.assign(static_cast<size_t>(frames) * 2, value);
  return sound;
}

// Frames of `out` (left channel) that are not 0, as [first, last] runs.
std::vector<std::pair<int, int>> Runs(const std::vector<int16_t>& out) {
  std::vector<std::pair<int, int>> runs;
  for (int f = 0; f < static_cast<int>(out.size() / 2); ++f) {
    if (out[static_cast<size_t>(f) * 2] == 0) continue;
    if (!runs.empty() && runs.back().second == f - 1) {
      runs.back().second = f;
    } else {
      runs.push_back({f, f});
    }
  }
  return runs;
}

class MixerTimedTest : public ::testing::Test {
 protected:
  // Frame 0 plays at clock time 1000 ms + the output delay, so a command for
  // clock time 1000 + t lands on frame t x 44.1.
  void SetUp() override { ASSERT_TRUE(device_->SetFixedTimeLine(1000 + delay())); }
  double delay() const { return device_->output_delay_ms(); }
  std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    EXPECT_TRUE(device_->MixOffline(out.data(), frames));
    return out;
  }
  std::unique_ptr<SoundBuffer> Buffer(DecodedSound sound) {
    auto buffer = CreateSoundBuffer(device_.get(), std::move(sound));
    EXPECT_NE(buffer, nullptr);
    return buffer;
  }
  const Mixer& mixer() const { return *device_->mixer(); }
  std::unique_ptr<SoundDevice> device_ = SoundDevice::CreateSilent();
};

TEST_F(MixerTimedTest, StartsAndCutsOnTheirFramesInsideABuffer) {
  auto a = Buffer(ConstantLevel(30, 100));
  auto b = Buffer(ConstantLevel(1000, 7));
  ASSERT_TRUE(a->schedulable());
  a->RestartAt(1000 + 100 / 44.1);  // frame 100
  a->RestartAt(1000 + 400 / 44.1);  // the same voice again: not folded into one start
  b->RestartAt(1000 + 200 / 44.1);
  b->CutAt(1000 + 250 / 44.1);
  EXPECT_TRUE(a->IsPlaying());  // due to play
  const auto out = Mix(512);
  EXPECT_EQ(Runs(out), (std::vector<std::pair<int, int>>{{100, 129}, {200, 249}, {400, 429}}));
  EXPECT_EQ(out[200 * 2], 7);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_EQ(mixer().late_commands(), 0u);
}

TEST_F(MixerTimedTest, CommandsAcrossBuffersAndLateOnes) {
  auto a = Buffer(ConstantLevel(10, 5));
  a->RestartAt(1000 + 1000 / 44.1);  // frame 1000: in the fourth buffer of 256
  EXPECT_TRUE(Runs(Mix(256)).empty());
  EXPECT_EQ(mixer().timed_waiting(), 1);
  EXPECT_TRUE(Runs(Mix(256)).empty());
  EXPECT_TRUE(Runs(Mix(256)).empty());
  EXPECT_EQ(Runs(Mix(256)), (std::vector<std::pair<int, int>>{{1000 - 768, 1009 - 768}}));
  // Handed over after its frame (frame 100, long mixed): at the start of the
  // next buffer, counted as late.
  a->RestartAt(1000 + 100 / 44.1);
  EXPECT_EQ(Runs(Mix(64)), (std::vector<std::pair<int, int>>{{0, 9}}));
  EXPECT_EQ(mixer().late_commands(), 1u);
}

TEST_F(MixerTimedTest, ACommandForARemovedVoiceIsDropped) {
  auto a = Buffer(ConstantLevel(10, 5));
  a->RestartAt(1000 + 100 / 44.1);
  a.reset();
  auto b = Buffer(ConstantLevel(10, 9));  // takes the freed slot
  EXPECT_TRUE(Runs(Mix(512)).empty());
  EXPECT_EQ(mixer().timed_waiting(), 0);
}

TEST(MixerTimedNoLineTest, WithoutAClockLineTimedCommandsActAtOnce) {
  auto device = SoundDevice::CreateSilent();
  auto buffer = CreateSoundBuffer(device.get(), ConstantLevel(10, 3));
  ASSERT_NE(buffer, nullptr);
  EXPECT_FALSE(buffer->schedulable());
  buffer->RestartAt(1e9);
  EXPECT_TRUE(buffer->IsPlaying());
  std::vector<int16_t> out(128);
  device->MixOffline(out.data(), 64);
  EXPECT_EQ(Runs(out), (std::vector<std::pair<int, int>>{{0, 9}}));
  buffer->RestartAt(0);
  buffer->CutAt(0);
  EXPECT_FALSE(buffer->IsPlaying());
}

TEST(MixerTimedNoLineTest, CallbackTimesGiveTheLine) {
  // Callbacks every 256 frames at a device 0.1 % fast: after them a command
  // for a clock time lands on the frame the device plays then.
  auto owned = std::make_unique<Mixer>();
  Mixer& mixer = *owned;
  mixer.set_output_delay_ms(16);
  std::vector<int16_t> out(512);
  const double rate = 44.1 * 1.001;
  double frame = 0;
  EXPECT_FALSE(mixer.FrameForClockMs(0, &frame));
  for (int k = 0; k < 200; ++k) mixer.Mix(out.data(), 256, 5000 + k * 256 / rate);
  ASSERT_TRUE(mixer.FrameForClockMs(5000 + 1000, &frame));
  EXPECT_NEAR(frame, (1000 + 16) * rate, 1.0);
}

// Play threads hand over timed commands while the audio callback mixes with
// its clock times and another thread asks for frames: under the sanitizers
// this checks the queue and the published line.
TEST(MixerTimedConcurrencyTest, TimedCommandsAndMixingRunConcurrently) {
  auto device = SoundDevice::CreateSilent();
  std::shared_ptr<Mixer> mixer = device->mixer();
  std::vector<std::unique_ptr<SoundBuffer>> buffers;
  for (int i = 0; i < 8; ++i)
    buffers.push_back(CreateSoundBuffer(device.get(), ConstantLevel(300, 10)));
  std::atomic<bool> running{true};
  std::atomic<int> callbacks{0};
  std::atomic<double> now_ms{0};
  std::thread audio([&] {
    std::vector<int16_t> out(512);
    for (int k = 0; running.load(); ++k) {
      now_ms.store(k * 256 / 44.1);
      mixer->Mix(out.data(), 256, now_ms.load());
      callbacks.fetch_add(1);
    }
  });
  std::vector<std::thread> players;
  for (int t = 0; t < 2; ++t) {
    players.emplace_back([&, t] {
      for (int i = 0; running.load(); ++i) {
        SoundBuffer* buffer = buffers[static_cast<size_t>(i * 5 + t) % buffers.size()].get();
        const double at = now_ms.load() + (i % 40);
        if (i % 3 == 2) {
          buffer->CutAt(at);
        } else {
          buffer->RestartAt(at);
        }
        double frame = 0;
        (void)mixer->FrameForClockMs(at, &frame);
        (void)buffer->IsPlaying();
        if (i % 64 == 0) std::this_thread::yield();
      }
    });
  }
  while (callbacks.load() < 200) std::this_thread::yield();
  running.store(false);
  for (auto& player : players) player.join();
  audio.join();
  EXPECT_TRUE(mixer->has_time_line());
}

}  // namespace
}  // namespace q2
