// Load as a whole: file handling, the data directory, the work copy and the
// chart's key sounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "chart/bms_load_sounds.h"
#include "platform/sound.h"
#include "tests/chart/load_chart_text.h"

namespace q2 {
namespace {

using q2test::LoadChartText;
using q2test::ScratchDir;

// Load changes the working directory of the whole process, so tests compare this value before and
// after a call. A failing getcwd gives an empty string.
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// 16-bit stereo PCM at the device rate with `frames` frames, so a loaded
// buffer tells by its length which file it came from.
std::string Wav(uint32_t frames) {
  // Appends the low n bytes of v, lowest first, as RIFF files store numbers. 44100 is 0xAC44, so
  // it is written as 44 AC 00 00.
  auto le = [](std::string* s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // One frame is two channels of two bytes, hence 4 bytes.
  const uint32_t data_bytes = frames * 4;
  std::string w = "RIFF";
  // The RIFF size excludes its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk and
  // 8 for the data header make 36, plus the samples.
  le(&w, 36 + data_bytes, 4);
  w += "WAVEfmt ";
  le(&w, 16, 4);
  le(&w, 1, 2);
  le(&w, 2, 2);
  le(&w, 44100, 4);
  le(&w, 44100 * 4, 4);
  le(&w, 4, 2);
  le(&w, 16, 2);
  w += "data";
  le(&w, data_bytes, 4);
  // Two samples per frame. The mask keeps each below 0x4000, so none turns negative as a signed
  // 16-bit value.
  for (uint32_t i = 0; i < frames * 2; ++i) le(&w, (i * 37) & 0x3FFF, 2);
  return w;
}

// An empty slot counts as 0 frames. Every valid file written by these tests has more than that, so
// 0 can only mean that no sound is there.
uint32_t Frames(const BMSPlayData& data, int id) {
  SoundBuffer* buffer = data.sound(id);
  return buffer ? buffer->frames() : 0;
}

TEST(ChartLoadTest, UnreadableFileOrDirectoryLeavesTheModelAsItWas) {
  ScratchDir dir;
  const std::string before = CurrentDirectory();
  BMSPlayData data;
  // 99 is neither the default tempo nor the 150 in the chart, so any reset or partial load would
  // show.
  data.initial_bpm = 99;
  EXPECT_FALSE(data.Load(dir.Path("missing.bms"), dir.path(), nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(data.Load(dir.Write("empty.bms", ""), dir.path(), nullptr, nullptr, nullptr, 0));
  // This chart is readable. Only the data directory is missing, so the failure must leave both the
  // model and the chart file alone.
  const std::string chart = dir.Write("c.bms", "#BPM 150\n#00011:01\n");
  EXPECT_FALSE(data.Load(chart, dir.Path("no/such/dir"), nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(data.initial_bpm, 99);
  EXPECT_EQ(data.id_capacity, 0);
  EXPECT_EQ(CurrentDirectory(), before);
  EXPECT_TRUE(std::filesystem::exists(chart));
}

TEST(ChartLoadTest, OnlyTheWorkCopyIsDeletedAndTheDirectoryIsRestored) {
  ScratchDir dir;
  const std::string before = CurrentDirectory();
  const std::string text = "#BPM 150\n#00011:01\n";
  const std::string chart = dir.Write("songs/c.bms", text);
  // The location under the work directory is what marks a file for deletion after loading. The
  // chart in songs has the same text and must survive.
  const std::string kWorkCopy = std::string("quorel2_data") + "/work" + "/abc123";
  const std::string copy = dir.Write(kWorkCopy, text);
  BMSPlayData a, b;
  ASSERT_TRUE(a.Load(chart, dir.Path("songs"), nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(std::filesystem::exists(chart));
  // A relative path names the file from the directory of the call, not
  // from the data directory.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // Load has to resolve the chart path before it switches to songs; afterwards this relative name
  // would point below songs and not be found.
  ASSERT_TRUE(b.Load(kWorkCopy, "songs", nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(std::filesystem::exists(copy));
  // getcwd returns a path with symbolic links resolved, so the scratch path needs the same
  // treatment before comparing.
  EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(dir.path()).string());
  ASSERT_EQ(chdir(before.c_str()), 0);
  EXPECT_EQ(b.playobj_data_p1[1].count(), 1);
  EXPECT_DOUBLE_EQ(b.initial_bpm, 150);
}

TEST(ChartLoadTest, SoundsGoToTheirSlotsInFileOrder) {
  ScratchDir dir;
  dir.Write("a.wav", Wav(100));
  dir.Write("b.wav", Wav(200));
  dir.Write("Sub/Third.WAV", Wav(300));
  dir.Write("bad.wav", "RIFF....not a wave file");
  // The frame counts 100, 200 and 300 identify the files. Unlike #TEXT00, #WAV00 is a usable slot.
  const std::string chart =
      "#WAV01 a.wav\n#WAV01 missing.wav\n"  // a failed load keeps the earlier sound
      "#WAV02 a.wav\n#WAV02 b.wav\n"        // a later load replaces it
      "#WAV03 sub\\third.wav\n"             // separators and case as Windows writes them
      "#WAV04 bad.wav\n#WAV05 nothing.ogg\n#WAV00 b.wav\n";
  std::unique_ptr<SoundDevice> device = SoundDevice::CreateSilent();
  ASSERT_TRUE(device);
  BMSPlayData data;
  ASSERT_TRUE(LoadChartText(dir, chart, &data, 0, device.get()));
  EXPECT_EQ(Frames(data, 1), 100u);
  EXPECT_EQ(Frames(data, 2), 200u);
  EXPECT_EQ(Frames(data, 3), 300u);
  EXPECT_EQ(data.sound(4), nullptr);
  EXPECT_EQ(data.sound(5), nullptr);
  EXPECT_EQ(Frames(data, 0), 200u);

  // Without a sound device nothing is loaded.
  BMSPlayData silent;
  ASSERT_TRUE(LoadChartText(dir, chart, &silent));
  for (int id = 0; id < 6; ++id) EXPECT_EQ(silent.sound(id), nullptr);
}

TEST(ChartLoadTest, ManySoundsOnFewOrManyThreadsGiveTheSameSlots) {
  ScratchDir dir;
  std::string chart;
  for (int i = 1; i <= 60; ++i) {
    const std::string name = "s" + std::to_string(i) + ".wav";
    // Every seventh file is left out, so failed loads are mixed among good ones. The length 10 + i
    // differs for each file, which exposes a sound that lands in the wrong slot.
    if (i % 7 != 0) dir.Write(name, Wav(static_cast<uint32_t>(10 + i)));
    chart += "#WAV" + std::string(1, "0123456789"[i / 10]) + std::string(1, "0123456789"[i % 10]) +
             " " + name + "\n";
  }
  std::unique_ptr<SoundDevice> device = SoundDevice::CreateSilent();
  // -1: no limit; otherwise the system refuses threads past that many.
  for (auto [threads, allowed] : {std::pair{1, -1}, {3, -1}, {16, -1}, {8, 0}, {8, 2}}) {
    SetChartSoundThreadCount(threads);
    // The limit lives for one pass only, and its destructor runs before the next pair is tried.
    std::optional<q2test::ThreadLimit> limit;
    if (allowed >= 0) limit.emplace(allowed);
    BMSPlayData data;
    ASSERT_TRUE(LoadChartText(dir, chart, &data, 0, device.get()));
    for (int i = 1; i <= 60; ++i) {
      // The two digits are decimal in the name but read in base 36: sound 12 goes to 1*36+2 = slot
      // 38.
      const int id = (i / 10) * 36 + i % 10;
      EXPECT_EQ(Frames(data, id), i % 7 == 0 ? 0u : static_cast<uint32_t>(10 + i))
          << threads << " threads (" << allowed << " allowed), " << i;
    }
    // Without a refusal the pass would not have tested what happens when threads cannot be
    // started.
    if (limit) {
      EXPECT_GT(limit->refused(), 0);
    }
  }
  // The thread count outlives the test, so the last value of 8 must not carry over to later ones.
  SetChartSoundThreadCount(0);
}

TEST(ChartLoadTest, BadLinesAreSkippedWithTheRestLoaded) {
  BMSPlayData data;
  // "#BPM abc" reads as 0 and leaves 130. The malformed object lines add nothing, so lane 1 holds
  // one note, and the last line shows that reading continued to the end.
  ASSERT_TRUE(LoadChartText(
      "garbage\n#\n#00011\n#WAVZZZ\n#BPM abc\n\xff\xfe\n#TITLE \x83\x65\x83\x58\x83\x67\n"
      "#00011:01\n#-0111:01\n#00011:!!\n#00015:01\n",
      &data));
  EXPECT_DOUBLE_EQ(data.initial_bpm, 130);
  EXPECT_EQ(data.info.title, "\x83\x65\x83\x58\x83\x67");  // raw bytes kept
  EXPECT_EQ(data.playobj_data_p1[1].count(), 1);
  EXPECT_EQ(data.playobj_data_p1[5].count(), 1);
}

}  // namespace
}  // namespace q2
