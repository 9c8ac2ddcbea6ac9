// Fuzz target: the header-only scan of a chart file of arbitrary bytes, both
// from the file (as the library scan calls it) and over the split lines. The
// scan of the text and of its lines must give the record of the plain
// reference pass (header_scan_reference.h) field for field; a difference
// aborts with both records.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha1.h"
#include "base/text_file_buffer.h"
#include "chart/bms_info_data.h"
#include "chart/bmson.h"
#include "tools/fuzz/header_scan_reference.h"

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

void ExpectSame(const std::string& want, const q2::BMSInfoData& got, const char* what) {
  const std::string described = q2::header_scan_reference::DescribeRecord(got);
  if (want == described) return;
  std::fprintf(stderr, "header scan of the %s differs from the reference:\n%s\n--- got:\n%s", what,
               want.c_str(), described.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A name that ends in ".pms" for some inputs: the layout then follows it.
  const std::string file_name = size % 5 == 0 ? "chart.pms" : "chart.bms";
  q2::BMSInfoData expected;
  expected.bms_filename = file_name;
  q2::header_scan_reference::ScanText(&expected, bytes);
  const std::string want = q2::header_scan_reference::DescribeRecord(expected);

  q2::BMSInfoData from_text;
  from_text.bms_filename = file_name;
  from_text.ScanHeaderText(bytes);
  ExpectSame(want, from_text, "text");

  q2::TextFileBuffer buffer;
  buffer.LoadFromBytes(bytes);
  q2::BMSInfoData from_lines;
  from_lines.bms_filename = file_name;
  from_lines.ScanHeaderLines(buffer.lines());
  ExpectSame(want, from_lines, "lines");

  // The input's own lines, cut at LF only, so that they may hold CR and NUL.
  std::vector<std::string_view> raw_lines;
  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    raw_lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  q2::BMSInfoData raw_expected, raw_got;
  q2::header_scan_reference::ScanLines(&raw_expected, raw_lines);
  raw_got.ScanHeaderLines(raw_lines);
  ExpectSame(q2::header_scan_reference::DescribeRecord(raw_expected), raw_got, "raw lines");

  const std::filesystem::path dir = ScratchDirectory();
  {
    std::ofstream out(dir / "chart.bms", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  q2::BMSInfoData from_file;
  from_file.ScanHeader("chart.bms", dir.string(), nullptr, (dir / "work").string(), false);
  q2::BMSInfoData from_path;
  from_path.ScanHeader((dir / "chart.bms").string());
  if (!bytes.empty() && !q2::LooksLikeBmson(bytes)) {
    q2::BMSInfoData file_expected;
    file_expected.bms_directory = dir.string();
    file_expected.bms_filename = "chart.bms";
    file_expected.bms_hash = q2::Sha1OfText(bytes);
    q2::header_scan_reference::ScanText(&file_expected, bytes);
    ExpectSame(q2::header_scan_reference::DescribeRecord(file_expected), from_path, "file");
  }
  return 0;
}
