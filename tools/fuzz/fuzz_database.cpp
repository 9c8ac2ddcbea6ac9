// Fuzz target: database files of arbitrary content opened through
// DatabaseSet::Open on a scratch data root, followed by the readers of the
// three tables (SystemCondition::Load, BMSHiScore::Load, LoadRow), the
// bulk readers of a library scan (LoadAllRows, LoadPlayerScores), the stat
// cache and the stored select cursor.
//
// The first byte selects the input form: even = the rest, after one byte
// choosing the file, is the content of that database file (the other two
// are created fresh); a file Open refuses must be left byte for byte as it
// was. Odd = the rest is a program of rows with values of any type (null,
// integer, real, text, blob) and of table definitions that differ from the
// system's, written with SQLite into fresh files that are then reopened and
// read.
//
// Seeds: run with Q2_FUZZ_SEEDS=<directory> to write database files with
// rows for each table and row programs there (the program exits).
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chart/bms_info_data.h"
#include "library/bms_hi_score.h"
#include "library/bms_info_row.h"
#include "library/database.h"
#include "library/file_stat_cache.h"
#include "library/select_cursor.h"
#include "library/system_condition.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kHash[] = "0123456789abcdef0123456789abcdef";
const char* const kFiles[] = {"system", "bmsinfodata", "hiscoredata"};

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path Root() {
  static const fs::path root =
      fs::temp_directory_path() / ("q2fuzz_database_" + std::to_string(getpid()));
  return root;
}

fs::path DataDir(const fs::path& root) {
  return root / "quorel2_data" / "data";
}

void ReadAll(const q2::DatabaseSet& set) {
  if (set.system_db != nullptr) {
    q2::SystemCondition condition;
    condition.Load(set.system_db);
    condition.TotalMinutes();
  }
  if (set.hiscore_db != nullptr) {
    q2::BMSHiScore score;
    score.Load(set.hiscore_db, kHash, q2::kPlayerKey);
    score.Load(set.hiscore_db, "", "");
  }
  if (set.hiscore_db != nullptr) {
    std::unordered_map<std::string, q2::BMSHiScore> scores;
    q2::LoadPlayerScores(set.hiscore_db, q2::kPlayerKey, &scores);
  }
  if (set.bmsinfo_db != nullptr) {
    q2::BMSInfoData info;
    q2::LoadRow(&info, set.bmsinfo_db, kHash);
    std::vector<std::unique_ptr<q2::BMSInfoData>> rows;
    q2::LoadAllRows(
        set.bmsinfo_db,
        [&]() -> q2::BMSInfoData& {
          rows.push_back(std::make_unique<q2::BMSInfoData>());
          return *rows.back();
        },
        [](int64_t) {});
    q2::FileStatSnapshot stats;
    stats.LoadAll(set.bmsinfo_db);
    stats.Load(set.bmsinfo_db, {"/a/b.bms", kHash});
    stats.Find("/a/b.bms", q2::FileIdentity{});
  }
  if (set.system_db != nullptr) q2::LoadSelectCursor(set.system_db);
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int64_t Int64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | Byte();
    return static_cast<int64_t>(v);
  }
  std::string Text(size_t limit) {
    size_t n = Byte() % (limit + 1);
    std::string out;
    while (n-- > 0 && !done()) out.push_back(char(Byte()));
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Binds one value of a type the program chooses.
void BindValue(Reader& in, sqlite3_stmt* statement, int index, int column) {
  switch (in.Byte() % 6) {
    case 0:
      sqlite3_bind_null(statement, index);
      break;
    case 1:
      sqlite3_bind_int64(statement, index, in.Int64());
      break;
    case 2: {
      int64_t bits = in.Int64();
      double value;
      std::memcpy(&value, &bits, sizeof value);
      sqlite3_bind_double(statement, index, value);
      break;
    }
    case 3: {
      std::string text = in.Text(40);
      sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case 4: {
      std::string blob = in.Text(40);
      sqlite3_bind_blob(statement, index, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
      break;
    }
    default:  // the key columns as the readers ask for them
      if (column == 0) {
        sqlite3_bind_text(statement, index, kHash, -1, SQLITE_STATIC);
      } else if (column == 1) {
        sqlite3_bind_text(statement, index, q2::kPlayerKey, -1, SQLITE_STATIC);
      } else {
        sqlite3_bind_int64(statement, index, in.Byte());
      }
      break;
  }
}

// Writes the rows of a program into fresh database files under `root`.
void WriteProgram(Reader& in, const fs::path& root) {
  static const char* const kTables[] = {"system_condition", "bmsinfodata_001", "bmsscore_002"};
  static const char* const kDefinitions[] = {q2::kSystemConditionTable, q2::kBmsInfoDataTable,
                                             q2::kBmsScoreTable};
  static const char* const kKeys[] = {"launch_count", "play_count", "total_minutes", "clear_count",
                                      "miss_count"};
  for (int file = 0; file < 3 && !in.done(); ++file) {
    sqlite3* db = nullptr;
    if (sqlite3_open((DataDir(root) / kFiles[file]).c_str(), &db) != SQLITE_OK) {
      sqlite3_close(db);
      continue;
    }
    // Either the system's table or one of a few columns only, untyped.
    if (in.Byte() % 4 == 0) {
      std::string definition = std::string("create table ") + kTables[file] +
                               (file == 0 ? "(condition_key,condition_value)"
                                          : "(bms_hash,player_key,title,score,result)");
      sqlite3_exec(db, definition.c_str(), nullptr, nullptr, nullptr);
    } else {
      sqlite3_exec(db, kDefinitions[file], nullptr, nullptr, nullptr);
    }
    const int rows = in.Byte() % 4;
    for (int row = 0; row < rows && !in.done(); ++row) {
      std::string sql = std::string("select * from ") + kTables[file];
      sqlite3_stmt* probe = nullptr;
      int columns = 0;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &probe, nullptr) == SQLITE_OK) {
        columns = sqlite3_column_count(probe);
      }
      sqlite3_finalize(probe);
      if (columns == 0) break;
      sql = std::string("insert or replace into ") + kTables[file] + " values(";
      for (int c = 0; c < columns; ++c) sql += c == 0 ? "?" : ",?";
      sql += ")";
      sqlite3_stmt* insert = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) {
        sqlite3_finalize(insert);
        break;
      }
      for (int c = 0; c < columns; ++c) {
        if (file == 0 && c == 0 && in.Byte() % 2 == 0) {
          sqlite3_bind_text(insert, 1, kKeys[in.Byte() % 5], -1, SQLITE_STATIC);
        } else {
          BindValue(in, insert, c + 1, c);
        }
      }
      sqlite3_step(insert);
      sqlite3_finalize(insert);
    }
    sqlite3_close(db);
  }
}

void WriteSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path root = Root() / "seed";
  fs::create_directories(DataDir(root));
  {
    q2::DatabaseSet set;
    if (set.Open(root.string())) {
      sqlite3_exec(set.system_db->handle(),
                   "insert into system_condition values('launch_count',3);"
                   "insert into system_condition values('total_minutes',99);",
                   nullptr, nullptr, nullptr);
      std::string info = std::string("insert into bmsinfodata_001(bms_hash,bms_directory,") +
                         "bms_filename,title,playlevel,bpm_default,difficulty) values('" + kHash +
                         "','dir','a.bms','T','7',150.5,3)";
      sqlite3_exec(set.bmsinfo_db->handle(), info.c_str(), nullptr, nullptr, nullptr);
      std::string score = std::string("insert into bmsscore_002(bms_hash,player_key,score_hash,") +
                          "result,score,play_rate) values('" + kHash + "','" + q2::kPlayerKey +
                          "','00',2,1000,0.5)";
      sqlite3_exec(set.hiscore_db->handle(), score.c_str(), nullptr, nullptr, nullptr);
    }
  }
  for (int file = 0; file < 3; ++file) {
    WriteFile(
        dir / ("seed_file_" + std::to_string(file)),
        std::string(1, '\0') + std::string(1, char(file)) + ReadFile(DataDir(root) / kFiles[file]));
  }
  // Row programs: system table rows, a typed row for each other table.
  WriteFile(dir / "seed_rows_0",
            std::string("\x01\x01\x02\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x07"
                        "\x01\x03\x05\x01\x05\x05\x01\x00\x00\x00\x00\x00\x00\x00\x2a",
                        29));
  fs::remove_all(Root());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("Q2_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  // The scratch tree of the last input goes when the fuzzer stops (the path
  // is made first, so that it outlives the handler).
  Root();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(Root(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const fs::path root = Root();
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(DataDir(root));
  if ((data[0] & 1) == 0) {
    const int file = data[1] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const fs::path path = DataDir(root) / kFiles[file];
    WriteFile(path, bytes);
    q2::DatabaseSet set;
    const bool opened = set.Open(root.string());
    q2::Database* const connections[] = {set.system_db, set.bmsinfo_db, set.hiscore_db};
    ReadAll(set);
    if (!opened && connections[file] == nullptr) {
      // The refused file is the fuzzed one: it must be left as it was.
      bool earlier_open = true;
      for (int i = 0; i < file; ++i) earlier_open = earlier_open && connections[i] != nullptr;
      if (earlier_open && ReadFile(path) != bytes) __builtin_trap();
    }
  } else {
    Reader in(data + 1, size - 1);
    WriteProgram(in, root);
    q2::DatabaseSet set;
    set.Open(root.string());
    ReadAll(set);
  }
  fs::remove_all(root, ec);
  return 0;
}
