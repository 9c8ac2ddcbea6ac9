// Fuzz target: the branch pre-processor on a chart file of arbitrary bytes,
// default conditions and a generator seeded from the input.
// Input: [4 seed bytes][chart bytes...].
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "chart/bms_branch.h"
#include "platform/random.h"

namespace {

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("q2fuzz-branch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "work");
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t seed = 0;
  std::memcpy(&seed, data, sizeof seed);
  q2::SeedProcessRandom(seed);
  const std::filesystem::path dir = ScratchDirectory();
  {
    std::ofstream out(dir / "chart.bms", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(size - 4));
  }
  const std::string resolved = q2::BMSBranchParseMain(
      dir.string(), "chart.bms", q2::BranchConditions(), (dir / "work").string());
  if (!resolved.empty()) {
    std::error_code error;
    std::filesystem::remove(resolved, error);
  }
  return 0;
}
