/*
 * Gives tests scratch directories, runs of q2tool in child processes, a cap on thread starts and a
 * copy of the content tree. Both ways of running the tool fork into ExecQ2Tool, which sends the
 * child's output to files in a scratch directory. Files rather than pipes mean a child with much
 * output cannot block while the parent waits. The parent reads them after the child has ended and
 * before the directory is removed. The thread limit keeps its counts in process-wide atomics,
 * because the starter can be called from several threads.
 */
#include "tests/support/test_util.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/threads.h"

namespace q2test {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "q2test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends with a
  // null byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code form does not throw on a file system error, which would end the process inside
  // a destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::Path(const std::string& relative) const {
  return path_ + "/" + relative;
}

std::string ScratchDir::Write(const std::string& relative, const std::string& bytes) const {
  std::string full = Path(relative);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  // The stream is flushed and closed as the function returns, so the caller can hand the path to
  // another process at once.
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// In a forked child: runs q2tool with `args`, its output and errors going to
// the two files; never returns.
[[noreturn]] void ExecQ2Tool(const std::vector<std::string>& args, const std::string& out_path,
                             const std::string& err_path) {
  int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  std::vector<char*> argv;
  std::string tool = Q2TOOL_PATH;
  argv.push_back(tool.data());
  // execv takes pointers to mutable characters, so argv points into these copies, which must stay
  // alive and unchanged until the call.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(tool.c_str(), argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and stream buffers inherited from
  // the test process, which would otherwise run or be written twice.
  _exit(127);
}

// The exit code of a waited-for child; 128 + the signal that ended it.
int ExitCode(int status) {
  // A child ended by signal 11 gives 139, so a crash differs from the tool's own small exit codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ToolResult RunQ2Tool(const std::vector<std::string>& args) {
  ToolResult result;
  ScratchDir dir;
  std::string out_path = dir.Path("out"), err_path = dir.Path("err");
  pid_t pid = fork();
  // Without a child the result keeps its default exit code of -1.
  if (pid < 0) return result;
  if (pid == 0) ExecQ2Tool(args, out_path, err_path);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = ExitCode(status);
  result.out = ReadFileBytes(out_path);
  result.err = ReadFileBytes(err_path);
  return result;
}

std::vector<ToolResult> RunQ2ToolsAtOnce(const std::vector<std::vector<std::string>>& runs,
                                         int timeout_ms) {
  std::vector<ToolResult> results(runs.size());
  ScratchDir dir;
  std::vector<pid_t> pids(runs.size(), -1);
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string out_path = dir.Path("out" + std::to_string(r));
    const std::string err_path = dir.Path("err" + std::to_string(r));
    const pid_t pid = fork();
    if (pid < 0) continue;
    if (pid == 0) ExecQ2Tool(runs[r], out_path, err_path);
    pids[r] = pid;
  }
  // One deadline covers all runs and starts after the last fork, so the total wait does not grow
  // with the number of runs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t running = 0;
  for (pid_t pid : pids) running += pid > 0 ? 1 : 0;
  while (running > 0) {
    for (size_t r = 0; r < runs.size(); ++r) {
      if (pids[r] <= 0) continue;
      int status = 0;
      const pid_t done = waitpid(pids[r], &status, WNOHANG);
      // The state is polled before the clock is looked at, so a run that has already ended keeps
      // its real exit code even when the deadline has passed.
      if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
        kill(pids[r], SIGKILL);
        // SIGKILL cannot be ignored, so this blocking wait ends soon; it also reaps the child,
        // which would otherwise stay a zombie.
        waitpid(pids[r], &status, 0);
        results[r].exit_code = kTimedOut;
      } else if (done == 0) {
        continue;
      } else {
        results[r].exit_code = ExitCode(status);
      }
      // Marks the run as collected; later passes skip it, since its process id may be reused.
      pids[r] = -1;
      --running;
    }
    if (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (size_t r = 0; r < runs.size(); ++r) {
    results[r].out = ReadFileBytes(dir.Path("out" + std::to_string(r)));
    results[r].err = ReadFileBytes(dir.Path("err" + std::to_string(r)));
  }
  return results;
}

namespace {

std::atomic<int> g_threads_allowed{0};
std::atomic<int> g_threads_refused{0};

std::thread LimitedStarter(std::function<void()> body) {
  // fetch_sub returns the value before the subtraction. With 2 allowed, the calls see 2, 1, 0, -1:
  // two threads start and the rest are refused. One atomic step keeps simultaneous callers from
  // sharing a slot.
  if (g_threads_allowed.fetch_sub(1) <= 0) {
    g_threads_refused.fetch_add(1);
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "thread refused by the test");
  }
  return std::thread(std::move(body));
}

}  // namespace

ThreadLimit::ThreadLimit(int allowed) {
  // Both counts are set before the starter is installed, so no start is measured against values
  // left by an earlier limit.
  g_threads_allowed = allowed;
  g_threads_refused = 0;
  q2::SetThreadStarter(&LimitedStarter);
}

ThreadLimit::~ThreadLimit() {
  q2::SetThreadStarter(nullptr);
}

int ThreadLimit::refused() const {
  return g_threads_refused.load();
}

bool CopyContentTree(const std::string& dest) {
#ifdef Q2CONTENT_PATH
  namespace fs = std::filesystem;
  const fs::path tool = Q2CONTENT_PATH;
  const fs::path tree = fs::path(Q2_BINARY_DIR) / "test_content_tree";
  const fs::path stamp = tree / ".made";
  // The lock file lies beside the tree, not in it, because rebuilding deletes the whole tree.
  const int lock = ::open((tree.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    return false;
  }
  std::error_code ec;
  const bool fresh = fs::exists(stamp, ec) &&
                     fs::last_write_time(stamp, ec) >= fs::last_write_time(tool, ec) && !ec;
  bool made = fresh;
  if (!fresh) {
    fs::remove_all(tree, ec);
    const std::string command = "'" + tool.string() + "' '" + tree.string() + "' >/dev/null";
    made = std::system(command.c_str()) == 0;
    // The stamp is written last and only on success, so a run that failed or was interrupted is
    // made again next time.
    if (made) std::ofstream(stamp).put('\n');
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  if (!made) return false;
  fs::copy(tree, dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  // The stamp is bookkeeping of the shared tree and does not belong in the test's copy.
  fs::remove(fs::path(dest) / ".made", ec);
  return fs::exists(fs::path(dest) / "quorel2_data");
#else
  (void)dest;
  return false;
#endif
}

}  // namespace q2test
