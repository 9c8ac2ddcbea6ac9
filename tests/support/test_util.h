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

// While it lives, the system lets only `allowed` more threads start through
// q2::StartThread; every later start throws std::system_error, as when the
// system is out of threads. One at a time.
class ThreadLimit {
 public:
  explicit ThreadLimit(int allowed);
  ~ThreadLimit();
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;

  // Starts refused so far.
  int refused() const;
};

}  // namespace q2test
