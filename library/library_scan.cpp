#include "library/library_scan.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/sha1.h"
#include "base/smart_change_directory.h"
#include "base/text_util.h"
#include "base/worker_pool.h"
#include "chart/bmson.h"
#include "library/bms_info_row.h"
#include "library/file_stat_cache.h"
#include "library/package_file.h"
#include "library/sqlite_exec.h"
#include "library/text_index.h"
#include "platform/file_read.h"
#include "platform/threads.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// ---------------------------------------------------------------------------
// Threads

int DefaultThreads() {
  const unsigned hw = UsableProcessors();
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
  explicit ChartBytes(BufferShelf* shelf) : shelf_(shelf) {}
  ~ChartBytes() {
    if (taken_) shelf_->Give(std::move(bytes_));
  }
  ChartBytes(const ChartBytes&) = delete;
  ChartBytes& operator=(const ChartBytes&) = delete;

  // Reads all of `path`; false (and no bytes) when it cannot be read.
  bool Read(const std::string& path) {
    if (!taken_) {
      bytes_ = shelf_->Take();
      taken_ = true;
    }
    return ReadRegularFile(path, kMaxChartFileBytes, &bytes_) == FileReadStatus::kRead;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  BufferShelf* shelf_;
  bool taken_ = false;  // a buffer of the shelf is in hand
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
  // The number of the hash's row in the batch's snapshot, when the worker
  // looked it up and found it (else TextIndex::kNone).
  uint32_t snapshot_row = TextIndex::kNone;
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
    if (const std::string_view hash = stats.Find(item->path, identity); !hash.empty()) {
      item->hash = hash;
      item->from_stat_cache = true;
      return false;
    }
  }
  const int64_t read_at = RealTimeNowNs();
  const bool read = bytes->Read(item->path);
  item->hash = read ? Sha1OfText(bytes->bytes()) : std::string();
  if (known && read && SettledBefore(identity, read_at) &&
      stats.Find(item->path, identity).empty()) {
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

// What the cache held when the batch started: hash -> file name. Used only
// to guess on the workers which files will be cache hits; every decision is
// made again against the rows as the batch sees them, in list order. Made on
// the calling thread before the workers start; read-only afterwards.
class CacheSnapshot {
 public:
  void Reserve(size_t count) {
    hashes_.Reserve(count, count * 40);
    names_.reserve(count * 16);
    name_ends_.reserve(count);
  }
  // The row number of `hash` (rows are numbered as they are added).
  uint32_t Add(std::string_view hash, std::string_view file) {
    const uint32_t number = hashes_.Add(hash);
    if (number == name_ends_.size()) {
      names_.append(file);
      name_ends_.push_back(names_.size());
    }
    return number;
  }
  uint32_t Find(std::string_view hash) const { return hashes_.Find(hash); }
  std::string_view FileOf(uint32_t number) const {
    const size_t begin = number == 0 ? 0 : name_ends_[number - 1];
    return std::string_view(names_).substr(begin, name_ends_[number] - begin);
  }

 private:
  TextIndex hashes_;
  std::string names_;  // the file names one after another
  std::vector<size_t> name_ends_;
};

// The cache rows as the batch sees them, in list order: the table as it was
// when the batch started, changed by the batch's own deletes and inserts.
// A large batch reads the table (and the player's scores) in one pass each,
// its rows numbered as the snapshot numbers them; a small one selects the
// rows of its charts one by one and leaves the snapshot empty (its workers
// read the header of each of its few files rather than the batch reading
// every hash of a table that may hold 100,000 rows). Calling thread.
class BatchRows {
 public:
  BatchRows(const ChartScanDatabases& dbs, bool bulk, CacheSnapshot* snapshot)
      : dbs_(dbs), bulk_(bulk), snapshot_(*snapshot) {
    if (!bulk_) return;
    int64_t count = 0;
    sqlite_select("select count(*) from bmsinfodata_001", dbs.bmsinfo_db, {},
                  [&](sqlite3_stmt* row) { count = sqlite3_column_int64(row, 0); });
    if (count > 0) {
      rows_.reserve(size_t(count));
      snapshot->Reserve(size_t(count));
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
          const uint32_t number = snapshot->Add(info.bms_hash, info.bms_filename);
          if (number == rows_.size()) rows_.emplace_back();
          next->added = updated;
          rows_[number] = Row{};
          rows_[number].entry = std::move(next);
        });
    LoadPlayerScores(dbs.hiscore_db, dbs.secrets, dbs.player_key, &scores_);
  }

  // LoadRow into a new entry: true on a hit (a row with both names).
  // `snapshot_row`: the hash's number in the snapshot when known.
  bool Find(const std::string& hash, uint32_t snapshot_row, std::unique_ptr<ChartEntry>* entry) {
    if (!bulk_) {
      *entry = std::make_unique<ChartEntry>();
      return LoadRow(&(*entry)->info, dbs_.bmsinfo_db, hash, &(*entry)->added);
    }
    Row* row = snapshot_row != TextIndex::kNone ? &rows_[snapshot_row] : RowOf(hash);
    if (!row || !row->present) {
      *entry = std::make_unique<ChartEntry>();
      return false;
    }
    if (row->entry) {
      *entry = std::move(row->entry);
    } else {
      // An identical copy: the row as stored (the entry that took it may
      // be listed from another folder).
      *entry = std::make_unique<ChartEntry>();
      (*entry)->info.CopyFieldsFrom(row->holder->info);
      if (row->own_directory) (*entry)->info.bms_directory = row->stored_directory;
      (*entry)->added = row->holder->added;
    }
    row->holder = entry->get();
    return !(*entry)->info.bms_directory.empty() && !(*entry)->info.bms_filename.empty();
  }

  void Deleted(const std::string& hash) {
    if (!bulk_) return;
    Row& row = RowFor(hash);
    row.entry.reset();
    row.holder = nullptr;
    row.present = false;
  }

  // `entry` lives until the batch ends, its bms_directory as the row has it.
  void Inserted(const std::string& hash, const ChartEntry& entry) {
    if (!bulk_) return;
    Row& row = RowFor(hash);
    row.entry.reset();
    row.holder = &entry;
    row.present = true;
    row.own_directory = false;
  }

  // The row of `hash` holds `directory` as bms_directory (its entry may be
  // listed from elsewhere).
  void DirectoryStored(const std::string& hash, const std::string& directory) {
    if (!bulk_) return;
    Row& row = RowFor(hash);
    row.stored_directory = directory;
    row.own_directory = true;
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
    std::vector<Row>().swap(rows_);
    added_hashes_ = TextIndex();
    std::deque<Row>().swap(added_);
    std::unordered_map<std::string, BMSHiScore>().swap(scores_);
  }

 private:
  struct Row {
    std::unique_ptr<ChartEntry> entry;   // as read, until an entry takes it
    const ChartEntry* holder = nullptr;  // the entry that has its values
    // bms_directory as the table holds it, when it is not the holder's (or
    // the entry's, before one took it).
    bool own_directory = false;
    std::string stored_directory;
    bool present = true;
  };

  // The row of a hash the table held or the batch inserted; null for none.
  Row* RowOf(const std::string& hash) {
    uint32_t number = snapshot_.Find(hash);
    if (number != TextIndex::kNone) return &rows_[number];
    number = added_hashes_.Find(hash);
    return number == TextIndex::kNone ? nullptr : &added_[number];
  }
  Row& RowFor(const std::string& hash) {
    if (Row* row = RowOf(hash)) return *row;
    added_hashes_.Add(hash);
    return added_.emplace_back();
  }

  const ChartScanDatabases& dbs_;
  const bool bulk_;
  const CacheSnapshot& snapshot_;
  std::vector<Row> rows_;  // by the snapshot's row number
  // Rows of hashes new to the table, by their number in added_hashes_.
  TextIndex added_hashes_;
  std::deque<Row> added_;
  std::unordered_map<std::string, BMSHiScore> scores_;
};

// The page cache of the chart cache file while a scan writes rows: room for
// every page a slice changes (each row goes into the hash index at a random
// place), so that none is written out and read back before the commit. The
// connection's own size comes back afterwards, and with it the memory.
class WriteCache {
 public:
  explicit WriteCache(Database* db) : db_(db) {
    sqlite_select("pragma cache_size", db_, {},
                  [&](sqlite3_stmt* row) { kept_ = sqlite3_column_int64(row, 0); });
    sqlite_exec("pragma cache_size=-65536;", db_);  // 64 MiB
  }
  ~WriteCache() { sqlite_exec("pragma cache_size=" + std::to_string(kept_) + ";", db_); }
  WriteCache(const WriteCache&) = delete;
  WriteCache& operator=(const WriteCache&) = delete;

 private:
  Database* db_;
  int64_t kept_ = -2000;  // SQLite's default: 2000 KiB
};

// A scan commits its row writes in slices of this long: each commit writes
// every page the slice changed (the hash index takes its rows at random
// places, so a slice of a few hundred rows rewrites most of it), while a
// slice that is too long keeps another process's writes waiting.
constexpr std::chrono::milliseconds kCommitEvery{750};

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

  // Workers: the hash of every file, and the header of every file the cache
  // will probably not know. The calling thread takes the results in order
  // as they complete.
  auto work = [&](size_t i) {
    Item& item = items[i];
    const ChartSource& source = sources[i];
    if (cancelled()) return;
    // The folder the workers are in, now and then (the walk said the
    // folders it read; this phase reads their charts).
    if (progress && i % 32 == 0) progress->SetFolder(source.directory_path);
    item.path = JoinPath(source.directory_path, source.file_name);
    item.packed = GetPathExtension(source.file_name) == "q2s";
    ChartBytes bytes(&shelf);
    const bool read = HashFile(source, stats, false, &item, &bytes);
    if (item.packed) return;
    if (!bulk) {
      // No snapshot to guess from: the header of a file read anyway comes
      // along; a file known to the stat cache is read again only when the
      // in-order pass finds no row for it.
      if (read) HeaderFromBytes(source, bytes.bytes(), &item);
      return;
    }
    const uint32_t row = snapshot.Find(item.hash);
    item.snapshot_row = row;
    if (row != TextIndex::kNone) {
      const std::string_view file = snapshot.FileOf(row);
      item.checked_file = file;
      // The walk found the file itself as a regular file and knows its access.
      item.checked_readable = file == source.file_name && source.has_identity
                                  ? source.readable
                                  : ReadableFile(JoinPath(source.directory_path, file));
    }
    if (row == TextIndex::kNone || !item.checked_readable) {
      // Changed or moved: needs its header.
      if (read) {
        HeaderFromBytes(source, bytes.bytes(), &item);
      } else {
        ReadHeaderAhead(source, stats, &shelf, &item);
      }
    }
  };

  std::optional<SqlTransaction> transaction;
  std::optional<WriteCache> write_cache;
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
  auto slice_began = std::chrono::steady_clock::now();
  auto before_write = [&] {
    if (!write_cache) write_cache.emplace(dbs.bmsinfo_db);
    if (!transaction) {
      transaction.emplace(dbs.bmsinfo_db);
      slice_began = std::chrono::steady_clock::now();
    }
    // The clock is read once every few writes.
    if (++writes % 64 == 0 && std::chrono::steady_clock::now() - slice_began >= kCommitEvery) {
      note_write(transaction->Commit());
      slice_began = std::chrono::steady_clock::now();
    }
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
    const bool hit = rows.Find(item.hash, item.snapshot_row, &entry);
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
        rows.DirectoryStored(item.hash, entry->info.bms_directory);
      } else {
        rows.DirectoryStored(item.hash, recorded);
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
  write_cache.reset();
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
