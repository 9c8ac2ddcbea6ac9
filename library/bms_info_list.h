// The chart list of a mode or a stage: charts found by searching directories
// recursively and charts named one by one in chart-list files (XML, root
// `bmslist`) with optional unlock conditions. Each entry is the chart's
// cached header record (refreshed when the chart is new, changed or moved)
// with the player's high score. The select screen moves the cursor.
//
// Main thread only; a build hashes and reads chart files on worker threads
// internally and returns when they are done. Builds change the current
// directory while they run and restore it before returning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "chart/bms_info_data.h"
#include "library/bms_hi_score.h"
#include "library/file_hash_memo.h"
#include "platform/clock.h"

namespace tinyxml2 {
class XMLElement;
}

namespace q2 {

class Database;
class ScanProgress;
class SystemCondition;

// One chart of a list: its header record and its high score, made together
// in reset state and destroyed together. Identity: info.bms_hash.
struct ChartEntry {
  BMSInfoData info;
  BMSHiScore hiscore;
  // Seconds since 1970 when the chart's cache row was written (the date it
  // was added under its current name and place).
  int64_t added = 0;
  // The first-level folder of the list it lies in (ChartFolder index of
  // BMSInfoList::folders), or -1 outside any folder.
  int32_t folder = -1;
};

// A first-level folder of a list: a subdirectory of a search directory, or a
// chart-list file. Its charts are the entries whose `folder` is its index.
struct ChartFolder {
  std::string name;
};

// The previous stage's results and the course totals of the standard mode,
// handed to the list of a later stage for its unlock checks. Rates are
// percent.
struct CourseStatus {
  int result = 7;
  int64_t score = 0;
  int64_t ex_score = 0;
  double play_rate = 0;
  int max_combo = 0;
  int notes_count = 0;
  int64_t total_score = 0;
  int64_t total_ex_score = 0;
  double total_playrate = 0;
  int total_notes_count = 0;
};

class BMSInfoList {
 public:
  BMSInfoList() = default;
  virtual ~BMSInfoList() = default;
  BMSInfoList(const BMSInfoList&) = delete;
  BMSInfoList& operator=(const BMSInfoList&) = delete;

  // Reads the children of a mode's `list` element: every `list_file` with
  // text goes to list_files, every `search_dir` to search_dirs (an empty one
  // stands for `package_dir`), and a `search_app_current` element appends
  // `app_dir` after them. Null element: nothing.
  void Configure(const tinyxml2::XMLElement* list, const std::string& app_dir,
                 const std::string& package_dir);

  // Under `base_dir` (the mode XML's directory; restored afterwards): every
  // list file in order, then every search directory in order, appended to
  // what the list holds; cursor 0. `course` and `counters` may be null (their
  // checks are then skipped). Nothing is added when base_dir cannot be
  // entered. `now` (seconds since 1970) is the update time of the cache rows
  // written and the moment the time checks of unlock conditions test; the
  // same holds for Search, AddChart and LoadChartList.
  void Build(const std::string& base_dir, const std::string& work_dir, Database* bmsinfo_db,
             Database* hiscore_db, const std::string& player_key, const CourseStatus* course,
             const SystemCondition* counters, int64_t now = WallClockSeconds());

  // Searches `directory` recursively (relative to the current directory):
  // subdirectories first (names starting with '.' skipped), then this
  // directory's charts by extension: .bms, .bme, .bml, .pms, .q2s, .bmson
  // (letters in any case). Names go in byte order. Nothing when it cannot be entered.
  void Search(const std::string& directory, const std::string& work_dir, Database* bmsinfo_db,
              Database* hiscore_db, const std::string& player_key,
              int64_t now = WallClockSeconds());

  // Adds one chart file of the current directory (`directory` is the text
  // recorded as its bms_directory): reuses the cached header when a row of
  // the file's hash names a file that exists here, otherwise reads the header
  // and refreshes the row; loads the high score. False when the header could
  // not be read (nothing is added).
  bool AddChart(const std::string& file_name, const std::string& directory,
                const std::string& work_dir, Database* bmsinfo_db, Database* hiscore_db,
                const std::string& player_key, int64_t now = WallClockSeconds());

  // Adds the charts of a chart-list file (a packed "q2x" one is unpacked into
  // work_dir first) whose unlock conditions allow them. A file that does not
  // parse adds nothing.
  void LoadChartList(const std::string& path, const std::string& work_dir, Database* bmsinfo_db,
                     Database* hiscore_db, const std::string& player_key,
                     const CourseStatus* course, const SystemCondition* counters,
                     int64_t now = WallClockSeconds());

  void Clear();

  // The entry at the cursor; null when the list is empty.
  ChartEntry* Current();
  // 0 <= delta < Count(): forward by delta, wrapping once; delta >= Count():
  // forward by one; delta < 0: back by one. Returns Current().
  ChartEntry* Move(int delta);
  int Count() const { return static_cast<int>(entries.size()); }

  std::vector<std::string> search_dirs;
  std::vector<std::string> list_files;
  std::vector<std::unique_ptr<ChartEntry>> entries;
  std::vector<ChartFolder> folders;
  int cursor = 0;
  // When set, builds report their progress there and stop early once it
  // is cancelled (the list is then incomplete). Not owned.
  ScanProgress* progress = nullptr;
  // How builds scan (ChartScanDatabases::threads and bulk_rows_from).
  int scan_threads = 0;
  size_t scan_bulk_rows_from = 256;
  // The hashes of unlock-condition targets, kept between builds.
  FileHashMemo target_hashes;
};

// Whether one `condition` element of a chart list holds for a chart whose
// high score is `self`: every check it contains holds (an empty condition
// holds). `list_dir` is the list file's directory, against which a `target`
// path is taken. Checks of the course need `course`, the time checks and
// total_playcount need `counters`; without them those checks are skipped.
// The time checks test `now`, the local time of the moment. A target's
// hash comes through `target_hashes` when given.
bool UnlockConditionHolds(const tinyxml2::XMLElement& condition, const BMSHiScore& self,
                          const std::string& list_dir, Database* hiscore_db,
                          const std::string& player_key, const CourseStatus* course,
                          const SystemCondition* counters, const LocalTime& now = LocalTimeNow(),
                          FileHashMemo* target_hashes = nullptr);

}  // namespace q2
