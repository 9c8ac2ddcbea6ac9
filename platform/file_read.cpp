/*
 * Reads a whole file into a string under a byte limit, and words the failures. ReadRegularFile
 * opens the file first and then checks type and size before reading; each way out after a
 * successful open closes the descriptor. The limit given to FileReadMessage only serves its text,
 * so it should be the one used for the read.
 */
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace q2 {

FileReadStatus ReadRegularFile(const std::string& path, size_t limit, std::string* bytes) {
  bytes->clear();
  if (path.empty()) return FileReadStatus::kNotFound;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileReadStatus::kNotFound;
    if (errno == EISDIR) return FileReadStatus::kNotRegular;
    return FileReadStatus::kFailed;
  }
  struct stat info;
  // Asks about the open descriptor, not the path, so type and size belong to the file that is read
  // even if the path is replaced meanwhile.
  if (fstat(fd, &info) != 0) {
    close(fd);
    return FileReadStatus::kFailed;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return FileReadStatus::kNotRegular;
  }
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) {
    close(fd);
    return FileReadStatus::kTooLarge;
  }
  // The file may grow while it is read: read at most one byte past the bound
  // to notice that.
  bytes->resize(static_cast<size_t>(info.st_size) + 1);
  size_t got = 0;
  FileReadStatus status = FileReadStatus::kRead;
  for (;;) {
    // With a limit of 100 and a file of 40 bytes the buffer starts at 41; if the file grows it
    // becomes 82, then 101, and a 101st byte gives kTooLarge.
    if (got == bytes->size()) {
      if (got > limit) {
        status = FileReadStatus::kTooLarge;
        break;
      }
      bytes->resize(std::min(limit + 1, bytes->size() * 2));
    }
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      status = FileReadStatus::kFailed;
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (status == FileReadStatus::kRead && got > limit) status = FileReadStatus::kTooLarge;
  if (status != FileReadStatus::kRead) {
    bytes->clear();
    bytes->shrink_to_fit();
    return status;
  }
  bytes->resize(got);
  return status;
}

std::string FileReadMessage(const std::string& path, FileReadStatus status, size_t limit) {
  switch (status) {
    case FileReadStatus::kRead:
      return path + ": read";
    case FileReadStatus::kNotFound:
      return "cannot read " + path + ": no such file";
    case FileReadStatus::kNotRegular:
      return "cannot read " + path + ": not a regular file";
    case FileReadStatus::kTooLarge: {
      // Whole MiB, rounded down; a limit below 1 MiB is given in bytes.
      const size_t mib = limit >> 20;
      return "cannot read " + path + ": larger than " +
             (mib > 0 ? std::to_string(mib) + " MiB" : std::to_string(limit) + " bytes");
    }
    case FileReadStatus::kFailed:
      break;
  }
  return "cannot read " + path;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace q2
