// Fuzz target: a chart file of arbitrary bytes through the full parser
// (no devices, or the null graphics device and a silent sound device), with
// the shuffle chosen by the first byte, and a chart that loads through the
// headless play engine with autoplay for a bounded time.
// Input: [shuffle + 3 * devices][seed byte][chart bytes...].
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chart/bms_play_data.h"
#include "chart/chart_timing.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "play/headless_play.h"
#include "play/key_script.h"
#include "play/play_option.h"

namespace {

// How far into the play it runs (play ms): long enough for notes,
// stops and tempo changes of small inputs, short enough for the fuzzer.
constexpr double kPlayLimitMs = 3000;

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("q2fuzz-chart-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int shuffle = data[0] % 3;
  const bool devices = (data[0] / 3) % 2 == 1;
  q2::SeedProcessRandom(data[1]);
  const std::filesystem::path file = ScratchDirectory() / "chart.bms";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
  }
  q2::PlayOption option;
  option.shuffle = shuffle;
  q2::BMSPlayData chart;
  static q2::GraphicsDevice null_graphics;
  static const std::unique_ptr<q2::SoundDevice> silent = q2::SoundDevice::CreateSilent();
  if (!chart.Load(file.string(), ScratchDirectory().string(), devices ? &null_graphics : nullptr,
                  devices ? silent.get() : nullptr, nullptr, option.shuffle)) {
    return 0;
  }
  q2::HeadlessPlayer player(chart, option);
  const q2::ChartTimeMap times(chart);
  player.Queue(
      q2::AutoplayScript(chart, [&](double position) { return times.TimeMsAt(position); }));
  // Bounded in play time: the lead-in before measure 0 may be long or
  // never end.
  player.RunToEnd(1000, static_cast<uint32_t>(kPlayLimitMs));
  player.Finish();
  return 0;
}
