// Onset accuracy of background sounds, measured from rendered audio: charts
// whose background sounds are short clicks, at many tempo changes (and a
// few stops), autoplayed headless and rendered offline through the real
// mixer; every click's first frame is compared with its due time (the chart
// time map, as chart-dump's time_ms).
//
// Side by side: the sounds handed to the mixer before they are due with
// their due frames, and started by the timeline pass whose position reaches
// them, as first specified (the 16 ms pass grid).
//
// Usage: bench_sound_onsets
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_chart_text.h"
#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "platform/mixer.h"
#include "platform/sound.h"
#include "platform/sound_fixtures.h"
#include "play/headless_play.h"
#include "play/play_option.h"

namespace {

using namespace q2;

using q2bench::Base36;

uint32_t g_random = 4242;
int RandomBelow(int n) {
  return q2bench::RandomBelow(&g_random, n);
}

// 40 frames of stereo: an impulse and a fast decay.
std::string ClickWav() {
  std::string data;
  for (int f = 0; f < 40; ++f) {
    const auto v = static_cast<uint32_t>(static_cast<uint16_t>(24000 * std::pow(0.8, f)));
    q2test::PutLe(&data, v, 2);
    q2test::PutLe(&data, v, 2);
  }
  return q2test::MakeWav(q2test::kWavPcm, 16, 2, 44100, data);
}

// `tempo_changes` tempo changes and `stops` stops over the chart; six
// clicks a measure on a grid of 48 (never two at once), a note a measure.
std::string ClickChart(int tempo_changes, int stops) {
  std::string text = "#BPM 150\n#WAV01 click.wav\n";
  for (int i = 2; i < 40; ++i) text += "#WAV" + Base36(i) + " click.wav\n";
  for (int i = 1; i < 300; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "#BPM%s %.3f\n#STOP%s %d\n", Base36(i).c_str(),
                  80 + RandomBelow(20000) / 100.0, Base36(i).c_str(), 1 + RandomBelow(95));
    text += line;
  }
  const int measures = std::max(20, tempo_changes / 4);
  std::vector<int> tempo_count(static_cast<size_t>(measures) + 1),
      stop_count(static_cast<size_t>(measures) + 1);
  for (int i = 0; i < tempo_changes; ++i) ++tempo_count[1 + RandomBelow(measures)];
  for (int i = 0; i < stops; ++i) ++stop_count[1 + RandomBelow(measures)];
  int id = 2;
  for (int m = 1; m <= measures; ++m) {
    char head[16];
    std::snprintf(head, sizeof head, "#%03d", m);
    std::string tempo(64, '0');
    for (int placed = 0; placed < tempo_count[m];) {
      const int slot = RandomBelow(32);
      if (tempo.compare(2 * slot, 2, "00") != 0) continue;
      tempo.replace(2 * slot, 2, Base36(1 + RandomBelow(299)));
      ++placed;
    }
    if (tempo_count[m] > 0) text += std::string(head) + "08:" + tempo + "\n";
    for (int k = 0; k < stop_count[m]; ++k) {
      std::string stop(32, '0');
      stop.replace(2 * RandomBelow(16), 2, Base36(1 + RandomBelow(299)));
      text += std::string(head) + "09:" + stop + "\n";
    }
    std::string clicks(96, '0');
    for (int placed = 0; placed < 6;) {
      const int slot = RandomBelow(48);
      if (clicks.compare(2 * slot, 2, "00") != 0) continue;
      clicks.replace(2 * slot, 2, Base36(id));
      id = 2 + (id - 1) % 38;
      ++placed;
    }
    text += std::string(head) + "01:" + clicks + "\n";
    text += std::string(head) + "11:00000100\n";
  }
  return text;
}

struct OnsetFigures {
  size_t sounds = 0;
  size_t onsets = 0;
  double largest_ms = 0;
};

OnsetFigures Measure(const std::filesystem::path& dir, bool scheduled) {
  auto device = SoundDevice::CreateSilent();
  PlayOption options;
  BMSPlayData chart;
  OnsetFigures figures;
  if (!chart.Load((dir / "chart.bms").string(), dir.string(), nullptr, device.get(), nullptr,
                  options.shuffle)) {
    std::printf("chart did not load\n");
    return figures;
  }
  std::vector<double> due;
  const ChartTimeMap times(chart);
  for (const BgmEvent& e : chart.c01_bgm.items) due.push_back(times.TimeMsAt(e.position));
  figures.sounds = due.size();

  std::vector<int64_t> onsets;
  int64_t frame = 0;
  int quiet = 1000;
  HeadlessPlaySettings settings;
  settings.autoplay = true;
  HeadlessPlayResult result;
  std::string error;
  RenderHeadlessPlayAudio(
      chart, options, settings, device.get(), scheduled,
      [&](const int16_t* samples, int frames) {
        for (int f = 0; f < frames; ++f, ++frame) {
          const int v = samples[f * 2];
          if (std::abs(v) > 2000 && quiet >= 30) onsets.push_back(frame);
          quiet = std::abs(v) < 50 ? quiet + 1 : 0;
        }
        return true;
      },
      &result, &error);
  figures.onsets = onsets.size();
  for (double t : due) {
    const auto after = std::lower_bound(onsets.begin(), onsets.end(),
                                        static_cast<int64_t>(std::floor(t * 44.1)) - 44 * 20);
    double nearest = 1e9;
    for (auto it = after; it != onsets.end() && *it < t * 44.1 + 44 * 20; ++it) {
      nearest = std::min(nearest, std::fabs(static_cast<double>(*it) / 44.1 - t));
    }
    figures.largest_ms = std::max(figures.largest_ms, nearest);
  }
  return figures;
}

}  // namespace

int main() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_sound_onsets_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "click.wav", std::ios::binary) << ClickWav();
  for (int tempo_changes : {40, 219, 768}) {
    std::ofstream(dir / "chart.bms", std::ios::binary) << ClickChart(tempo_changes, 30);
    const OnsetFigures mended = Measure(dir, true);
    const OnsetFigures specified = Measure(dir, false);
    std::printf(
        "%d tempo changes, 30 stops, %zu background clicks: largest onset error %.3f ms "
        "scheduled on their frames, %.3f ms started by the passes as first specified\n",
        tempo_changes, mended.sounds, mended.largest_ms, specified.largest_ms);
  }
  std::filesystem::remove_all(dir);

  // The rate the device clock measures on the audio device SDL opens (with
  // SDL_AUDIODRIVER=dummy, the dummy driver) over three seconds.
  if (auto device = SoundDevice::Open()) {
    const std::shared_ptr<Mixer> mixer = device->mixer();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    device.reset();  // no callback runs after this
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = mixer->device_clock().frames_per_ms();
    std::printf(
        "audio device: %.4f frames per ms measured by the device clock (nominal 44.1, %+.2f %%); "
        "%.0f frames a second mixed over %.1f s\n",
        rate, 100 * (rate / 44.1 - 1), static_cast<double>(mixer->frames_mixed()) / seconds,
        seconds);
  }
  return 0;
}
