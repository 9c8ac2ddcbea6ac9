#include "library/database.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "library/file_stat_cache.h"
#include "library/sqlite_exec.h"
#include "platform/trace.h"

namespace q2 {

const char kSystemConditionTable[] =
    "create table system_condition(condition_key text,condition_value,primary "
    "key(condition_key));";
const char kBmsScoreTable[] =
    "create table bmsscore_002(bms_hash text,player_key text,score_hash text,result "
    "integer,playrank integer,play_count1 integer,play_count2 integer,play_count3 "
    "integer,play_count4 integer,play_count5 integer,play_count6 integer,play_count7 "
    "integer,score integer,play_rate real,ex_score integer,notes_count integer,max_combo "
    "integer,judge_count1 integer,judge_count2 integer,judge_count3 integer,judge_count4 "
    "integer,judge_count5 integer,judge_count6 integer,judge_count7 integer,timing_count1 "
    "integer,timing_count2 integer,timing_count3 integer,mine_count integer,update_timestamp "
    "integer,primary key(bms_hash,player_key));";
const char kBmsInfoDataTable[] =
    "create table bmsinfodata_001(bms_hash text,bms_directory text,bms_filename text,lanetype "
    "text,skin_filename text,title text,subtitle text,genre text,artist text,subartist1 "
    "text,subartist2 text,subartist3 text,playlevel text,comment text,stagefile_filename "
    "text,banner_filename text,backbmp_filename text,categoryimage1_filename "
    "text,categoryimage2_filename text,categoryimage3_filename text,difficulty "
    "integer,bpm_default real,bpm_min real,bpm_max real,bpm_question_mark integer,bpm_string "
    "text,rank real,use_random integer,use_mine integer,use_longnote integer,demo_start "
    "integer,demo_end integer,demo_filename text,update_timestamp integer,layout text,primary "
    "key(bms_hash));";

namespace {

// Milliseconds a statement waits for another process's write lock.
constexpr int kBusyTimeoutMs = 5000;

// The version of the header-scan rules behind the rows of bmsinfodata_001,
// kept as the file's user_version. The rows are a cache of what the chart
// files say; rows written under older rules are dropped on opening, and the
// next library scan reads those charts again. 2: the scan reads numbers as
// the chart parser does (a #BPM the play cannot use shows as 130). 3: the
// start tempo is part of the tempo range of a chart whose tempo changes.
// 4: every row holds the chart's game layout (column "layout", added to
// files made before it).
constexpr int64_t kChartInfoRulesVersion = 4;

int StoreVersion(void* context, int count, char** values, char**) {
  if (count >= 1) *static_cast<int64_t*>(context) = ColumnInteger(values[0]);
  return 0;
}

int FindColumnName(void* context, int count, char** values, char** names) {
  auto* wanted = static_cast<std::pair<std::string, bool>*>(context);
  for (int i = 0; i < count; ++i) {
    if (names[i] && std::string_view(names[i]) == "name" && values[i] &&
        wanted->first == values[i]) {
      wanted->second = true;
    }
  }
  return 0;
}

bool HasColumn(Database* db, const char* table, const char* column) {
  std::pair<std::string, bool> wanted{column, false};
  sqlite_exec(std::string("pragma table_info(") + table + ");", db, {}, &FindColumnName, &wanted);
  return wanted.second;
}

// Drops the cached rows of older header-scan rules (a file of newer rules is
// left alone).
void RenewChartInfoCache(Database* db) {
  int64_t version = 0;
  if (!sqlite_exec("pragma user_version;", db, {}, &StoreVersion, &version)) return;
  if (version >= kChartInfoRulesVersion) return;
  if (!sqlite_exec("begin immediate;", db)) return;
  if (!HasColumn(db, "bmsinfodata_001", "layout") &&
      !sqlite_exec("alter table bmsinfodata_001 add column layout text;", db)) {
    sqlite_exec("rollback;", db);
    return;
  }
  if (sqlite_exec("delete from bmsinfodata_001;", db) &&
      sqlite_exec("pragma user_version = " + std::to_string(kChartInfoRulesVersion) + ";", db) &&
      sqlite_exec("commit;", db)) {
    return;
  }
  sqlite_exec("rollback;", db);
}

}  // namespace

std::unique_ptr<Database> OpenDatabaseFile(const std::string& path) {
  sqlite3* handle = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    DebugTrace("sqlite3_open(%s): %s\n", path.c_str(),
               handle ? sqlite3_errmsg(handle) : "out of memory");
    sqlite3_close(handle);
    return nullptr;
  }
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  auto db = std::make_unique<Database>(handle);
  // The first statement reads the file header: a file that is not a database
  // fails here and is left as it is.
  if (!sqlite_exec("pragma journal_mode=wal;", db.get()) ||
      !sqlite_exec("pragma synchronous=full;", db.get())) {
    DebugTrace("sqlite3_open(%s): not usable\n", path.c_str());
    return nullptr;
  }
  return db;
}

bool DatabaseSet::Open(const std::string& root) {
  Close();
  failed_file.clear();
  std::filesystem::path dir = root.empty() ? std::filesystem::path("quorel2_data/data")
                                           : std::filesystem::path(root) / "quorel2_data/data";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // an existing directory is fine

  struct Slot {
    const char* file;
    const char* table;
    Database** db;
  } slots[] = {
      {"system", kSystemConditionTable, &system_db},
      {"bmsinfodata", kBmsInfoDataTable, &bmsinfo_db},
      {"hiscoredata", kBmsScoreTable, &hiscore_db},
  };
  for (const Slot& slot : slots) {
    *slot.db = OpenDatabaseFile((dir / slot.file).string()).release();
    if (!*slot.db) {
      failed_file = (dir / slot.file).string();
      return false;
    }
    // Fails harmlessly when the table exists already.
    sqlite_exec(slot.table, *slot.db);
  }
  // The stat cache beside the chart rows; an older file gains it here.
  sqlite_exec(kFileStatTable, bmsinfo_db);
  // A scan's slices of row writes grow the log to tens of megabytes; once
  // they are in the file, the log goes back to this size.
  sqlite_exec("pragma journal_size_limit=4194304;", bmsinfo_db);
  RenewChartInfoCache(bmsinfo_db);
  return true;
}

void DatabaseSet::Close() {
  for (Database** db : {&system_db, &bmsinfo_db, &hiscore_db}) {
    delete *db;
    *db = nullptr;
  }
}

}  // namespace q2
