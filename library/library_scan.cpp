#include "library/library_scan.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/sha1.h"
#include "base/smart_change_directory.h"
#include "base/text_file_buffer.h"
#include "base/text_util.h"
#include "base/worker_pool.h"
#include "chart/bmson.h"
#include "library/bms_info_row.h"
#include "library/file_stat_cache.h"
#include "library/package_file.h"
#include "library/sqlite_exec.h"
#include "platform/file_read.h"
#include "platform/threads.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// ---------------------------------------------------------------------------
// Threads

int DefaultThreads() {
  unsigned hw = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hw, 1u, 8u));
}

// The bytes of the chart a thread has in hand (only regular files are
// read: a chart name that leads to a device or a pipe, through a link or a
// chart list, would otherwise block or never end). Kept from one file to the
// next (on the batch's shelf of buffers), so that reading a chart reuses
// memory already touched instead of mapping and faulting in fresh pages for
// every file; a buffer grown by a very large chart is let go after it.
class BufferShelf {
 public:
  std::string Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (buffers_.empty()) return {};
    std::string buffer = std::move(buffers_.back());
    buffers_.pop_back();
    return buffer;
  }
  void Give(std::string buffer) {
    if (buffer.capacity() > kKeptCapacity) return;
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.push_back(std::move(buffer));
  }

 private:
  static constexpr size_t kKeptCapacity = 4u << 20;
  std::mutex mutex_;
  std::vector<std::string> buffers_;
};

class ChartBytes {
 public:
  explicit ChartBytes(BufferShelf* shelf) : shelf_(shelf), bytes_(shelf->Take()) {}
  ~ChartBytes() { shelf_->Give(std::move(bytes_)); }
  ChartBytes(const ChartBytes&) = delete;
  ChartBytes& operator=(const ChartBytes&) = delete;

  // Reads all of `path`; false (and no bytes) when it cannot be read.
  bool Read(const std::string& path) {
    return ReadRegularFile(path, kMaxChartFileBytes, &bytes_) == FileReadStatus::kRead;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  BufferShelf* shelf_;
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
  // The hash came from the stat cache (the file was not read).
  bool from_stat_cache = false;
  // The cached row's file name the worker found readable or not.
  std::string checked_file;
  bool checked_readable = false;
  // The file's identity when its hash is to be stored in the stat cache.
  bool store_identity = false;
  FileIdentity identity;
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
  info.ScanHeaderText(bytes);
  item->header_ok = true;
}

// Hashes the file: from the stat cache when its identity matches a stored
// row and `need_bytes` is not set, else by reading it (into `bytes`; true
// then). A hash read from a settled file is marked for storing. Any thread.
bool HashFile(const ChartSource& source, const FileStatSnapshot& stats, bool need_bytes, Item* item,
              ChartBytes* bytes) {
  FileIdentity identity;
  const bool known =
      source.has_identity ? (identity = source.identity, true) : IdentityOf(item->path, &identity);
  if (known && !need_bytes) {
    if (const std::string* hash = stats.Find(item->path, identity)) {
      item->hash = *hash;
      item->from_stat_cache = true;
      return false;
    }
  }
  const int64_t read_at = RealTimeNowNs();
  const bool read = bytes->Read(item->path);
  item->hash = read ? Sha1OfText(bytes->bytes()) : std::string();
  if (known && read && SettledBefore(identity, read_at) && !stats.Find(item->path, identity)) {
    item->store_identity = true;
    item->identity = identity;
  }
  return read;
}

// Reads the file once for its hash and its header. Any thread.
void ReadHeaderAhead(const ChartSource& source, const FileStatSnapshot& stats, BufferShelf* shelf,
                     Item* item) {
  ChartBytes bytes(shelf);
  if (!HashFile(source, stats, true, item, &bytes)) {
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
bool ReadHeaderHere(const ChartSource& source, const std::string& work_dir,
                    const SecretSettings& secrets, BMSInfoData* info) {
  SmartChangeDirectory guard;
  if (!ChangeDirectoryStepwise(source.directory_path)) {
    info->ResetFields();
    info->bms_directory = source.directory_text;
    info->bms_filename = source.file_name;
    return false;
  }
  const ravo::ArchiveSecrets archive = ravo::ArchiveSecretsOf(secrets);
  return info->ScanHeader(source.file_name, source.directory_text, nullptr, work_dir, true,
                          &archive);
}

// FileExists without opening the file: a regular file that may be read.
bool ReadableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// What the cache held when the batch started: hash -> file name. Used only
// to guess on the workers which files will be cache hits; every decision is
// made again against the rows as the batch sees them, in list order.
struct CacheSnapshot {
  std::unordered_map<std::string, std::string> file_of_hash;
};

CacheSnapshot TakeSnapshot(Database* db) {
  CacheSnapshot snapshot;
  sqlite_exec(
      "select bms_hash, bms_filename from bmsinfodata_001", db, {},
      [](void* context, int count, char** values, char**) {
        if (count < 2) return 0;
        auto* s = static_cast<CacheSnapshot*>(context);
        s->file_of_hash[std::string(ColumnText(values[0]))] = std::string(ColumnText(values[1]));
        return 0;
      },
      &snapshot);
  return snapshot;
}

// The cache rows as the batch sees them, in list order: the table as it was
// when the batch started, changed by the batch's own deletes and inserts.
// A large batch reads the table (and the player's scores) in one pass each;
// a small one selects the rows of its charts one by one. Calling thread.
class BatchRows {
 public:
  BatchRows(const ChartScanDatabases& dbs, bool bulk, CacheSnapshot* snapshot)
      : dbs_(dbs), bulk_(bulk) {
    if (!bulk_) {
      *snapshot = TakeSnapshot(dbs.bmsinfo_db);
      return;
    }
    int64_t count = 0;
    sqlite_exec(
        "select count(*) from bmsinfodata_001", dbs.bmsinfo_db, {},
        [](void* c, int n, char** values, char**) {
          if (n >= 1) *static_cast<int64_t*>(c) = ColumnInteger(values[0]);
          return 0;
        },
        &count);
    if (count > 0) {
      rows_.reserve(size_t(count));
      snapshot->file_of_hash.reserve(size_t(count));
    }
    std::unique_ptr<ChartEntry> next;
    LoadAllRows(
        dbs.bmsinfo_db,
        [&]() -> BMSInfoData& {
          next = std::make_unique<ChartEntry>();
          return next->info;
        },
        [&](int64_t updated) {
          const BMSInfoData& info = next->info;
          snapshot->file_of_hash[info.bms_hash] = info.bms_filename;
          Row& row = rows_[info.bms_hash];
          next->added = updated;
          row.stored_directory = info.bms_directory;
          row.entry = std::move(next);
        });
    LoadPlayerScores(dbs.hiscore_db, dbs.secrets, dbs.player_key, &scores_);
  }

  // LoadRow into a new entry: true on a hit (a row with both names).
  bool Find(const std::string& hash, std::unique_ptr<ChartEntry>* entry) {
    if (!bulk_) {
      *entry = std::make_unique<ChartEntry>();
      return LoadRow(&(*entry)->info, dbs_.bmsinfo_db, hash, &(*entry)->added);
    }
    auto it = rows_.find(hash);
    if (it == rows_.end() || !it->second.present) {
      *entry = std::make_unique<ChartEntry>();
      return false;
    }
    Row& row = it->second;
    if (row.entry) {
      *entry = std::move(row.entry);
    } else {
      // An identical copy: the row as stored (the entry that took it may
      // be listed from another folder).
      *entry = std::make_unique<ChartEntry>();
      (*entry)->info.CopyFieldsFrom(row.holder->info);
      (*entry)->info.bms_directory = row.stored_directory;
      (*entry)->added = row.holder->added;
    }
    row.holder = entry->get();
    return !(*entry)->info.bms_directory.empty() && !(*entry)->info.bms_filename.empty();
  }

  void Deleted(const std::string& hash) {
    if (!bulk_) return;
    Row& row = rows_[hash];
    row.entry.reset();
    row.holder = nullptr;
    row.present = false;
  }

  // `entry` lives until the batch ends.
  void Inserted(const std::string& hash, const ChartEntry& entry) {
    if (!bulk_) return;
    Row& row = rows_[hash];
    row.entry.reset();
    row.holder = &entry;
    row.present = true;
    row.stored_directory = entry.info.bms_directory;
  }

  void DirectoryUpdated(const std::string& hash, const std::string& directory) {
    if (bulk_) rows_[hash].stored_directory = directory;
  }

  void LoadScore(ChartEntry* entry) {
    if (!bulk_) {
      entry->hiscore.Load(dbs_.hiscore_db, dbs_.secrets, entry->info.bms_hash, dbs_.player_key);
      return;
    }
    auto it = scores_.find(entry->info.bms_hash);
    if (it != scores_.end()) entry->hiscore = it->second;
  }

  void Clear() {
    std::unordered_map<std::string, Row>().swap(rows_);
    std::unordered_map<std::string, BMSHiScore>().swap(scores_);
  }

 private:
  struct Row {
    std::unique_ptr<ChartEntry> entry;   // as read, until an entry takes it
    const ChartEntry* holder = nullptr;  // the entry that has its values
    std::string stored_directory;        // bms_directory as the table holds it
    bool present = true;
  };
  const ChartScanDatabases& dbs_;
  const bool bulk_;
  std::unordered_map<std::string, Row> rows_;
  std::unordered_map<std::string, BMSHiScore> scores_;
};

// Rows written per commit during a scan.
constexpr int kWritesPerCommit = 256;

}  // namespace

int LibraryScanThreads(int requested) {
  return requested > 0 ? requested : DefaultThreads();
}

namespace {

// The batch in list order, with the rows and the stat cache as read for it.
std::vector<std::unique_ptr<ChartEntry>> ResolveInOrder(const std::vector<ChartSource>& sources,
                                                        const ChartScanDatabases& dbs, bool bulk,
                                                        BatchRows& rows, CacheSnapshot& snapshot,
                                                        FileStatSnapshot& stats) {
  const size_t n = sources.size();
  std::vector<std::unique_ptr<ChartEntry>> results(n);
  if (n == 0) return results;
  ScanProgress* const progress = dbs.progress;
  auto cancelled = [progress] { return progress && progress->cancelled(); };
  std::vector<Item> items(n);
  BufferShelf shelf;  // outlives the workers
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
    if (cancelled()) return;
    ChartBytes bytes(&shelf);
    const bool read = HashFile(source, stats, false, &item, &bytes);
    if (item.packed) return;
    auto row = snapshot.file_of_hash.find(item.hash);
    if (row != snapshot.file_of_hash.end()) {
      item.checked_file = row->second;
      // The file the walk found as a regular file needs only its access.
      item.checked_readable = row->second == source.file_name && source.has_identity
                                  ? access(item.path.c_str(), R_OK) == 0
                                  : ReadableFile(JoinPath(source.directory_path, row->second));
    }
    if (row == snapshot.file_of_hash.end() || !item.checked_readable) {
      // Changed or moved: needs its header.
      if (read) {
        HeaderFromBytes(source, bytes.bytes(), &item);
      } else {
        ReadHeaderAhead(source, stats, &shelf, &item);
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
    if (item.store_identity) {
      before_write();
      StoreFileStat(dbs.bmsinfo_db, item.path, item.identity, item.hash);
    }
    std::unique_ptr<ChartEntry> entry;
    const bool hit = rows.Find(item.hash, &entry);
    bool readable = false;
    if (hit) {
      readable = entry->info.bms_filename == item.checked_file
                     ? item.checked_readable
                     : ReadableFile(JoinPath(source.directory_path, entry->info.bms_filename));
    }
    if (!hit || !readable) {
      if (hit) {
        before_write();
        note_write(DeleteRow(entry->info, dbs.bmsinfo_db));
        rows.Deleted(item.hash);
      }
      bool ok;
      if (item.header_read) {
        ok = item.header_ok;
        entry->info.CopyFieldsFrom(*item.header);
      } else {
        ok = ReadHeaderHere(source, dbs.work_dir, dbs.secrets, &entry->info);
      }
      item.header.reset();
      if (!ok) return;
      before_write();
      note_write(InsertRow(entry->info, dbs.bmsinfo_db, dbs.now));
      entry->added = dbs.now;
      rows.Inserted(item.hash, *entry);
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
        rows.DirectoryUpdated(item.hash, entry->info.bms_directory);
      }
    }
    rows.LoadScore(entry.get());
    results[i] = std::move(entry);
    if (progress) progress->AddRead(1);
  };

  // Pipeline: workers run ahead; the calling thread follows in order and
  // sleeps only when it has caught up with them.
  const size_t threads = std::min(static_cast<size_t>(LibraryScanThreads(dbs.threads)), n);
  std::mutex mutex;
  std::condition_variable done_changed;
  std::atomic<bool> waiting{false};
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[n]);
  for (size_t i = 0; i < n; ++i) done[i].store(false, std::memory_order_relaxed);
  WorkerPool pool;
  const size_t started = pool.Start(n, threads, [&](size_t i) {
    work(i);
    done[i].store(true, std::memory_order_seq_cst);
    if (waiting.load(std::memory_order_seq_cst)) {
      { std::lock_guard<std::mutex> lock(mutex); }
      done_changed.notify_all();
    }
  });
  // No worker could start: the calling thread does every file first.
  if (started == 0) pool.Join();
  for (size_t i = 0; i < n; ++i) {
    // A chart known to the stat cache takes a worker a few microseconds:
    // after one, yield a while before sleeping, as a sleep and its wake-up
    // cost more. Charts that are read take long; then the thread sleeps at
    // once and leaves the cores to the workers.
    const bool quick = i > 0 && items[i - 1].from_stat_cache;
    for (int spin = 0; quick && spin < 64 && !done[i].load(std::memory_order_acquire); ++spin) {
      std::this_thread::yield();
    }
    if (!done[i].load(std::memory_order_acquire)) {
      std::unique_lock<std::mutex> lock(mutex);
      waiting.store(true, std::memory_order_seq_cst);
      done_changed.wait(lock, [&] { return done[i].load(std::memory_order_seq_cst); });
      waiting.store(false, std::memory_order_seq_cst);
    }
    if (cancelled()) break;
    take(i);
  }
  pool.Join();
  if (transaction) note_write(transaction->Commit(false));  // the last slice
  transaction.reset();
  if (write_failed) {
    const char* file = sqlite3_db_filename(dbs.bmsinfo_db->handle(), "main");
    std::fprintf(stderr, "%s: chart rows are not written: %s; the charts are listed all the same\n",
                 file && *file ? file : "(no database)",
                 write_failure.empty() ? "unknown error" : write_failure.c_str());
  }
  if (bulk) {
    // The batch's passing buffers go back to the system: what stays
    // resident is the list.
    items.clear();
    items.shrink_to_fit();
    rows.Clear();
    snapshot = CacheSnapshot();
    stats = FileStatSnapshot();
    malloc_trim(0);
  }
  return results;
}

}  // namespace

std::vector<std::unique_ptr<ChartEntry>> ResolveCharts(const std::vector<ChartSource>& sources,
                                                       const ChartScanDatabases& dbs) {
  if (sources.empty()) return {};
  const bool bulk = sources.size() >= dbs.bulk_rows_from;
  CacheSnapshot snapshot;
  BatchRows rows(dbs, bulk, &snapshot);
  std::vector<std::string> paths(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    paths[i] = JoinPath(sources[i].directory_path, sources[i].file_name);
  }
  FileStatSnapshot stats;
  stats.Load(dbs.bmsinfo_db, paths);
  paths = {};
  return ResolveInOrder(sources, dbs, bulk, rows, snapshot, stats);
}

std::vector<std::unique_ptr<ChartEntry>> ResolveWalkedCharts(
    const std::function<void()>& walk, const std::vector<ChartSource>& sources,
    const ChartScanDatabases& dbs) {
  std::thread walker;
  try {
    walker = StartThread(walk);
  } catch (const std::system_error&) {
    walk();
  }
  // Meanwhile: the whole cache as a large batch reads it.
  CacheSnapshot snapshot;
  BatchRows rows(dbs, true, &snapshot);
  FileStatSnapshot stats;
  stats.LoadAll(dbs.bmsinfo_db);
  if (walker.joinable()) walker.join();
  if (sources.size() < dbs.bulk_rows_from) {
    rows.Clear();
    return ResolveCharts(sources, dbs);
  }
  return ResolveInOrder(sources, dbs, true, rows, snapshot, stats);
}

// ---------------------------------------------------------------------------
// Progress

void ScanProgress::SetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = folder;
}

std::string ScanProgress::folder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return folder_;
}

}  // namespace q2
