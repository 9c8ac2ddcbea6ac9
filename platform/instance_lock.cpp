/*
 * Guards a data directory with an flock on one file and uses that file's text only to tell waiting
 * processes who the holder is. The flock alone decides ownership; the tag is written after the
 * lock is taken and erased before it is given up. fd_ stays -1 until the lock is won, so the
 * failing paths close their local descriptor and leave the object not held.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include "platform/trace.h"

namespace q2 {
namespace {

constexpr std::string_view kGameTag = "game";

// The first word of the lock file: the tag of the process that holds it
// (empty when it has not written it yet).
std::string HolderTag(int fd) {
  char text[64];
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  text[n] = '\0';
  return std::string(text, std::strcspn(text, " \n"));
}

}  // namespace

InstanceLock::Result InstanceLock::Acquire(const std::string& data_root, const char* holder,
                                           int wait_ms) {
  if (fd_ >= 0) return Result::kAcquired;
  std::error_code ec;
  std::filesystem::create_directories(data_root, ec);
  const std::string path = data_root + "/" + kFileName;
  // No O_TRUNC here: the file is opened before the lock is won, and truncating would erase the
  // current holder's tag. O_CLOEXEC keeps a program started with exec from inheriting the
  // descriptor and with it the lock.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    DebugTrace("InstanceLock: no lock file (%s)\n", std::strerror(errno));
    return Result::kSkipped;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      DebugTrace("InstanceLock: flock failed (%s)\n", std::strerror(error));
      close(fd);
      return Result::kSkipped;
    }
    // An empty tag, from a holder that has not written yet, does not match and leads to another
    // try.
    if (HolderTag(fd) == kGameTag) {
      close(fd);
      return Result::kHeldByGame;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return Result::kBusy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  fd_ = fd;
  const std::string tag = std::string(holder ? holder : "") + " " + std::to_string(getpid()) + "\n";
  if (ftruncate(fd_, 0) != 0 || pwrite(fd_, tag.data(), tag.size(), 0) < 0) {
    DebugTrace("InstanceLock: cannot write the holder (%s)\n", std::strerror(errno));
  }
  return Result::kAcquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  // The tag goes before the lock, so nobody reads a stale "game".
  if (ftruncate(fd_, 0) != 0) DebugTrace("InstanceLock: cannot clear the holder\n");
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

}  // namespace q2
