#include "library/file_hash_memo.h"

#include <sys/stat.h>

#include "base/sha1.h"
#include "library/file_stat_cache.h"

namespace q2 {

namespace {

FileHashMemo::Stamp StampOf(const struct stat& st) {
  FileHashMemo::Stamp stamp;
  stamp.device = static_cast<int64_t>(st.st_dev);
  stamp.inode = static_cast<int64_t>(st.st_ino);
  stamp.size = static_cast<int64_t>(st.st_size);
  stamp.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

// File times are coarse (a clock tick, or seconds on some file systems): a
// file written in the same tick as it was hashed could be written again
// without any visible change of its times. Hashes of files whose times are
// this close to the moment of hashing are therefore not remembered.
constexpr int64_t kRacyWindowSeconds = 2;

bool Settled(int64_t time_ns, int64_t hashed_at_ns) {
  return time_ns / 1000000000 + kRacyWindowSeconds < hashed_at_ns / 1000000000;
}

}  // namespace

std::string FileHashMemo::Sha1OfFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return q2::Sha1OfFile(path);
  const Stamp stamp = StampOf(st);
  auto it = entries_.find(path);
  if (it != entries_.end() && it->second.stamp == stamp) return it->second.hash;
  const int64_t hashed_at = RealTimeNowNs();
  std::string hash = q2::Sha1OfFile(path);
  if (hash.empty() || !Settled(stamp.modified_ns, hashed_at) ||
      !Settled(stamp.changed_ns, hashed_at)) {
    entries_.erase(path);
  } else {
    entries_[path] = Entry{stamp, hash};
  }
  return hash;
}

}  // namespace q2
