// FileHashMemo: file hashes remembered between lookups of the same files.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace q2 {

// Hashes of files by absolute path, each remembered while the file keeps its
// size, times, inode and device, and only when its times were not so close
// to the moment of hashing that a change could hide in the same clock tick.
// Owned by whoever hashes the same files again and again (a chart list, for
// the targets of its unlock conditions); one thread at a time.
class FileHashMemo {
 public:
  struct Stamp {
    int64_t device = 0;
    int64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    bool operator==(const Stamp&) const = default;
  };

  // Sha1OfFile of `path`, remembered.
  std::string Sha1OfFile(const std::string& path);
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    Stamp stamp;
    std::string hash;
  };
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace q2
