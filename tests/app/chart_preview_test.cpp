/*
 * Checks which sound file a chart's header selects as its preview, and that the preview plays
 * quietly and loops until stopped. WAV files and small charts are written to a scratch folder, and
 * each chart's header is scanned into a BMSInfoData. One ChartPreview then plays them in turn on a
 * silent device. The test pulls the mixed samples itself, so the result does not depend on real
 * time.
 */
#include "app/chart_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/bms_info_data.h"
#include "platform/sound.h"
#include "platform/sound_fixtures.h"
#include "tests/support/test_util.h"

namespace q2 {
namespace {

TEST(ChartPreviewTest, PlaysThePreviewLineOrTheDemoPartQuietlyUntilStopped) {
  q2test::ScratchDir dir;
  // One second of a loud square, 44.1 kHz stereo.
  std::vector<int16_t> samples;
  for (int i = 0; i < kSoundRate; ++i) {
    // The sign flips every 50 frames, so a period is 100 frames, or 441 Hz.
    const int16_t v = (i / 50) % 2 ? 20000 : -20000;
    samples.insert(samples.end(), {v, v});
  }
  dir.Write("song/prev.wav", q2test::MakeWav16(2, kSoundRate, samples));
  dir.Write("song/demo.wav", q2test::MakeWav16(2, kSoundRate, samples));
  auto info_of = [&](const std::string& file, const std::string& text) {
    dir.Write("song/" + file, text);
    auto info = std::make_unique<BMSInfoData>();
    EXPECT_TRUE(info->ScanHeader(dir.Path("song/" + file)));
    return info;
  };
  // Both files are named here, so getting prev.wav shows that the preview line wins over DEMOFILE.
  // The lower-case command and the extra blanks must not matter.
  auto with_line = info_of("a.bms", "#TITLE a\n#preview  prev.wav \n#DEMOFILE demo.wav\n");
  auto with_demo = info_of("b.bms", "#TITLE b\n#DEMOFILE demo.wav\n#DEMO 250,500\n");
  auto without = info_of("c.bms", "#TITLE c\n#00111:01\n");
  auto missing = info_of("d.bms", "#PREVIEW nothing.ogg\n");
  EXPECT_EQ(ChartPreviewFile(*with_line), "prev.wav");
  EXPECT_EQ(ChartPreviewFile(*with_demo), "demo.wav");
  EXPECT_EQ(ChartPreviewFile(*without), "");

  std::unique_ptr<SoundDevice> device = SoundDevice::CreateSilent();
  ASSERT_TRUE(device);
  ChartPreview preview;
  // Three refusals: no file named, a named file that does not exist, and no device.
  EXPECT_FALSE(preview.Play(device.get(), nullptr, *without));
  EXPECT_FALSE(preview.Play(device.get(), nullptr, *missing));
  EXPECT_FALSE(preview.Play(nullptr, nullptr, *with_line));
  for (const BMSInfoData* info : {with_line.get(), with_demo.get()}) {
    ASSERT_TRUE(preview.Play(device.get(), nullptr, *info)) << info->title;
    // 4096 stereo frames of two samples each, about 93 ms of sound.
    std::vector<int16_t> mixed(2 * 4096);
    device->MixForTest(mixed.data(), 4096);
    int peak = 0;
    for (int16_t s : mixed) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 0) << info->title;
    // The extra 1 leaves room for rounding when the samples are scaled.
    EXPECT_LE(peak, int(20000 * ChartPreview::kVolume) + 1) << "quiet";
    EXPECT_TRUE(preview.playing());
    // Looping: still playing after more than the sound's length.
    for (int i = 0; i < 20; ++i) device->MixForTest(mixed.data(), 4096);
    // The 20 passes mix 81,920 frames, about 1.86 s of a one-second sound, so one played once
    // would have ended.
    EXPECT_TRUE(preview.playing()) << info->title;
    preview.Stop();
    EXPECT_FALSE(preview.playing());
  }
}

}  // namespace
}  // namespace q2
