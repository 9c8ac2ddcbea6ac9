#include "platform/wav_decoder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/sound_fixtures.h"

namespace q2 {
namespace {

using q2test::FloatBytes;
using q2test::kWavFloat;
using q2test::kWavPcm;
using q2test::MakeWav;
using q2test::MakeWav16;
using q2test::SampleBytes;

bool Decode(const std::string& file, DecodedSound* out) {
  return DecodeWavBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), out);
}

// Every sample format at 44100 Hz: the same two frames, left = +half scale
// and right = -quarter scale, then right = +half; mono files carry the left
// channel only and must come out on both sides.
TEST(WavDecoderTest, ReadsEverySampleFormatAndChannelCount) {
  struct Case {
    const char* name;
    uint16_t tag, bits, channels;
    std::string data;
    std::vector<int16_t> expected;  // 2 frames, stereo
  };
  const std::vector<Case> cases = {
      {"pcm8 mono",
       kWavPcm,
       8,
       1,
       SampleBytes({128 + 64, 128 - 32}, 1),
       {16384, 16384, -8192, -8192}},
      {"pcm8 stereo",
       kWavPcm,
       8,
       2,
       SampleBytes({128 + 64, 128 - 32, 128 - 32, 128 + 64}, 1),
       {16384, -8192, -8192, 16384}},
      {"pcm16 stereo",
       kWavPcm,
       16,
       2,
       SampleBytes({16384, -8192, -8192, 16384}, 2),
       {16384, -8192, -8192, 16384}},
      {"pcm16 mono", kWavPcm, 16, 1, SampleBytes({16384, -8192}, 2), {16384, 16384, -8192, -8192}},
      {"pcm24 stereo",
       kWavPcm,
       24,
       2,
       SampleBytes({0x400000, -0x200000, -0x200000, 0x400000}, 3),
       {16384, -8192, -8192, 16384}},
      {"pcm32 mono",
       kWavPcm,
       32,
       1,
       SampleBytes({0x40000000, -0x20000000}, 4),
       {16384, 16384, -8192, -8192}},
      {"float stereo",
       kWavFloat,
       32,
       2,
       FloatBytes({0.5f, -0.25f, -0.25f, 0.5f}),
       {16384, -8192, -8192, 16384}},
      {"float mono", kWavFloat, 32, 1, FloatBytes({0.5f, -0.25f}), {16384, 16384, -8192, -8192}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedSound sound;
    ASSERT_TRUE(Decode(MakeWav(c.tag, c.bits, c.channels, 44100, c.data), &sound));
    ASSERT_EQ(sound.frames(), 2u);
    for (size_t i = 0; i < 4; ++i) {
      // Converters that go through float lose at most one step of 16 bits.
      EXPECT_NEAR(sound.samples[i], c.expected[i], 2) << "sample " << i;
    }
  }
}

TEST(WavDecoderTest, SixteenBitStereoAtDeviceRateIsCopiedExactly) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 2000; ++i) samples.push_back(static_cast<int16_t>(i * 31 - 30000));
  DecodedSound sound;
  ASSERT_TRUE(Decode(MakeWav16(2, 44100, samples), &sound));
  EXPECT_EQ(sound.samples, samples);
}

// Resampling must keep the length exact (a key sound that is a frame short
// or long is heard at a drifting offset when it is chained with others).
TEST(WavDecoderTest, ResamplesToDeviceRateWithExactLength) {
  struct Case {
    uint32_t rate;
    int frames;
    uint32_t expected_frames;
  };
  for (const Case& c : std::vector<Case>{{22050, 11025, 22050},
                                         {22050, 7, 14},
                                         {11025, 1000, 4000},
                                         {48000, 4800, 4410},
                                         {32000, 1000, 1378}}) {
    SCOPED_TRACE(c.rate);
    // A steady level: far from the edges it must come through the filter.
    std::vector<int16_t> samples(static_cast<size_t>(c.frames), 8000);
    DecodedSound sound;
    ASSERT_TRUE(Decode(MakeWav16(1, c.rate, samples), &sound));
    EXPECT_EQ(sound.frames(), c.expected_frames);
    if (sound.frames() > 200) {
      const size_t middle = sound.frames() / 2 * 2;
      EXPECT_NEAR(sound.samples[middle], 8000, 160);
      EXPECT_EQ(sound.samples[middle], sound.samples[middle + 1]);
    }
  }
}

TEST(WavDecoderTest, FormatChunkLongerThanEighteenBytesLoads) {
  std::vector<int64_t> values = {1000, -1000, 2000, -2000};
  DecodedSound sound;
  ASSERT_TRUE(Decode(MakeWav(kWavPcm, 16, 2, 44100, SampleBytes(values, 2), 22), &sound));
  EXPECT_EQ(sound.samples, (std::vector<int16_t>{1000, -1000, 2000, -2000}));
}

TEST(WavDecoderTest, BadFilesFailQuietly) {
  const std::string good = MakeWav16(2, 44100, std::vector<int16_t>(400, 100));
  std::string no_fmt = "RIFF";
  q2test::PutLe(&no_fmt, 12, 4);
  no_fmt += "WAVEdata";
  q2test::PutLe(&no_fmt, 4, 4);
  no_fmt += "abcd";
  struct Case {
    const char* name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"only the RIFF header", good.substr(0, 12)},
      {"cut inside the format chunk", good.substr(0, 24)},
      {"no format chunk", no_fmt},
      {"no sample data", MakeWav(kWavPcm, 16, 2, 44100, "")},
      {"zero channels", MakeWav(kWavPcm, 16, 0, 44100, std::string(64, '\1'))},
      {"zero rate", MakeWav(kWavPcm, 16, 2, 0, std::string(64, '\1'))},
      {"absurd rate", MakeWav(kWavPcm, 16, 2, 4000000000u, std::string(64, '\1'))},
      {"12-bit samples", MakeWav(kWavPcm, 12, 2, 44100, std::string(64, '\1'))},
      {"unknown format tag", MakeWav(0x1234, 16, 2, 44100, std::string(64, '\1'))},
      {"not a WAVE at all", std::string("OggS") + std::string(60, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedSound sound;
    sound.samples = {7, 7};
    EXPECT_FALSE(Decode(c.file, &sound));
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{7, 7})) << "output touched on failure";
  }
}

// Damaged files must never crash the reader: every prefix and random byte
// damage of a small file either loads or fails.
TEST(WavDecoderTest, DamagedFilesNeverCrash) {
  const std::string good = MakeWav(kWavPcm, 16, 1, 22050, SampleBytes({1, 2, 3, 4, 5, 6}, 2), 2);
  for (size_t length = 0; length < good.size(); ++length) {
    DecodedSound sound;
    Decode(good.substr(0, length), &sound);
  }
  std::srand(7);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = good;
    for (int k = 0; k < 3; ++k)
      damaged[std::rand() % damaged.size()] = static_cast<char>(std::rand());
    DecodedSound sound;
    if (Decode(damaged, &sound)) {
      EXPECT_GT(sound.frames(), 0u);
    }
  }
}

// The largest single request SDL makes while the tracker is installed.
class SdlAllocationTracker {
 public:
  SdlAllocationTracker() {
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    self_ = this;
    SDL_SetMemoryFunctions(&Malloc, &Calloc, &Realloc, free_);
  }
  ~SdlAllocationTracker() {
    SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
    self_ = nullptr;
  }
  size_t largest() const { return largest_; }

 private:
  static void Note(size_t size) { self_->largest_ = std::max(self_->largest_, size); }
  static void* Malloc(size_t size) {
    Note(size);
    return self_->malloc_(size);
  }
  static void* Calloc(size_t count, size_t size) {
    Note(count * size);
    return self_->calloc_(count, size);
  }
  static void* Realloc(void* p, size_t size) {
    Note(size);
    return self_->realloc_(p, size);
  }
  static inline SdlAllocationTracker* self_ = nullptr;
  SDL_malloc_func malloc_ = nullptr;
  SDL_calloc_func calloc_ = nullptr;
  SDL_realloc_func realloc_ = nullptr;
  SDL_free_func free_ = nullptr;
  size_t largest_ = 0;
};

// A few hundred bytes declaring a 4 GiB chunk must not make the reader ask
// for 4 GiB: sizes past the end of the file are cut to the bytes present, so
// a long data chunk keeps the frames that are there.
TEST(WavDecoderTest, ChunkSizesPastTheEndAllocateOnlyWhatIsThere) {
  const std::vector<int16_t> samples(200, 1234);
  const std::string good = MakeWav16(2, 44100, samples);
  auto with_size_at = [&](size_t position, uint32_t size) {
    std::string file = good;
    for (int i = 0; i < 4; ++i) file[position + i] = static_cast<char>(size >> (8 * i));
    return file;
  };
  const size_t data_size_at = good.find("data") + 4;
  struct Case {
    const char* name;
    std::string file;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"data chunk", with_size_at(data_size_at, 0xFFFFFFF0u), true},
      {"RIFF size", with_size_at(4, 0xFFFFFFF0u), true},
      {"format chunk", with_size_at(16, 0xFFFFFFF0u), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedSound sound;
    bool loaded = false;
    size_t largest = 0;
    {
      SdlAllocationTracker tracker;
      loaded = Decode(c.file, &sound);
      largest = tracker.largest();
    }
    EXPECT_LT(largest, size_t{1} << 20);
    EXPECT_EQ(loaded, c.loads);
    if (c.loads) {
      EXPECT_EQ(sound.samples, samples);
    }
  }
}

TEST(ConvertPcmTest, RefusesUnsupportedInput) {
  const int16_t pcm[4] = {1, 2, 3, 4};
  DecodedSound sound;
  EXPECT_FALSE(ConvertPcmToDeviceFormat(pcm, sizeof(pcm), 0x8010 /* S16 */, 0, 44100, &sound));
  EXPECT_FALSE(ConvertPcmToDeviceFormat(pcm, sizeof(pcm), 0x8010, 9, 44100, &sound));
  EXPECT_FALSE(ConvertPcmToDeviceFormat(pcm, sizeof(pcm), 0x8010, 2, 0, &sound));
  EXPECT_FALSE(ConvertPcmToDeviceFormat(pcm, 3, 0x8010, 2, 44100, &sound));  // under a frame
  ASSERT_TRUE(ConvertPcmToDeviceFormat(pcm, sizeof(pcm), 0x8010, 2, 44100, &sound));
  EXPECT_EQ(sound.samples, (std::vector<int16_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace q2
