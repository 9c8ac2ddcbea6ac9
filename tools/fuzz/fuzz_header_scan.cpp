// Fuzz target: the header-only scan of a chart file of arbitrary bytes, both
// from the file (as the library scan calls it) and over the split lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/text_file_buffer.h"
#include "chart/bms_info_data.h"

namespace {

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("q2fuzz-header-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "work");
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  q2::TextFileBuffer buffer;
  buffer.LoadFromBytes(bytes);
  q2::BMSInfoData from_lines;
  from_lines.ScanHeaderLines(buffer.lines());

  const std::filesystem::path dir = ScratchDirectory();
  {
    std::ofstream out(dir / "chart.bms", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  q2::BMSInfoData from_file;
  from_file.ScanHeader("chart.bms", dir.string(), nullptr, (dir / "work").string(), false);
  q2::BMSInfoData from_path;
  from_path.ScanHeader((dir / "chart.bms").string());
  return 0;
}
