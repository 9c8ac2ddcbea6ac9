// Fuzz target: the presses-file reader of headless play (the bytes as a file,
// through its size bound, and as text), and a play of a small fixed chart
// with whatever presses parse (for a bounded time).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "chart/bms_play_data.h"
#include "platform/file_read.h"
#include "play/headless_play.h"
#include "play/key_script.h"
#include "play/play_option.h"

namespace {

constexpr double kPlayLimitMs = 2500;

// Notes on both sides, a long note, a mine, a tempo change and a stop in
// the first two measures.
constexpr const char* kChart =
    "#PLAYER 3\n#BPM 240\n#BPM01 300\n#STOP01 48\n#WAV01 a.wav\n#LNTYPE 1\n"
    "#00111:01010101\n#00112:0001\n#00121:01000100\n#00151:01000001\n"
    "#000D3:0A00\n#00008:0001\n#00009:01\n#00116:00000001\n#00126:01\n";

q2::BMSPlayData* Chart() {
  static q2::BMSPlayData* chart = [] {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("q2fuzz-keyscript-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
      std::ofstream out(dir / "chart.bms", std::ios::binary | std::ios::trunc);
      out << kChart;
    }
    auto* data = new q2::BMSPlayData;
    if (!data->Load((dir / "chart.bms").string(), dir.string(), nullptr, nullptr, nullptr, 0)) {
      __builtin_trap();
    }
    return data;
  }();
  return chart;
}

// The scratch file of this process; removed when the fuzzer stops (defined
// before its remover, so it outlives it).
const std::string kPressesPath =
    (std::filesystem::temp_directory_path() / ("q2fuzz-presses-" + std::to_string(::getpid())))
        .string();
const std::string& PressesPath() {
  return kPressesPath;
}

struct RemovePressesFile {
  ~RemovePressesFile() {
    std::error_code ec;
    std::filesystem::remove(kPressesPath, ec);
  }
} remove_presses_file;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(PressesPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // The file reader: past its bound a clear failure, within it the parser's
  // result.
  std::vector<q2::ScriptedKeyChange> from_file;
  std::string file_error;
  const bool file_ok = q2::LoadKeyScriptFile(PressesPath(), &from_file, &file_error);
  if (size > q2::kMaxPressesFileBytes) {
    if (file_ok || file_error.find("larger than") == std::string::npos) __builtin_trap();
    return 0;
  }
  std::vector<q2::ScriptedKeyChange> changes;
  std::string error;
  const bool ok = ParseKeyScript(text, &changes, &error);
  if (file_ok != ok || from_file.size() != changes.size()) __builtin_trap();
  if (!ok) {
    if (error.empty() || !changes.empty() || file_error.find(error) == std::string::npos)
      __builtin_trap();
    return 0;
  }
  for (size_t i = 0; i < changes.size(); ++i) {
    const q2::ScriptedKeyChange& c = changes[i];
    // The contract: in time order, sides and lanes in range.
    if (i > 0 && c.chart_ms < changes[i - 1].chart_ms) __builtin_trap();
    if ((c.side != 1 && c.side != 2) || c.lane < 0 || c.lane > 35) __builtin_trap();
  }
  q2::PlayOption option;
  q2::HeadlessPlayer player(*Chart(), option);
  player.Queue(changes);
  player.RunUntil(kPlayLimitMs);
  player.Finish();
  return 0;
}
