// q2tool scan-header FILE: the header-only scan the chart library runs on a
// chart file (packed .q2s charts are unpacked into a private work directory
// first), written as one JSON object with the record's fields in the order
// of the chart cache table. Texts are shown as UTF-8 (Shift-JIS converted).
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/bms_info_data.h"
#include "platform/text_encoding.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/json_writer.h"

namespace q2tool {
namespace {

constexpr const char* kName = "scan-header";

// A private work directory for unpacked charts, removed with its content.
class UnpackDirectory {
 public:
  UnpackDirectory() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "q2tool-scan-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~UnpackDirectory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void WriteRecord(const q2::BMSInfoData& info, JsonWriter* json) {
  auto text = [json](const char* key, const std::string& raw) {
    json->Field(key, q2::DisplayText(raw));
  };
  json->BeginObject();
  json->Field("bms_hash", info.bms_hash);
  text("bms_directory", info.bms_directory);
  text("bms_filename", info.bms_filename);
  text("lanetype", info.lanetype);
  text("skin_filename", info.skin_filename);
  text("title", info.title);
  text("subtitle", info.subtitle);
  text("genre", info.genre);
  text("artist", info.artist);
  text("subartist1", info.subartist1);
  text("subartist2", info.subartist2);
  text("subartist3", info.subartist3);
  json->Field("playlevel", info.playlevel);
  text("playlevel_text", info.playlevel_text);
  text("comment", info.comment);
  text("stagefile_filename", info.stagefile_filename);
  text("banner_filename", info.banner_filename);
  text("backbmp_filename", info.backbmp_filename);
  text("categoryimage1_filename", info.categoryimage1_filename);
  text("categoryimage2_filename", info.categoryimage2_filename);
  text("categoryimage3_filename", info.categoryimage3_filename);
  json->Field("difficulty", info.difficulty);
  json->Field("bpm_default", info.bpm_default);
  json->Field("bpm_min", info.bpm_min);
  json->Field("bpm_max", info.bpm_max);
  json->Field("bpm_question_mark", info.bpm_question_mark);
  text("bpm_string", info.bpm_string);
  json->Field("rank", info.rank);
  json->Field("use_random", info.use_random);
  json->Field("use_mine", info.use_mine);
  json->Field("use_longnote", info.use_longnote);
  json->Field("demo_start", info.demo_start);
  json->Field("demo_end", info.demo_end);
  text("demo_filename", info.demo_filename);
  json->EndObject();
}

int RunScanHeader(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return UsageError(kName);
  const std::string& file = args[0];
  size_t slash = file.find_last_of("/\\");
  std::string directory = slash == std::string::npos ? "" : file.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);

  UnpackDirectory work;
  q2::BMSInfoData info;
  if (!info.ScanHeader(name, directory, nullptr, work.path(), true)) {
    std::fprintf(stderr, "q2tool scan-header: cannot read %s\n", file.c_str());
    return 1;
  }
  JsonWriter json;
  WriteRecord(info, &json);
  std::fputs(json.text().c_str(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

Q2TOOL_COMMAND(scan_header, "scan-header", "FILE",
               "the chart library's header record of a chart file, as JSON", RunScanHeader);

}  // namespace q2tool
