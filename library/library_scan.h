// The work behind a chart list build: for a batch of chart files, in list
// order, find each chart's cached header row by its content hash or read
// its header afresh and refresh the row, then load its high score.
//
// The outcome is exactly that of handling the files one after another (the
// cache rules of BMSInfoList::AddChart, including identical copies of one
// chart in the batch). The speed comes from three things that do not change
// it: the hashing and header reading run on worker threads; the row writes
// of a batch go into one transaction (committed in slices); and a file whose
// size, modification time, inode and device match its row of the stat cache
// (file_stat_cache.h) is not opened: its stored hash is used.
//
// Called on the main thread. Workers never change the current directory;
// packed charts (".q2s"), which are unpacked into the work directory, are
// read on the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/bms_info_list.h"
#include "library/file_stat_cache.h"

namespace q2 {

class Database;

struct ChartSource {
  std::string directory_text;  // recorded as bms_directory
  std::string directory_path;  // absolute path of the directory on disk
  std::string file_name;       // name of the file inside it
  // The file's identity as the directory walk saw it (else taken again),
  // and whether the process may read it (as access(R_OK) answers).
  bool has_identity = false;
  FileIdentity identity;
  bool readable = false;
};

// How far a list build has come, shared between the thread that builds the
// list and the threads that watch it; any thread. Cancel() makes the build
// stop early: what it had stored stays stored, the list is incomplete.
class ScanProgress {
 public:
  void Cancel() { cancelled_.store(true); }
  bool cancelled() const { return cancelled_.load(); }
  int64_t found() const { return found_.load(); }  // chart files found so far
  int64_t read() const { return read_.load(); }    // charts resolved so far
  std::string folder() const;                      // the folder being read

  void AddFound(int64_t count) { found_.fetch_add(count); }
  void AddRead(int64_t count) { read_.fetch_add(count); }
  void SetFolder(const std::string& folder);

 private:
  std::atomic<bool> cancelled_{false};
  std::atomic<int64_t> found_{0};
  std::atomic<int64_t> read_{0};
  mutable std::mutex mutex_;
  std::string folder_;
};

// What one scan call works with and how.
struct ChartScanDatabases {
  Database* bmsinfo_db = nullptr;
  Database* hiscore_db = nullptr;
  std::string player_key;
  std::string work_dir;
  SecretSettings secrets;            // the seal of the scores read, the keys of packed charts
  int64_t now = 0;                   // update time of the rows written, seconds since 1970
  ScanProgress* progress = nullptr;  // optional
  // Threads for hashing and header reading; 0 = LibraryScanThreads(0).
  int threads = 0;
  // Batches of at least this many charts read the cache table and the
  // player's scores in one pass each instead of row by row.
  size_t bulk_rows_from = 256;
};

// One result per source, in order: the entry, or null when its header could
// not be read.
std::vector<std::unique_ptr<ChartEntry>> ResolveCharts(const std::vector<ChartSource>& sources,
                                                       const ChartScanDatabases& dbs);

// ResolveCharts of the charts `walk` puts into `sources`: the walk runs on a
// thread of its own while the calling thread reads the cache table, the
// stat cache and the player's scores in one pass each.
std::vector<std::unique_ptr<ChartEntry>> ResolveWalkedCharts(
    const std::function<void()>& walk, const std::vector<ChartSource>& sources,
    const ChartScanDatabases& dbs);

// The threads a scan asking for `requested` uses: that many, or for 0 (or
// less) the hardware's threads, at most 8.
int LibraryScanThreads(int requested);

}  // namespace q2
