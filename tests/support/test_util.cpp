#include "tests/support/test_util.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <system_error>

#include "platform/threads.h"

namespace q2test {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "q2test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::Path(const std::string& relative) const {
  return path_ + "/" + relative;
}

std::string ScratchDir::Write(const std::string& relative, const std::string& bytes) const {
  std::string full = Path(relative);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

static std::string ReadAll(int fd) {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

ToolResult RunQ2Tool(const std::vector<std::string>& args) {
  ToolResult result;
  ScratchDir dir;
  std::string out_path = dir.Path("out"), err_path = dir.Path("err");
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    std::vector<char*> argv;
    std::string tool = Q2TOOL_PATH;
    argv.push_back(tool.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  int fd = open(out_path.c_str(), O_RDONLY);
  result.out = ReadAll(fd);
  close(fd);
  fd = open(err_path.c_str(), O_RDONLY);
  result.err = ReadAll(fd);
  close(fd);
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
    if (pid == 0) {
      int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out_fd, 1);
      dup2(err_fd, 2);
      std::vector<char*> argv;
      std::string tool = Q2TOOL_PATH;
      argv.push_back(tool.data());
      std::vector<std::string> copy = runs[r];
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(tool.c_str(), argv.data());
      _exit(127);
    }
    pids[r] = pid;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t running = 0;
  for (pid_t pid : pids) running += pid > 0 ? 1 : 0;
  while (running > 0) {
    for (size_t r = 0; r < runs.size(); ++r) {
      if (pids[r] <= 0) continue;
      int status = 0;
      const pid_t done = waitpid(pids[r], &status, WNOHANG);
      if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
        kill(pids[r], SIGKILL);
        waitpid(pids[r], &status, 0);
        results[r].exit_code = kTimedOut;
      } else if (done == 0) {
        continue;
      } else {
        results[r].exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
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
  if (g_threads_allowed.fetch_sub(1) <= 0) {
    g_threads_refused.fetch_add(1);
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "thread refused by the test");
  }
  return std::thread(std::move(body));
}

}  // namespace

ThreadLimit::ThreadLimit(int allowed) {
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

}  // namespace q2test
