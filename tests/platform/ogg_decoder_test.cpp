/*
 * Encodes short tones to Ogg in memory, decodes them with OggDecoder and checks the interleaved
 * 16-bit stereo that comes back. The fixture initialises a decoder before the test body runs, and
 * the tests reach it through Decode, which just passes a string on as a byte pointer and a size.
 * Intact input is judged by length and level. Damaged input either keeps the frames that still
 * decode or fails and leaves the caller's sound as it was.
 */
#include "platform/ogg_decoder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/sound_fixtures.h"

namespace q2 {
namespace {

bool Decode(const OggDecoder& decoder, const std::string& file, DecodedSound* out) {
  return decoder.DecodeToMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), out);
}

// Covers samples [from, to) of both channels together. `to` must be greater than `from`, as an
// empty range would divide by zero. The sum is a double because the squares of a long sound would
// overflow an int.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(to - from));
}

class OggDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(decoder_.Init()); }
  OggDecoder decoder_;
};

// Output is 44.1 kHz stereo whatever the input, so the expected length is frames x 44100 / rate:
// 5000 frames at 22050 Hz give 10000, and 4800 at 48000 Hz give 4410.
TEST_F(OggDecoderTest, DecodesStereoAndMonoWithExactLength) {
  struct Case {
    int channels, rate, frames;
    uint32_t expected_frames;
  };
  for (const Case& c : std::vector<Case>{
           {2, 44100, 11025, 11025}, {1, 22050, 5000, 10000}, {1, 48000, 4800, 4410}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz");
    const std::string file = q2test::EncodeOgg(
        c.channels, c.rate, q2test::Sine(c.frames, c.channels, 440, c.rate, 0.5f));
    ASSERT_FALSE(file.empty());
    DecodedSound sound;
    ASSERT_TRUE(Decode(decoder_, file, &sound));
    EXPECT_EQ(sound.frames(), c.expected_frames);
    // A 0.5 sine has an RMS of 0.354 of full scale; lossy coding keeps it close.
    const double rms = Rms(sound.samples, sound.samples.size() / 4, sound.samples.size() * 3 / 4);
    EXPECT_NEAR(rms / 32767, 0.354, 0.03);
    // Both channels carry the same signal.
    const size_t middle = sound.samples.size() / 2 & ~size_t{1};
    // `middle` is made even so that it is a left sample and the next one is its right partner:
    // 11025 frames hold 22050 samples, half of that is 11025, and clearing the low bit gives
    // 11024, the left sample of frame 5512.
    EXPECT_NEAR(sound.samples[middle], sound.samples[middle + 1], 300);
  }
}

TEST_F(OggDecoderTest, NotReadyDecodesNothing) {
  const std::string file = q2test::EncodeOgg(1, 44100, q2test::Sine(2000, 1, 440, 44100, 0.5f));
  DecodedSound sound;
  decoder_.Release();
  EXPECT_FALSE(decoder_.ready());
  EXPECT_FALSE(Decode(decoder_, file, &sound));
  ASSERT_TRUE(decoder_.Init());
  EXPECT_TRUE(Decode(decoder_, file, &sound));
}

TEST_F(OggDecoderTest, DamagedStreamsKeepWhatDecodes) {
  const std::string file = q2test::EncodeOgg(2, 44100, q2test::NoisySine(88200, 2, 44100));
  DecodedSound whole;
  ASSERT_TRUE(Decode(decoder_, file, &whole));
  ASSERT_EQ(whole.frames(), 88200u);

  // A damaged page well after the headers is a hole: skipped, and the pages
  // after it still play.
  std::string damaged = file;
  // XOR with a non-zero value changes each of the 64 bytes, so the checksum of the Ogg page they
  // fall in no longer matches.
  for (size_t i = file.size() * 3 / 5; i < file.size() * 3 / 5 + 64; ++i) damaged[i] ^= 0x5A;
  DecodedSound holed;
  ASSERT_TRUE(Decode(decoder_, damaged, &holed));
  EXPECT_GT(holed.frames(), whole.frames() / 2);
  EXPECT_LT(holed.frames(), whole.frames());
  // The end of the sound is the end of the undamaged one.
  const size_t tail = 2000;
  // Compared backwards from the end, because the hole makes the damaged sound shorter and the same
  // index no longer means the same moment. 2000 samples are the last 1000 frames.
  for (size_t i = 0; i < tail; ++i) {
    ASSERT_EQ(holed.samples[holed.samples.size() - 1 - i],
              whole.samples[whole.samples.size() - 1 - i]);
  }

  // A stream cut in its audio keeps the part before the cut.
  DecodedSound cut;
  ASSERT_TRUE(Decode(decoder_, file.substr(0, file.size() / 2), &cut));
  EXPECT_GT(cut.frames(), 0u);
  EXPECT_LT(cut.frames(), whole.frames());
}

TEST_F(OggDecoderTest, UnreadableStreamsFailQuietly) {
  const std::string file = q2test::EncodeOgg(2, 44100, q2test::Sine(4410, 2, 440, 44100, 0.5f));
  std::string bad_header = file;
  for (size_t i = 28; i < 60; ++i) bad_header[i] = 0;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"cut in the headers", file.substr(0, 80)},
      {"damaged identification header", bad_header},
      {"text", "this is not an ogg file at all, just some text"},
      {"WAV bytes", q2test::MakeWav16(2, 44100, std::vector<int16_t>(100, 5))},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    DecodedSound sound;
    // A marker value: a failed decode must not clear or partly fill the output.
    sound.samples = {9, 9};
    EXPECT_FALSE(Decode(decoder_, bytes, &sound));
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{9, 9}));
  }
}

TEST_F(OggDecoderTest, RandomDamageNeverCrashes) {
  const std::string file = q2test::EncodeOgg(1, 22050, q2test::Sine(3000, 1, 300, 22050, 0.4f));
  // A fixed seed repeats the same damage on each run with the same C library, so a failing round
  // can be reproduced.
  std::srand(11);
  for (int round = 0; round < 150; ++round) {
    std::string damaged = file;
    for (int k = 0; k < 4; ++k)
      damaged[std::rand() % damaged.size()] = static_cast<char>(std::rand());
    DecodedSound sound;
    // Either result is accepted, since a changed byte may do little harm, but success with no
    // frames is not.
    if (Decode(decoder_, damaged, &sound)) {
      EXPECT_GT(sound.frames(), 0u);
    }
  }
}

}  // namespace
}  // namespace q2
