#include "library/library_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/sha1.h"
#include "base/smart_change_directory.h"
#include "base/text_file_buffer.h"
#include "base/text_util.h"
#include "base/worker_pool.h"
#include "chart/bmson.h"
#include "library/bms_info_row.h"
#include "library/package_file.h"
#include "library/sqlite_exec.h"
#include "platform/file_read.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// ---------------------------------------------------------------------------
// Threads

int DefaultThreads() {
  unsigned hw = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hw, 1u, 8u));
}

std::atomic<int> g_scan_threads{0};  // 0 = default

// ---------------------------------------------------------------------------
// Remembered hashes

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

bool StampOf(const std::string& path, FileStamp* out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out->device = st.st_dev;
  out->inode = st.st_ino;
  out->size = st.st_size;
  out->modified = st.st_mtim;
  out->changed = st.st_ctim;
  return true;
}

// File times are coarse (a clock tick, or seconds on some file systems): a
// file written in the same tick as it was hashed could be written again
// without any visible change of its times. Hashes of files whose times are
// this close to the moment of hashing are therefore not remembered.
constexpr time_t kRacyWindowSeconds = 2;

timespec RealTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

bool SettledBefore(const timespec& t, const timespec& hashed_at) {
  return t.tv_sec + kRacyWindowSeconds < hashed_at.tv_sec;
}

class HashMemo {
 public:
  bool Find(const std::string& path, const FileStamp& stamp, std::string* hash) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end() || !SameStamp(it->second.stamp, stamp)) return false;
    *hash = it->second.hash;
    return true;
  }

  // `stamp` was taken before the bytes were read, at `hashed_at` or later.
  void Remember(const std::string& path, const FileStamp& stamp, const std::string& hash,
                const timespec& hashed_at) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hash.empty() || !SettledBefore(stamp.modified, hashed_at) ||
        !SettledBefore(stamp.changed, hashed_at)) {
      entries_.erase(path);
      return;
    }
    entries_[path] = Entry{stamp, hash};
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

 private:
  struct Entry {
    FileStamp stamp;
    std::string hash;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

HashMemo& Memo() {
  static HashMemo memo;
  return memo;
}

// The bytes of the chart a thread has in hand (only regular files are
// read: a chart name that leads to a device or a pipe, through a link or a
// chart list, would otherwise block or never end). Kept from one file to the
// next, so that reading a chart reuses memory the thread already touched
// instead of mapping and faulting in fresh pages for every file; a buffer
// grown by a very large chart is let go after it.
class ChartBytes {
 public:
  // Reads all of `path`; false (and no bytes) when it cannot be read.
  bool Read(const std::string& path) {
    return ReadRegularFile(path, kMaxChartFileBytes, &bytes_) == FileReadStatus::kRead;
  }
  const std::string& bytes() const { return bytes_; }
  ChartBytes() { bytes_.swap(Buffer()); }
  ~ChartBytes() {
    if (bytes_.capacity() <= kKeptCapacity) Buffer().swap(bytes_);
  }
  ChartBytes(const ChartBytes&) = delete;
  ChartBytes& operator=(const ChartBytes&) = delete;

 private:
  static constexpr size_t kKeptCapacity = 4u << 20;
  static std::string& Buffer() {
    thread_local std::string buffer;
    return buffer;
  }
  std::string bytes_;
};

// ---------------------------------------------------------------------------
// One chart file of a batch

struct Item {
  std::string path;     // absolute
  bool packed = false;  // ".q2s": read on the calling thread
  std::string hash;     // bms_hash of the file ("" when unreadable)
  // A header read ahead on a worker, valid when header_read.
  std::unique_ptr<BMSInfoData> header;
  bool header_read = false;
  bool header_ok = false;
};

// The header from the file's bytes, as ScanHeader reads it (names recorded
// as the list gives them, the hash of the bytes, nothing for an empty file).
// Any thread.
void HeaderFromBytes(const ChartSource& source, const std::string& bytes, Item* item) {
  item->header = std::make_unique<BMSInfoData>();
  BMSInfoData& info = *item->header;
  info.ResetFields();
  info.bms_directory = source.directory_text;
  info.bms_filename = source.file_name;
  info.bms_hash = item->hash;
  item->header_read = true;
  if (bytes.empty()) return;  // an empty chart is no chart
  if (LooksLikeBmson(bytes)) {
    item->header_ok = info.ScanBmsonHeader(bytes);
    return;
  }
  std::vector<std::string_view> lines;
  TextFileBuffer::SplitLines(bytes, &lines);
  info.ScanHeaderLines(lines);
  item->header_ok = true;
}

// Hashes the file (through the memo unless `need_bytes`); true when it read
// the file into `bytes` for that. Any thread.
bool HashFile(const std::string& path, bool need_bytes, Item* item, ChartBytes* bytes) {
  FileStamp stamp;
  const bool stamped = StampOf(path, &stamp);
  if (stamped && !need_bytes && Memo().Find(path, stamp, &item->hash)) return false;
  const timespec hashed_at = RealTimeNow();
  const bool read = bytes->Read(path);
  item->hash = read ? Sha1OfText(bytes->bytes()) : std::string();
  if (stamped) Memo().Remember(path, stamp, item->hash, hashed_at);
  return read;
}

// Reads the file once for its hash and its header. Any thread.
void ReadHeaderAhead(const ChartSource& source, Item* item) {
  ChartBytes bytes;
  if (!HashFile(item->path, true, item, &bytes)) {
    // Unreadable: no header, as ScanHeader fails on it.
    item->header = std::make_unique<BMSInfoData>();
    item->header->ResetFields();
    item->header->bms_directory = source.directory_text;
    item->header->bms_filename = source.file_name;
    item->header_read = true;
    return;
  }
  HeaderFromBytes(source, bytes.bytes(), item);
}

// The header read on the calling thread, inside the chart's directory, by
// the full ScanHeader (packed charts are unpacked into the work directory).
bool ReadHeaderHere(const ChartSource& source, const std::string& work_dir, BMSInfoData* info) {
  SmartChangeDirectory guard;
  if (!ChangeDirectoryStepwise(source.directory_path)) {
    info->ResetFields();
    info->bms_directory = source.directory_text;
    info->bms_filename = source.file_name;
    return false;
  }
  const ravo::ArchiveSecrets secrets = ravo::SystemArchiveSecrets();
  return info->ScanHeader(source.file_name, source.directory_text, nullptr, work_dir, true,
                          &secrets);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// What the cache held when the batch started: hash -> (directory, file), and
// the set of (directory, file) pairs it names. Used only to guess on the
// workers which files will be cache hits; every decision is made again
// against the table itself, in list order.
struct CacheSnapshot {
  std::unordered_map<std::string, std::string> file_of_hash;  // hash -> file name
  std::unordered_set<std::string> known_files;                // directory '\0' file
};

std::string FileKey(const std::string& directory, const std::string& file) {
  std::string key = directory;
  key += '\0';
  key += file;
  return key;
}

CacheSnapshot TakeSnapshot(sqlite3* db) {
  CacheSnapshot snapshot;
  sqlite_exec(
      "select bms_hash, bms_directory, bms_filename from bmsinfodata_001", db, {},
      [](void* context, int count, char** values, char**) {
        if (count < 3) return 0;
        auto* s = static_cast<CacheSnapshot*>(context);
        std::string file(ColumnText(values[2]));
        s->known_files.insert(FileKey(std::string(ColumnText(values[1])), file));
        s->file_of_hash[std::string(ColumnText(values[0]))] = std::move(file);
        return 0;
      },
      &snapshot);
  return snapshot;
}

// Rows written per commit during a scan.
constexpr int kWritesPerCommit = 256;

}  // namespace

void SetLibraryScanThreads(int threads) {
  g_scan_threads.store(std::max(threads, 1));
}

int LibraryScanThreads() {
  int threads = g_scan_threads.load();
  return threads > 0 ? threads : DefaultThreads();
}

std::string RememberedSha1OfFile(const std::string& path) {
  FileStamp stamp;
  if (!StampOf(path, &stamp)) return Sha1OfFile(path);
  std::string hash;
  if (Memo().Find(path, stamp, &hash)) return hash;
  const timespec hashed_at = RealTimeNow();
  hash = Sha1OfFile(path);
  Memo().Remember(path, stamp, hash, hashed_at);
  return hash;
}

void ForgetRememberedHashes() {
  Memo().Clear();
}

void ParallelFor(size_t count, const std::function<void(size_t)>& fn) {
  q2::ParallelFor(count, static_cast<size_t>(LibraryScanThreads()), fn);
}

std::vector<std::unique_ptr<ChartEntry>> ResolveCharts(const std::vector<ChartSource>& sources,
                                                       const ChartScanDatabases& dbs) {
  const size_t n = sources.size();
  std::vector<std::unique_ptr<ChartEntry>> results(n);
  if (n == 0) return results;

  const CacheSnapshot snapshot = TakeSnapshot(dbs.bmsinfo_db);
  std::vector<Item> items(n);
  for (size_t i = 0; i < n; ++i) {
    items[i].path = JoinPath(sources[i].directory_path, sources[i].file_name);
    items[i].packed = GetPathExtension(sources[i].file_name) == "q2s";
  }

  // Workers: the hash of every file, and the header of every file the cache
  // will probably not know. The calling thread takes the results in order
  // as they complete.
  auto work = [&](size_t i) {
    Item& item = items[i];
    const ChartSource& source = sources[i];
    if (!item.packed &&
        !snapshot.known_files.count(FileKey(source.directory_text, source.file_name))) {
      ReadHeaderAhead(source, &item);
      return;
    }
    ChartBytes bytes;
    const bool read = HashFile(item.path, false, &item, &bytes);
    if (item.packed) return;
    auto row = snapshot.file_of_hash.find(item.hash);
    if (row == snapshot.file_of_hash.end() ||
        !FileExists(JoinPath(source.directory_path, row->second))) {
      // Changed or moved: needs its header.
      if (read) {
        HeaderFromBytes(source, bytes.bytes(), &item);
      } else {
        ReadHeaderAhead(source, &item);
      }
    }
  };

  std::optional<SqlTransaction> transaction;
  int writes = 0;
  // A row that cannot be written (a full disk) costs only its cache entry:
  // the chart is listed all the same and read again by a later scan. The
  // first failure is said once, after the scan.
  bool write_failed = false;
  std::string write_failure;
  auto note_write = [&](bool written) {
    if (written || write_failed) return;
    write_failed = true;
    write_failure = LastSqlFailure(dbs.bmsinfo_db);
  };
  auto before_write = [&] {
    if (!transaction) transaction.emplace(dbs.bmsinfo_db);
    if (++writes % kWritesPerCommit == 0) note_write(transaction->Commit());
  };

  // In list order, exactly the cache rules of a single AddChart.
  auto take = [&](size_t i) {
    Item& item = items[i];
    const ChartSource& source = sources[i];
    auto entry = std::make_unique<ChartEntry>();
    const bool hit = LoadRow(&entry->info, dbs.bmsinfo_db, item.hash);
    if (!hit || !FileExists(JoinPath(source.directory_path, entry->info.bms_filename))) {
      if (hit) {
        before_write();
        note_write(DeleteRow(entry->info, dbs.bmsinfo_db));
      }
      bool ok;
      if (item.header_read) {
        ok = item.header_ok;
        entry->info.CopyFieldsFrom(*item.header);
      } else {
        ok = ReadHeaderHere(source, dbs.work_dir, &entry->info);
      }
      item.header.reset();
      if (!ok) return;
      before_write();
      note_write(InsertRow(entry->info, dbs.bmsinfo_db, dbs.now));
    } else if (entry->info.bms_directory != source.directory_text) {
      // Known, but recorded in another folder: listed where it lies now. The
      // row follows it unless the recorded folder still holds the file (an
      // identical copy there, listed from there).
      const std::string recorded = entry->info.bms_directory;
      entry->info.bms_directory = source.directory_text;
      const bool copy_remains = !recorded.empty() && recorded[0] == '/' &&
                                FileExists(JoinPath(recorded, entry->info.bms_filename));
      if (!copy_remains) {
        before_write();
        note_write(UpdateRowDirectory(entry->info, dbs.bmsinfo_db));
      }
    }
    entry->hiscore.Load(dbs.hiscore_db, entry->info.bms_hash, dbs.player_key);
    results[i] = std::move(entry);
  };

  // Pipeline: workers run ahead; the calling thread follows in order.
  const size_t threads = std::min(static_cast<size_t>(LibraryScanThreads()), n);
  std::mutex mutex;
  std::condition_variable done_changed;
  std::vector<char> done(n, 0);
  WorkerPool pool;
  const size_t started = pool.Start(n, threads, [&](size_t i) {
    work(i);
    {
      std::lock_guard<std::mutex> lock(mutex);
      done[i] = 1;
    }
    done_changed.notify_all();
  });
  // No worker could start: the calling thread does every file first.
  if (started == 0) pool.Join();
  for (size_t i = 0; i < n; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      done_changed.wait(lock, [&] { return done[i] != 0; });
    }
    take(i);
  }
  pool.Join();
  if (transaction) note_write(transaction->Commit(false));  // the last slice
  transaction.reset();
  if (write_failed) {
    const char* file = sqlite3_db_filename(dbs.bmsinfo_db, "main");
    std::fprintf(stderr, "%s: chart rows are not written: %s; the charts are listed all the same\n",
                 file && *file ? file : "(no database)",
                 write_failure.empty() ? "unknown error" : write_failure.c_str());
  }
  return results;
}

}  // namespace q2
