// The three database files of the data root, one table each:
//
//   "quorel2_data/data/system"       system_condition  (system counters)
//   "quorel2_data/data/bmsinfodata"  bmsinfodata_001   (chart header cache)
//   "quorel2_data/data/hiscoredata"  bmsscore_002      (sealed high scores)
//
// Each table is created the first time its file is opened; the definition
// runs literally on every open and fails harmlessly once the table exists.
//
// Journal: write-ahead log with full sync, so a process killed at any moment
// (or a crash) leaves every file consistent and keeps every committed
// statement; the next open recovers the log.
#pragma once

#include <memory>
#include <string>

#include "library/sqlite_exec.h"

namespace q2 {

// Table definitions, executed literally.
extern const char kSystemConditionTable[];
extern const char kBmsScoreTable[];
extern const char kBmsInfoDataTable[];

// The three connections; owned (each deleted, so closed, by Close and on
// destruction). The game holds one
// set for its whole run (Game::databases); tools and tests open their own.
class DatabaseSet {
 public:
  DatabaseSet() = default;
  ~DatabaseSet() { Close(); }
  DatabaseSet(const DatabaseSet&) = delete;
  DatabaseSet& operator=(const DatabaseSet&) = delete;

  // Creates "<root>/quorel2_data/data" when missing (root "" = the current
  // directory), opens the system, bmsinfodata and hiscoredata files in this
  // order and runs each table definition. False at the first file that
  // cannot be opened or created, or that is not a database (a damaged file is
  // left untouched); the connections opened before it stay open and
  // `failed_file` names the file that failed.
  bool Open(const std::string& root);
  void Close();

  Database* system_db = nullptr;   // g_system_db
  Database* bmsinfo_db = nullptr;  // g_bmsinfo_db
  Database* hiscore_db = nullptr;  // g_hiscore_db
  std::string failed_file;         // set by a failed Open
};

// Opens one database file with the journal settings above and a busy wait
// for a second process (the game and q2tool may share the files). Null when
// the file cannot be opened or is not a database.
std::unique_ptr<Database> OpenDatabaseFile(const std::string& path);

}  // namespace q2
