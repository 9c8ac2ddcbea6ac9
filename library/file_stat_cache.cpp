/*
 * Remembers file hashes between runs in a table keyed by path, and answers look-ups from memory
 * once the rows are loaded. A load fills the path index and the row list, which share one
 * numbering; Find goes from path to number to row and then compares the identity. For a file that
 * misses, the caller must take IdentityOf before reading the bytes, and ask SettledBefore before
 * it calls StoreFileStat, which does not check this itself. A loaded snapshot does not see later
 * stores until it is loaded again.
 */
#include "library/file_stat_cache.h"

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string_view>

#include "library/sqlite_exec.h"

namespace q2 {

const char kFileStatTable[] =
    "create table file_stat_001(file_path text,file_size integer,modified_ns integer,inode "
    "integer,device integer,bms_hash text,primary key(file_path));";

namespace {

// Below this many paths each row is selected on its own; above it the
// table is read in one pass.
constexpr size_t kWholeTableFrom = 64;

// The seconds are widened before the multiplication, so the product is computed in 64 bits even
// where time_t is narrower.
int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

bool IdentityOf(const std::string& path, FileIdentity* out) {
  struct stat st;
  // `out` is written only after both checks, so it is unchanged when the result is false.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out->size = static_cast<int64_t>(st.st_size);
  out->modified_ns = Nanoseconds(st.st_mtim);
  out->inode = static_cast<int64_t>(st.st_ino);
  out->device = static_cast<int64_t>(st.st_dev);
  return true;
}

int64_t RealTimeNowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

bool SettledBefore(const FileIdentity& identity, int64_t read_at_ns) {
  // The comparison is strict: for a file modified at 10 s, a read at exactly 12 s is refused and
  // one a nanosecond later passes. A modification time in the future is refused too.
  return identity.modified_ns + kSettleSeconds * 1000000000 < read_at_ns;
}

namespace {

// Which column of a statement over the table holds what (-1: none).
struct StatColumns {
  int path = -1, size = -1, modified = -1, inode = -1, device = -1, hash = -1;
  // Columns are found by name because the queries select *, so their order in the table does not
  // matter. A column the table lacks keeps -1, which TextAt reads as empty and IntegerAt as 0.
  explicit StatColumns(sqlite3_stmt* row) {
    const int count = sqlite3_column_count(row);
    for (int i = 0; i < count; ++i) {
      const char* raw = sqlite3_column_name(row, i);
      const std::string_view name = raw ? raw : "";
      if (name == "file_path") path = i;
      if (name == "file_size") size = i;
      if (name == "modified_ns") modified = i;
      if (name == "inode") inode = i;
      if (name == "device") device = i;
      if (name == "bms_hash") hash = i;
    }
  }
};

std::string_view TextAt(sqlite3_stmt* row, int column) {
  if (column < 0) return {};
  // The text is fetched before its byte count, so the count is that of the text after any
  // conversion. The view points into SQLite's memory and ends with the row; callers must copy what
  // they keep.
  const unsigned char* text = sqlite3_column_text(row, column);
  if (!text) return {};
  return std::string_view(reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_column_bytes(row, column)));
}

// A stored integer as it is; anything else as its text's leading decimal
// integer (as a text row callback reads it).
int64_t IntegerAt(sqlite3_stmt* row, int column) {
  if (column < 0) return 0;
  if (sqlite3_column_type(row, column) == SQLITE_INTEGER) return sqlite3_column_int64(row, column);
  return ColumnInteger(reinterpret_cast<const char*>(sqlite3_column_text(row, column)));
}

}  // namespace

void FileStatSnapshot::ReadRows(Database* db, std::string_view sql, const std::string* path) {
  std::optional<StatColumns> columns;
  SqlParams params;
  // Null `path` means a statement without parameters.
  if (path) params.emplace_back(*path);
  sqlite_select(sql, db, params, [&](sqlite3_stmt* row) {
    if (!columns) columns.emplace(row);
    const std::string_view file = TextAt(row, columns->path);
    const std::string_view hash = TextAt(row, columns->hash);
    // Such a row is skipped before its path gets a number, since a number without a row would put
    // paths_ and rows_ out of step.
    if (file.empty() || hash.size() != 40) return;
    Row value;
    value.identity.size = IntegerAt(row, columns->size);
    value.identity.modified_ns = IntegerAt(row, columns->modified);
    value.identity.inode = IntegerAt(row, columns->inode);
    value.identity.device = IntegerAt(row, columns->device);
    std::copy(hash.begin(), hash.end(), value.hash.begin());
    // This relies on new paths being numbered from 0 without gaps: with two rows held, a new path
    // gets 2 and its row is appended, while a repeated path gets its old number and its row is
    // overwritten.
    const uint32_t number = paths_.Add(file);
    if (number < rows_.size()) {
      rows_[number] = value;
    } else {
      rows_.push_back(value);
    }
  });
}

void FileStatSnapshot::LoadAll(Database* db) {
  paths_ = TextIndex();
  rows_.clear();
  if (!db) return;
  const SqlConnectionHold hold(db);
  // The count only sizes the buffers; if its query fails it stays 0 and the rows are still read.
  int64_t count = 0;
  sqlite_select("select count(*) from file_stat_001", db, {},
                [&](sqlite3_stmt* row) { count = sqlite3_column_int64(row, 0); });
  if (count > 0) {
    // Paths of about 80 bytes; the buffer grows past that when it must.
    paths_.Reserve(static_cast<size_t>(count), static_cast<size_t>(count) * 80);
    rows_.reserve(static_cast<size_t>(count));
  }
  ReadRows(db, "select * from file_stat_001", nullptr);
}

void FileStatSnapshot::Load(Database* db, const std::vector<std::string>& paths) {
  paths_ = TextIndex();
  rows_.clear();
  if (!db || paths.empty()) return;
  // From 64 paths on, rows of paths not asked for are held too, so size() may exceed paths.size().
  if (paths.size() >= kWholeTableFrom) {
    LoadAll(db);
    return;
  }
  for (const std::string& path : paths) {
    ReadRows(db, "select * from file_stat_001 where file_path = ?", &path);
  }
}

// The view points into rows_, so the next load ends it.
std::string_view FileStatSnapshot::Find(std::string_view path, const FileIdentity& identity) const {
  const uint32_t number = paths_.Find(path);
  if (number == TextIndex::kNone || !(rows_[number].identity == identity)) return {};
  return std::string_view(rows_[number].hash.data(), rows_[number].hash.size());
}

// The hash is stored unchecked, but ReadRows would ignore a row whose hash is not 40 characters
// long.
bool StoreFileStat(Database* db, const std::string& path, const FileIdentity& identity,
                   const std::string& hash) {
  // file_path is the table's key: the row of the path is replaced in one
  // statement.
  SqlStatement store(db,
                     "insert or replace into file_stat_001(file_path,file_size,modified_ns,inode,"
                     "device,bms_hash) values(?,?,?,?,?,?);");
  store.Bind(1, std::string_view(path));
  store.Bind(2, identity.size);
  store.Bind(3, identity.modified_ns);
  store.Bind(4, identity.inode);
  store.Bind(5, identity.device);
  store.Bind(6, std::string_view(hash));
  return store.Run();
}

}  // namespace q2
