#include "library/bms_info_row.h"

#include <cstdlib>
#include <cstring>

#include "library/sqlite_exec.h"
#include "platform/trace.h"

namespace q2 {

namespace {

struct LoadContext {
  BMSInfoData* info;
  bool found = false;
};

int LoadRowCallback(void* context, int count, char** values, char** names) {
  auto* ctx = static_cast<LoadContext*>(context);
  BMSInfoData& d = *ctx->info;
  ctx->found = true;
  struct TextColumn {
    const char* name;
    std::string BMSInfoData::*field;
  };
  static const TextColumn kTexts[] = {
      {"bms_hash", &BMSInfoData::bms_hash},
      {"bms_directory", &BMSInfoData::bms_directory},
      {"bms_filename", &BMSInfoData::bms_filename},
      {"lanetype", &BMSInfoData::lanetype},
      {"skin_filename", &BMSInfoData::skin_filename},
      {"title", &BMSInfoData::title},
      {"subtitle", &BMSInfoData::subtitle},
      {"genre", &BMSInfoData::genre},
      {"artist", &BMSInfoData::artist},
      {"subartist1", &BMSInfoData::subartist1},
      {"subartist2", &BMSInfoData::subartist2},
      {"subartist3", &BMSInfoData::subartist3},
      {"comment", &BMSInfoData::comment},
      {"stagefile_filename", &BMSInfoData::stagefile_filename},
      {"banner_filename", &BMSInfoData::banner_filename},
      {"backbmp_filename", &BMSInfoData::backbmp_filename},
      {"categoryimage1_filename", &BMSInfoData::categoryimage1_filename},
      {"categoryimage2_filename", &BMSInfoData::categoryimage2_filename},
      {"categoryimage3_filename", &BMSInfoData::categoryimage3_filename},
      {"bpm_string", &BMSInfoData::bpm_string},
      {"demo_filename", &BMSInfoData::demo_filename},
  };
  for (int i = 0; i < count; ++i) {
    const char* name = names[i] ? names[i] : "";
    const char* value = values[i];
    DebugTrace("%s%s = %s", i == 0 ? "" : ", ", name, value ? value : "");
    bool done = false;
    for (const TextColumn& column : kTexts) {
      if (std::strcmp(name, column.name) == 0) {
        d.*column.field = std::string(ColumnText(value));
        done = true;
        break;
      }
    }
    if (done) continue;
    if (std::strcmp(name, "playlevel") == 0) {
      d.playlevel_text = std::string(ColumnText(value));
      d.playlevel = PlayLevelNumber(d.playlevel_text);
    } else if (std::strcmp(name, "difficulty") == 0) {
      d.difficulty = static_cast<int>(ColumnInteger(value));
    } else if (std::strcmp(name, "demo_start") == 0) {
      d.demo_start = static_cast<int>(ColumnInteger(value));
    } else if (std::strcmp(name, "demo_end") == 0) {
      d.demo_end = static_cast<int>(ColumnInteger(value));
    } else if (std::strcmp(name, "bpm_default") == 0) {
      d.bpm_default = ColumnReal(value);
    } else if (std::strcmp(name, "bpm_min") == 0) {
      d.bpm_min = ColumnReal(value);
    } else if (std::strcmp(name, "bpm_max") == 0) {
      d.bpm_max = ColumnReal(value);
    } else if (std::strcmp(name, "rank") == 0) {
      d.rank = ColumnReal(value);
    } else if (std::strcmp(name, "bpm_question_mark") == 0) {
      d.bpm_question_mark = ColumnInteger(value) == 1;
    } else if (std::strcmp(name, "use_random") == 0) {
      d.use_random = ColumnInteger(value) == 1;
    } else if (std::strcmp(name, "use_mine") == 0) {
      d.use_mine = ColumnInteger(value) == 1;
    } else if (std::strcmp(name, "use_longnote") == 0) {
      d.use_longnote = ColumnInteger(value) == 1;
    }
    // update_timestamp and unknown columns: ignored.
  }
  DebugTrace("\n");
  return 0;
}

}  // namespace

int PlayLevelNumber(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return -1;
  size_t end = text.find_first_of(" \t", start);
  std::string token(
      text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  if (token == "0") return 0;
  int number = static_cast<int>(std::strtol(token.c_str(), nullptr, 10));
  return number == 0 ? -1 : number;
}

bool LoadRow(BMSInfoData* info, sqlite3* db, const std::string& hash) {
  // The callback runs only for a row, so a missing row changes nothing.
  LoadContext context{info};
  bool ok = sqlite_exec("select * from bmsinfodata_001 where bms_hash = ?", db, {hash},
                        LoadRowCallback, &context);
  return ok && context.found && !info->bms_directory.empty() && !info->bms_filename.empty();
}

bool DeleteRow(const BMSInfoData& info, sqlite3* db) {
  return sqlite_exec("delete from bmsinfodata_001 where bms_hash = ?", db, {info.bms_hash});
}

bool UpdateRowDirectory(const BMSInfoData& info, sqlite3* db) {
  return sqlite_exec("update bmsinfodata_001 set bms_directory = ? where bms_hash = ?", db,
                     {info.bms_directory, info.bms_hash});
}

bool InsertRow(const BMSInfoData& d, sqlite3* db, int64_t now) {
  return sqlite_exec(
      "insert into bmsinfodata_001(bms_hash,bms_directory,bms_filename,lanetype,skin_filename,"
      "title,subtitle,genre,artist,subartist1,subartist2,subartist3,playlevel,comment,"
      "stagefile_filename,banner_filename,backbmp_filename,categoryimage1_filename,"
      "categoryimage2_filename,categoryimage3_filename,difficulty,bpm_default,bpm_min,bpm_max,"
      "bpm_question_mark,bpm_string,rank,use_random,use_mine,use_longnote,demo_start,demo_end,"
      "demo_filename,update_timestamp) "
      "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
      db,
      {d.bms_hash,
       d.bms_directory,
       d.bms_filename,
       d.lanetype,
       d.skin_filename,
       d.title,
       d.subtitle,
       d.genre,
       d.artist,
       d.subartist1,
       d.subartist2,
       d.subartist3,
       d.playlevel_text,
       d.comment,
       d.stagefile_filename,
       d.banner_filename,
       d.backbmp_filename,
       d.categoryimage1_filename,
       d.categoryimage2_filename,
       d.categoryimage3_filename,
       d.difficulty,
       d.bpm_default,
       d.bpm_min,
       d.bpm_max,
       d.bpm_question_mark,
       d.bpm_string,
       d.rank,
       d.use_random,
       d.use_mine,
       d.use_longnote,
       d.demo_start,
       d.demo_end,
       d.demo_filename,
       now});
}

}  // namespace q2
