// Shared helpers of the test binaries: scratch directories, small files,
// running q2tool and a scripted random generator.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/random.h"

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

// Copies the runtime tree of the content tool built with the tests into
// `dest`. The tree is made once per build directory and reused by every test
// process while the tool is unchanged (made under a file lock, so test
// processes running at once make it once). False when the tool fails.
bool CopyContentTree(const std::string& dest);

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

// A generator that hands out the given values in order, then the last one
// again, and counts its draws.
class ScriptedRandom final : public q2::RandomSource {
 public:
  explicit ScriptedRandom(std::vector<int> values) : values_(std::move(values)) {}
  int Next() override {
    const int value = values_.empty() ? 0 : values_[std::min(draws_, values_.size() - 1)];
    ++draws_;
    return value;
  }
  size_t draws() const { return draws_; }

 private:
  std::vector<int> values_;
  size_t draws_ = 0;
};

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
