// The file identities behind the chart hashes: per absolute path the size,
// the modification time in nanoseconds, the inode and the device of the file
// when its bytes were last hashed, with that hash (table `file_stat_001` in
// the chart cache file). A file whose four values all match its row is not
// read again: the row's hash is its hash. Anything else reads and hashes the
// file as before.
//
// A hash is stored only for a file whose modification time lies more than
// kSettleSeconds before the moment its bytes were read: a write in the same
// clock tick as the read could otherwise leave all four values unchanged.
//
// The table lives beside `bmsinfodata_001` and is created when the file is
// opened (an older file gains it on its first open); a damaged or missing
// table only means files are hashed again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/text_index.h"

namespace q2 {

class Database;

extern const char kFileStatTable[];

inline constexpr int64_t kSettleSeconds = 2;

struct FileIdentity {
  int64_t size = 0;
  int64_t modified_ns = 0;  // since 1970
  int64_t inode = 0;
  int64_t device = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of a regular file (following links); false for anything else
// or a file that cannot be stat'ed. Thread-safe.
bool IdentityOf(const std::string& path, FileIdentity* out);

// Whether a hash read at `read_at_ns` (CLOCK_REALTIME, since 1970) from a file
// of `identity` (taken before the read) may be stored.
bool SettledBefore(const FileIdentity& identity, int64_t read_at_ns);

int64_t RealTimeNowNs();

// The rows of a set of paths, read once on the connection's thread and then
// read-only (any thread may call Find).
class FileStatSnapshot {
 public:
  // Rows of `paths`; when there are many, the whole table in one pass.
  void Load(Database* db, const std::vector<std::string>& paths);
  // Every row.
  void LoadAll(Database* db);
  // The stored hash of `path` when its row matches `identity`, else "".
  std::string_view Find(std::string_view path, const FileIdentity& identity) const;
  size_t size() const { return rows_.size(); }

  struct Row {
    FileIdentity identity;
    std::array<char, 40> hash;  // hexadecimal SHA-1
  };

 private:
  void ReadRows(Database* db, std::string_view sql, const std::string* path);

  TextIndex paths_;        // row number of each path
  std::vector<Row> rows_;  // by row number
};

// Replaces the row of `path`; the statement's result. Connection's thread.
bool StoreFileStat(Database* db, const std::string& path, const FileIdentity& identity,
                   const std::string& hash);

}  // namespace q2
