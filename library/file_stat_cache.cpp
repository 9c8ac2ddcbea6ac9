#include "library/file_stat_cache.h"

#include <sys/stat.h>

#include <ctime>

#include "library/sqlite_exec.h"

namespace q2 {

const char kFileStatTable[] =
    "create table file_stat_001(file_path text,file_size integer,modified_ns integer,inode "
    "integer,device integer,bms_hash text,primary key(file_path));";

namespace {

// Below this many paths each row is selected on its own; above it the
// table is read in one pass.
constexpr size_t kWholeTableFrom = 64;

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

bool IdentityOf(const std::string& path, FileIdentity* out) {
  struct stat st;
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
  return identity.modified_ns + kSettleSeconds * 1000000000 < read_at_ns;
}

namespace {

int StatRowCallback(void* context, int count, char** values, char** names) {
  auto* rows = static_cast<std::unordered_map<std::string, FileStatSnapshot::Row>*>(context);
  std::string path;
  FileStatSnapshot::Row row;
  for (int i = 0; i < count; ++i) {
    const std::string_view name = names[i] ? names[i] : "";
    if (name == "file_path") {
      path = ColumnText(values[i]);
    } else if (name == "file_size") {
      row.identity.size = ColumnInteger(values[i]);
    } else if (name == "modified_ns") {
      row.identity.modified_ns = ColumnInteger(values[i]);
    } else if (name == "inode") {
      row.identity.inode = ColumnInteger(values[i]);
    } else if (name == "device") {
      row.identity.device = ColumnInteger(values[i]);
    } else if (name == "bms_hash") {
      row.hash = ColumnText(values[i]);
    }
  }
  if (!path.empty() && row.hash.size() == 40) (*rows)[std::move(path)] = std::move(row);
  return 0;
}

}  // namespace

void FileStatSnapshot::LoadAll(Database* db) {
  rows_.clear();
  if (db) sqlite_exec("select * from file_stat_001", db, {}, StatRowCallback, &rows_);
}

void FileStatSnapshot::Load(Database* db, const std::vector<std::string>& paths) {
  rows_.clear();
  if (!db || paths.empty()) return;
  if (paths.size() >= kWholeTableFrom) {
    LoadAll(db);
    return;
  }
  for (const std::string& path : paths) {
    sqlite_exec("select * from file_stat_001 where file_path = ?", db, {path}, StatRowCallback,
                &rows_);
  }
}

const std::string* FileStatSnapshot::Find(const std::string& path,
                                          const FileIdentity& identity) const {
  auto it = rows_.find(path);
  if (it == rows_.end() || !(it->second.identity == identity)) return nullptr;
  return &it->second.hash;
}

bool StoreFileStat(Database* db, const std::string& path, const FileIdentity& identity,
                   const std::string& hash) {
  return sqlite_exec("delete from file_stat_001 where file_path = ?", db, {path}) &&
         sqlite_exec(
             "insert into file_stat_001(file_path,file_size,modified_ns,inode,device,bms_hash) "
             "values(?,?,?,?,?,?);",
             db,
             {path, identity.size, identity.modified_ns, identity.inode, identity.device, hash});
}

}  // namespace q2
