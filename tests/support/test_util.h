// Shared helpers of the test binaries: scratch directories, small files and
// running q2tool.
#pragma once

#include <string>
#include <vector>

namespace q2test {

// A fresh directory under the system temporary directory, removed with its
// contents when the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string Path(const std::string& relative) const;
  // Writes `bytes` to `relative`, creating parent directories.
  std::string Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);

struct ToolResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the q2tool built with the tests, with `args` passed unchanged (no shell).
ToolResult RunQ2Tool(const std::vector<std::string>& args);

// Starts one q2tool per entry of `runs` at once and waits for all of them;
// a run still going after `timeout_ms` is killed and gets kTimedOut.
inline constexpr int kTimedOut = -2;
std::vector<ToolResult> RunQ2ToolsAtOnce(const std::vector<std::vector<std::string>>& runs,
                                         int timeout_ms);

}  // namespace q2test
