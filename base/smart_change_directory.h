// Scoped guard for the current directory: captures it at construction and
// changes back on destruction. The guard never changes directory itself;
// its owner does, as often as it likes. Main thread only (the current
// directory is process-wide).
#pragma once

#include <string>
#include <string_view>

namespace q2 {

class SmartChangeDirectory {
 public:
  SmartChangeDirectory();
  ~SmartChangeDirectory();
  SmartChangeDirectory(const SmartChangeDirectory&) = delete;
  SmartChangeDirectory& operator=(const SmartChangeDirectory&) = delete;

  const std::string& saved_directory() const { return saved_; }

 private:
  std::string saved_;
};

// Changes into `path` one component at a time (split at '\' and '/'), each
// component resolved as the file resolver does (case-insensitive, Shift-JIS
// names). An absolute path starts from the root. False when a component
// cannot be entered; the directory is then wherever the walk stopped.
bool ChangeDirectoryStepwise(std::string_view path);

}  // namespace q2
