// q2tool unpack ARCHIVE DEST: unpacks an archive as the game does and prints
// the path the game would use in its place.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/system_settings.h"
#include "library/text_util.h"
#include "modes/ravo/zip_extend_archiver.h"
#include "tools/q2tool/command.h"

namespace q2tool {
namespace {

// The tool uses the archive settings of the runtime tree it sits in, as the
// game beside it does (built-in values when there is no settings file).
void LoadSettingsBesideTool() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  q2::LoadSecretSettings((exe.parent_path() / "quorel2_data/settings/system.xml").string());
}

int RunUnpack(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("unpack");
  const std::string& archive = args[0];
  const std::string& destination = args[1];
  if (!q2::FileExists(archive)) {
    std::fprintf(stderr, "q2tool unpack: cannot read '%s'\n", archive.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(destination, ec);
  if (!std::filesystem::is_directory(destination, ec)) {
    std::fprintf(stderr, "q2tool unpack: cannot create '%s'\n", destination.c_str());
    return 1;
  }
  LoadSettingsBesideTool();
  const std::string path = q2::ExtractPackageFile(archive, destination);
  if (path.empty() || path.back() == '/') {
    std::fprintf(stderr, "q2tool unpack: no file unpacked from '%s'\n", archive.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}

}  // namespace

Q2TOOL_COMMAND(unpack, "unpack", "ARCHIVE DEST",
               "unpack an archive into DEST and print the path of its main file", RunUnpack);

}  // namespace q2tool
