/*
 * Writes small WAV and Ogg files to a scratch directory, loads them into sound buffers and plays
 * buffers on several kinds of device. The load tests share a fixture with an Ogg decoder and a
 * silent device that the test itself mixes. The device tests instead wait in real time for a sound
 * to end, as another thread does the mixing there. DSInit sets up the process-wide device that
 * DSDevice returns until DSRelease, and its driver comes from SDL_AUDIODRIVER, so the variable has
 * to be set first.
 */
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ogg_decoder.h"
#include "platform/sound_fixtures.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

using q2test::ScratchDir;

// `frames` counts stereo pairs, so twice as many samples are written, all at `level`. At 44100 Hz
// the loaded buffer has the same number of frames.
std::string WavFile(int frames, int16_t level) {
  return q2test::MakeWav16(2, 44100, std::vector<int16_t>(static_cast<size_t>(frames) * 2, level));
}

// Mono at 44100 Hz: loading doubles the channels but leaves the frame count at `frames`, which the
// tests use to tell which file was loaded.
std::string OggFile(int frames) {
  return q2test::EncodeOgg(1, 44100, q2test::Sine(frames, 1, 440, 44100, 0.5f));
}

// Waits up to `limit` of real time for the buffer to stop by itself.
bool PlaysOut(const SoundBuffer& buffer, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (buffer.IsPlaying()) {
    // The time limit turns a sound that never ends into a failed expectation instead of a hung
    // test run.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class SoundLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { ogg_.Init(); }
  ScratchDir dir_;
  OggDecoder ogg_;
  std::unique_ptr<SoundDevice> device_ = SoundDevice::CreateSilent();
};

// Charts name sounds as they were on the author's disk: the other
// extension, other letter case and `\` separators must all still find them.
TEST_F(SoundLoadTest, FindsTheFileUnderTheOtherExtensionAndAnyCase) {
  dir_.Write("keys/only_ogg.ogg", OggFile(3000));
  dir_.Write("keys/only_wav.wav", WavFile(700, 100));
  dir_.Write("keys/Mixed.Ogg", OggFile(1500));
  // Holds valid Ogg data, so the failing request for other.wav shows that .mp3 is not among the
  // extensions tried.
  dir_.Write("keys/other.mp3", OggFile(1500));
  struct Case {
    const char* request;
    uint32_t frames;  // 0: must fail
  };
  for (const Case& c : std::vector<Case>{{"keys/only_ogg.wav", 3000},
                                         {"keys/only_ogg.WAV", 3000},
                                         {"keys/only_ogg.ogg", 3000},
                                         {"keys/only_wav.ogg", 700},
                                         {"keys/only_wav.OGG", 700},
                                         {"KEYS\\MIXED.wav", 1500},
                                         {"keys/missing.wav", 0},
                                         {"keys/missing.ogg", 0},
                                         {"keys/other.wav", 0},
                                         {"keys/only_ogg", 0},
                                         {"keys", 0}}) {
    SCOPED_TRACE(c.request);
    // "KEYS\\MIXED.wav" needs all three rules at once: the separator, the letter case of both
    // directory and file, and the switch from .wav to .ogg. The last two requests fail because one
    // has no extension to swap and the other names a directory.
    auto buffer = DSLoadSoundFromFile(device_.get(), &ogg_, dir_.Path(c.request));
    if (c.frames == 0) {
      EXPECT_EQ(buffer, nullptr);
    } else {
      ASSERT_NE(buffer, nullptr);
      EXPECT_EQ(buffer->frames(), c.frames);
    }
  }
}

TEST_F(SoundLoadTest, ContentDecidesTheFormatNotTheName) {
  dir_.Write("ogg_named.wav", OggFile(2000));
  dir_.Write("wav_named.ogg", WavFile(900, 5));
  auto ogg_inside = DSLoadSoundFromFile(device_.get(), &ogg_, dir_.Path("ogg_named.wav"));
  ASSERT_NE(ogg_inside, nullptr);
  EXPECT_EQ(ogg_inside->frames(), 2000u);
  // No decoder is passed: WAV content does not need one, even under an .ogg name.
  auto wav_inside = DSLoadSoundFromFile(device_.get(), nullptr, dir_.Path("wav_named.ogg"));
  ASSERT_NE(wav_inside, nullptr);
  EXPECT_EQ(wav_inside->frames(), 900u);
}

TEST_F(SoundLoadTest, FailuresLeaveNoBuffer) {
  dir_.Write("song.ogg", OggFile(2000));
  dir_.Write("broken.wav", "RIFF\x10\0\0\0WAVEfmt garbage");
  dir_.Write("broken.ogg", OggFile(2000));  // not tried: broken.wav opened
  dir_.Write("noise.ogg", std::string(5000, '\x42'));
  dir_.Write("empty.wav", "");
  EXPECT_EQ(DSLoadSoundFromFile(device_.get(), nullptr, dir_.Path("song.ogg")), nullptr);
  // Never initialised, so it is a decoder that is present but not ready, unlike the null one
  // above.
  OggDecoder released;
  EXPECT_EQ(DSLoadSoundFromFile(device_.get(), &released, dir_.Path("song.ogg")), nullptr);
  EXPECT_EQ(DSLoadSoundFromFile(device_.get(), &ogg_, dir_.Path("broken.wav")), nullptr);
  EXPECT_EQ(DSLoadSoundFromFile(device_.get(), &ogg_, dir_.Path("noise.ogg")), nullptr);
  EXPECT_EQ(DSLoadSoundFromFile(device_.get(), &ogg_, dir_.Path("empty.wav")), nullptr);
  EXPECT_EQ(DSLoadSoundFromFile(device_.get(), &ogg_, ""), nullptr);
  EXPECT_EQ(DSLoadSoundFromFile(nullptr, &ogg_, dir_.Path("song.ogg")), nullptr);
}

TEST_F(SoundLoadTest, LoadedSoundPlaysThroughTheMixer) {
  dir_.Write("level.wav", WavFile(300, 1234));
  auto buffer = DSLoadSoundFromFile(device_.get(), &ogg_, dir_.Path("level.wav"));
  ASSERT_NE(buffer, nullptr);
  buffer->Restart();
  std::vector<int16_t> out(512 * 2);
  ASSERT_TRUE(device_->MixForTest(out.data(), 512));
  EXPECT_EQ(out[0], 1234);
  // Samples are interleaved, so index frame * 2 + channel: this is the right channel of frame 299,
  // the last of the 300. Frame 300 must already be silent.
  EXPECT_EQ(out[299 * 2 + 1], 1234);
  EXPECT_EQ(out[300 * 2], 0);
}

// The chart loader decodes on all cores at once.
TEST_F(SoundLoadTest, DecodingOnManyThreadsGivesTheSameSounds) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "k" + std::to_string(i) + (i % 2 ? ".ogg" : ".wav");
    if (i % 2) {
      dir_.Write(name, q2test::EncodeOgg(2, 22050, q2test::NoisySine(2000 + 100 * i, 2, 22050)));
    } else {
      // The level and length both depend on i, so a result stored in the wrong slot would differ
      // from the serial one.
      dir_.Write(name, q2test::MakeWav16(1, 22050, std::vector<int16_t>(1500 + 50 * i, 100 * i)));
    }
    paths.push_back(dir_.Path(name));
  }
  std::vector<DecodedSound> serial(paths.size());
  for (size_t i = 0; i < paths.size(); ++i)
    ASSERT_TRUE(DecodeSoundFile(paths[i], &ogg_, &serial[i]));
  for (int round = 0; round < 3; ++round) {
    std::vector<DecodedSound> parallel(paths.size());
    // Not std::vector<bool>: that packs several flags into one byte, and threads setting
    // neighbouring flags would race.
    std::vector<char> ok(paths.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < paths.size(); ++i) {
      // The threads share one decoder but write only to their own slots. `i` is captured by value
      // because the loop changes it while they run.
      threads.emplace_back([&, i] { ok[i] = DecodeSoundFile(paths[i], &ogg_, &parallel[i]); });
    }
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < paths.size(); ++i) {
      ASSERT_TRUE(ok[i]) << paths[i];
      ASSERT_EQ(parallel[i].samples, serial[i].samples) << paths[i];
    }
  }
  // Then the buffers are made in slot order on one thread.
  std::vector<std::unique_ptr<SoundBuffer>> buffers;
  // The samples are moved out, so `serial` can't be compared against after this loop.
  for (auto& sound : serial) buffers.push_back(CreateSoundBuffer(device_.get(), std::move(sound)));
  // Sound 1 is an Ogg of 2000 + 100 x 1 = 2100 frames at 22050 Hz, which doubles to 4200 at 44.1
  // kHz.
  EXPECT_EQ(buffers[1]->frames(), 2100u * 2);
}

TEST(SoundDeviceTest, SilentClockedDevicePlaysSoundsOutInRealTime) {
  auto device = SoundDevice::CreateSilentClocked(256);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->silent());
  std::vector<int16_t> out(64);
  EXPECT_FALSE(device->MixForTest(out.data(), 32));  // mixed by its own thread
  DecodedSound sound;
  sound.samples.assign(2205 * 2, 1000);  // 50 ms
  auto buffer = CreateSoundBuffer(device.get(), std::move(sound));
  ASSERT_NE(buffer, nullptr);
  buffer->Restart();
  EXPECT_TRUE(buffer->IsPlaying());
  // The sound lasts 50 ms; the 5 s limit leaves room for a heavily loaded machine.
  EXPECT_TRUE(PlaysOut(*buffer, std::chrono::seconds(5)));
  buffer->PlayLooping();
  // 80 ms is longer than the 50 ms sound, so a buffer that is still playing must have looped.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_TRUE(buffer->IsPlaying());
}

// With SDL's dummy driver the real device path runs: SDL's thread calls our
// mixer.
TEST(SoundDeviceTest, ProcessDeviceOpensPlaysAndReleases) {
  // Set before DSInit, because SDL picks its driver when audio is opened.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(DSInit());
  SoundDevice* device = DSDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->silent());
  // A second DSInit succeeds and keeps the open device. Calls are not counted: the single
  // DSRelease below still closes it.
  EXPECT_TRUE(DSInit());
  EXPECT_EQ(DSDevice(), device);
  EXPECT_EQ(device->buffer_frames(), 256);
  DecodedSound sound;
  sound.samples.assign(2205 * 2, 1000);
  auto buffer = CreateSoundBuffer(device, std::move(sound));
  ASSERT_NE(buffer, nullptr);
  buffer->Restart();
  EXPECT_TRUE(PlaysOut(*buffer, std::chrono::seconds(5)));
  // Leaves a looping sound active, so the device is released while a buffer is still in use.
  buffer->PlayLooping();
  DSRelease();
  EXPECT_EQ(DSDevice(), nullptr);
  // A buffer still held after the device went away is silent but usable.
  buffer->Restart();
  buffer.reset();
}

// Where no audio device opens (CI, a machine without sound), the game still
// runs: DSInit succeeds with the silent device and sounds still end.
TEST(SoundDeviceTest, ProcessDeviceFallsBackToSilenceWithoutAudio) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_TRUE(DSInit());
  ASSERT_NE(DSDevice(), nullptr);
  EXPECT_TRUE(DSDevice()->silent());
  DecodedSound sound;
  sound.samples.assign(1000 * 2, 1000);
  auto buffer = CreateSoundBuffer(DSDevice(), std::move(sound));
  ASSERT_NE(buffer, nullptr);
  buffer->Restart();
  EXPECT_TRUE(PlaysOut(*buffer, std::chrono::seconds(5)));
  buffer.reset();
  DSRelease();
  // The environment belongs to the whole process, so later tests would otherwise inherit the
  // driver name that can't open.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace q2
