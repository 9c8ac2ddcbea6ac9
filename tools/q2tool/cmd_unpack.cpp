// q2tool unpack ARCHIVE DEST: unpacks an archive as the game does and prints
// the path the game would use in its place.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "library/package_file.h"
#include "library/system_settings.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

int RunUnpack(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("unpack");
  const std::string& archive = args[0];
  const std::string& destination = args[1];
  if (!q2::FileExists(archive)) {
    std::fprintf(stderr, "q2tool unpack: cannot read '%s'\n", archive.c_str());
    return 1;
  }
  std::error_code ec;
  // The return value is not tested, since it is false for a directory that already exists. The
  // is_directory check below decides instead, and also catches a DEST that is a plain file.
  std::filesystem::create_directories(destination, ec);
  if (!std::filesystem::is_directory(destination, ec)) {
    std::fprintf(stderr, "q2tool unpack: cannot create '%s'\n", destination.c_str());
    return 1;
  }
  size_t skipped = 0;
  const std::string path = q2::ExtractPackageFile(
      archive, destination, q2::ravo::ArchiveSecretsOf(SettingsBesideTool()), &skipped);
  // A path that is empty or ends in '/' names no file, so it counts as a failure and nothing goes
  // to standard output.
  if (path.empty() || path.back() == '/') {
    std::fprintf(stderr, "q2tool unpack: no file unpacked from '%s'\n", archive.c_str());
    return 1;
  }
  // Printed before the skipped members are looked at: a partly unpacked archive still yields its
  // path, while exit code 1 tells the caller that members were left out.
  std::printf("%s\n", path.c_str());
  if (skipped > 0) {
    std::fprintf(stderr, "q2tool unpack: %zu member%s of '%s' skipped\n", skipped,
                 skipped == 1 ? "" : "s", archive.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

Q2TOOL_COMMAND(unpack, "unpack", "ARCHIVE DEST",
               "unpack an archive into DEST and print the path of its main file", RunUnpack);

}  // namespace q2tool
