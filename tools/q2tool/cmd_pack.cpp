// q2tool pack OUT FILE... [--plain]: writes a package archive.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "library/package_file.h"
#include "library/system_settings.h"
#include "tools/q2tool/command.h"
#include "tools/q2tool/tool_common.h"

namespace q2tool {
namespace {

// Sorts the arguments into the --plain switch and a list of paths, then hands the first path as
// the output and the rest as inputs to PackArchive, with secrets from the settings beside the tool
// unless --plain asks for default ones.
int RunPack(const std::vector<std::string>& args) {
  bool plain = false;
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (arg == "--plain") {
      plain = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("pack");
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() < 2) return UsageError("pack");
  // Keeps the order given on the command line, because the last input is the archive's main file.
  // The size check above guarantees at least one input.
  const std::vector<std::string> inputs(paths.begin() + 1, paths.end());
  std::string error;
  const q2::ravo::ArchiveSecrets secrets =
      plain ? q2::ravo::ArchiveSecrets() : q2::ravo::ArchiveSecretsOf(SettingsBesideTool());
  if (!q2::ravo::PackArchive(paths.front(), inputs, secrets, &error)) {
    std::fprintf(stderr, "q2tool pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

Q2TOOL_COMMAND(pack, "pack", "OUT FILE... [--plain]",
               "pack files and directories into an archive; the last FILE is the main file",
               RunPack);

}  // namespace q2tool
