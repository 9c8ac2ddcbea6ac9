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
#include "library/package_file.h"
#include "library/system_settings.h"
#include "platform/text_encoding.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/json_writer.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

constexpr const char* kName = "scan-header";

int RunScanHeader(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return UsageError(kName);
  const std::string& file = args[0];
  size_t slash = file.find_last_of("/\\");
  std::string directory = slash == std::string::npos ? "" : file.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);

  TempDirectory work("q2tool-scan");
  q2::BMSInfoData info;
  const q2::ravo::ArchiveSecrets secrets = q2::ravo::ArchiveSecretsOf(q2::SecretSettings());
  if (!info.ScanHeader(name, directory, nullptr, work.path(), true, &secrets)) {
    std::fprintf(stderr, "q2tool scan-header: cannot read %s\n", file.c_str());
    return 1;
  }
  JsonWriter json;
  WriteInfoRecord(info, &json);
  std::fputs(json.text().c_str(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

Q2TOOL_COMMAND(scan_header, "scan-header", "FILE",
               "the chart library's header record of a chart file, as JSON", RunScanHeader);

}  // namespace q2tool
