/*
 * The guard stores the current directory and goes back to it when destroyed. It tries the whole
 * saved path first and falls back to ChangeDirectoryStepwise, which hands chdir one component at a
 * time.
 */
#include "base/smart_change_directory.h"

#include <unistd.h>

#include <climits>

#include "base/text_util.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace q2 {

SmartChangeDirectory::SmartChangeDirectory() {
  saved_ = CurrentDirectory();
  DebugTrace("SmartChangeDirectory(%s): set\n", saved_.c_str());
}

// An empty saved_ skips both attempts and leaves the directory as it is; a failure is only traced.
SmartChangeDirectory::~SmartChangeDirectory() {
  // A folder deeper than the kernel's path limit is entered stepwise.
  if (!saved_.empty() && (chdir(saved_.c_str()) == 0 || ChangeDirectoryStepwise(saved_))) {
    DebugTrace("SmartChangeDirectory(%s): finish\n", saved_.c_str());
  } else {
    DebugTrace("SmartChangeDirectory(%s): failed\n", saved_.c_str());
  }
}

bool ChangeDirectoryStepwise(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
    if (chdir("/") != 0) return false;
  }
  for (const std::string& component : SplitText(path, "\\/")) {
    // Resolved only after the previous component was entered, since the name is relative to that
    // folder.
    std::string resolved = ResolvePath(component);
    if (chdir(resolved.c_str()) != 0) return false;
  }
  return true;
}

}  // namespace q2
