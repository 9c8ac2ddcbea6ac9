/*
 * The bytes go to a temporary file beside the target, which gets its permissions, is flushed and
 * is then renamed over the target. The order matters: the data must be on disk before the rename
 * makes it visible, and the folder is flushed after it. A step that fails before or at the rename
 * removes the temporary file and reports errno through Fail.
 */
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace q2 {

namespace {

bool Fail(const std::string& path, const char* what, int error_number, std::string* error) {
  if (error) *error = path + ": " + what + ": " + std::strerror(error_number);
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  std::vector<char> temp_name(path.begin(), path.end());
  const char kSuffix[] = ".tmp-XXXXXX";
  // mkstemp replaces the X's in place, so it needs a writable, terminated buffer.
  temp_name.insert(temp_name.end(), kSuffix, kSuffix + sizeof kSuffix);  // with the NUL
  const int fd = mkstemp(temp_name.data());
  if (fd < 0) return Fail(path, "cannot create a temporary file beside it", errno, error);
  const std::string temp(temp_name.data());

  auto abandon = [&](const char* what) {
    // Saved first, because close and unlink may overwrite errno before Fail formats it.
    const int saved = errno;
    close(fd);
    unlink(temp.c_str());
    return Fail(path, what, saved, error);
  };

  struct stat old_file {};
  mode_t mode = 0644;
  if (stat(path.c_str(), &old_file) == 0) {
    mode = old_file.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  // mkstemp creates the file with mode 0600; without this the target would become readable by its
  // owner only.
  if (fchmod(fd, mode) != 0) return abandon("cannot set the permissions");

  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("cannot write");
    }
    // write may take fewer bytes than asked, so the next round continues after them.
    written += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return abandon("cannot flush to the disk");
  if (close(fd) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    return Fail(path, "cannot close", saved, error);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    return Fail(path, "cannot replace", saved, error);
  }
  // The rename itself reaches the disk with the folder.
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

}  // namespace q2
