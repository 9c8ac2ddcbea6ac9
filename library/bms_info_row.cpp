/*
 * Moves chart header records between BMSInfoData and the rows of an SQLite table. Reading goes by
 * column name: SlotsOf turns the column names of a statement into a list of slots, and ReadRow
 * walks that list to convert each value into its field, so the order of the columns in the table
 * does not matter and unknown ones are passed over. LoadRow and LoadAllRows both read this way and
 * hold the connection for the whole select, because the values are read unlocked. Writing goes by
 * position instead: the binds of InsertRow must follow the column list of its statement.
 */
#include "library/bms_info_row.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "library/sqlite_exec.h"

namespace q2 {

namespace {

// Pairs a column name with a pointer to the member it fills, so that one case in ReadRow serves
// every plain text column.
struct TextColumn {
  const char* name;
  std::string BMSInfoData::*field;
};
// Columns copied as they are. A new plain text column needs an entry here to be read, and a column
// name and a bind in InsertRow to be written. playlevel is not listed because it fills two fields.
const TextColumn kTexts[] = {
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

// What a column of the table fills, found once by its name.
enum class Slot {
  // A column whose name matches nothing below; ReadRow skips it, so a table with additional
  // columns can still be read.
  kIgnored,
  kText,
  kPlayLevel,
  kDifficulty,
  kDemoStart,
  kDemoEnd,
  kBpmDefault,
  kBpmMin,
  kBpmMax,
  kRank,
  kQuestionMark,
  kRandom,
  kMine,
  kLongNote,
  kUpdated,
  kLayout
};

// A column's value as its statement holds it until the next step. Read
// with the connection's mutex held (LoadAllRows and LoadRow hold it), so
// that each column costs one locked call.
using Value = sqlite3_value*;

std::string_view TextOf(Value value) {
  // The text must be asked for before its length: sqlite3_value_text may convert the value, and
  // sqlite3_value_bytes then counts the converted bytes. A NULL value becomes an empty view. The
  // view points into SQLite's own buffer and has to be copied before the next step.
  const unsigned char* text = sqlite3_value_text(value);
  if (!text) return {};
  return std::string_view(reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_value_bytes(value)));
}

// Integers as a row callback reads them from their text (the leading
// decimal integer); a stored integer directly.
int64_t IntegerOf(Value value) {
  // The type is looked at before any text is requested, since asking for text can convert the
  // value.
  if (sqlite3_value_type(value) == SQLITE_INTEGER) return sqlite3_value_int64(value);
  return ColumnInteger(reinterpret_cast<const char*>(sqlite3_value_text(value)));
}

// Reals as stored; a text as its leading decimal number.
double RealOf(Value value) {
  const int type = sqlite3_value_type(value);
  // A column that holds a whole number may come back as an integer, so both numeric types are
  // taken directly.
  if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return sqlite3_value_double(value);
  return ColumnReal(reinterpret_cast<const char*>(sqlite3_value_text(value)));
}

using Slots = std::vector<std::pair<Slot, std::string BMSInfoData::*>>;

// What each column fills, by the column names of the statement.
Slots SlotsOf(sqlite3_stmt* row) {
  static const std::pair<const char*, Slot> kOthers[] = {{"playlevel", Slot::kPlayLevel},
                                                         {"difficulty", Slot::kDifficulty},
                                                         {"demo_start", Slot::kDemoStart},
                                                         {"demo_end", Slot::kDemoEnd},
                                                         {"bpm_default", Slot::kBpmDefault},
                                                         {"bpm_min", Slot::kBpmMin},
                                                         {"bpm_max", Slot::kBpmMax},
                                                         {"rank", Slot::kRank},
                                                         {"bpm_question_mark", Slot::kQuestionMark},
                                                         {"use_random", Slot::kRandom},
                                                         {"use_mine", Slot::kMine},
                                                         {"use_longnote", Slot::kLongNote},
                                                         {"update_timestamp", Slot::kUpdated},
                                                         {"layout", Slot::kLayout}};
  Slots slots;
  const int count = sqlite3_column_count(row);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(row, i);
    // sqlite3_column_name can return null when memory runs out; the empty name matches no column,
    // which is then ignored.
    if (!name) name = "";
    std::pair<Slot, std::string BMSInfoData::*> slot{Slot::kIgnored, nullptr};
    for (const TextColumn& column : kTexts) {
      if (std::strcmp(name, column.name) == 0) slot = {Slot::kText, column.field};
    }
    for (const auto& [other, kind] : kOthers) {
      // Only the kind is set and the member pointer stays null, so it must not be followed for any
      // slot but kText.
      if (std::strcmp(name, other) == 0) slot.first = kind;
    }
    slots.push_back(slot);
  }
  return slots;
}

// One row into `d`; the row's update time into `updated`.
void ReadRow(sqlite3_stmt* row, const Slots& slots, BMSInfoData& d, int64_t* updated) {
  const int count = sqlite3_column_count(row);
  // Slots and columns are paired by index, so `slots` must come from the same statement; the
  // second bound keeps the index inside the vector.
  for (int i = 0; i < count && i < static_cast<int>(slots.size()); ++i) {
    const Slot slot = slots[static_cast<size_t>(i)].first;
    if (slot == Slot::kIgnored) continue;
    const Value value = sqlite3_column_value(row, i);
    switch (slot) {
      case Slot::kIgnored:
        break;
      case Slot::kText:
        // The assignment copies the bytes into the record's string, which therefore outlives the
        // statement's buffer.
        d.*(slots[static_cast<size_t>(i)].second) = TextOf(value);
        break;
      case Slot::kPlayLevel:
        // The text is kept beside the number derived from it, because InsertRow stores the text:
        // "12+" stays "12+" in the table while playlevel becomes 12.
        d.playlevel_text = TextOf(value);
        d.playlevel = PlayLevelNumber(d.playlevel_text);
        break;
      case Slot::kDifficulty:
        d.difficulty = static_cast<int>(IntegerOf(value));
        break;
      case Slot::kDemoStart:
        d.demo_start = static_cast<int>(IntegerOf(value));
        break;
      case Slot::kDemoEnd:
        d.demo_end = static_cast<int>(IntegerOf(value));
        break;
      case Slot::kBpmDefault:
        d.bpm_default = RealOf(value);
        break;
      case Slot::kBpmMin:
        d.bpm_min = RealOf(value);
        break;
      case Slot::kBpmMax:
        d.bpm_max = RealOf(value);
        break;
      case Slot::kRank:
        d.rank = RealOf(value);
        break;
      case Slot::kQuestionMark:
        // Only the integer 1 counts as true, here and for the three flags below; 0, 2 or a text
        // such as "true" give false.
        d.bpm_question_mark = IntegerOf(value) == 1;
        break;
      case Slot::kRandom:
        d.use_random = IntegerOf(value) == 1;
        break;
      case Slot::kMine:
        d.use_mine = IntegerOf(value) == 1;
        break;
      case Slot::kLongNote:
        d.use_longnote = IntegerOf(value) == 1;
        break;
      case Slot::kUpdated:
        *updated = IntegerOf(value);
        break;
      case Slot::kLayout: {
        GameLayout layout;
        // A name that does not parse leaves the layout the record already had.
        if (ParseGameLayout(TextOf(value), &layout)) d.layout = layout;
        break;
      }
    }
  }
}

}  // namespace

// Takes the first token between spaces or tabs: " 7 x" gives 7, "12+" gives 12, "?" and a blank
// text give -1. A negative number is kept, so "-3" gives -3.
int PlayLevelNumber(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return -1;
  size_t end = text.find_first_of(" \t", start);
  std::string token(
      text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  // Tested before the conversion because strtol gives 0 both for a real zero and for no number.
  // Only the exact token counts: "00" falls through and becomes -1.
  if (token == "0") return 0;
  int number = static_cast<int>(std::strtol(token.c_str(), nullptr, 10));
  return number == 0 ? -1 : number;
}

bool LoadRow(BMSInfoData* info, Database* db, const std::string& hash, int64_t* update_timestamp) {
  // Read only for a row, so a missing row changes nothing.
  bool found = false;
  int64_t updated = 0;
  // Holds the connection until the function returns, as the value reads in ReadRow require.
  const SqlConnectionHold hold(db);
  const bool ok = sqlite_select("select * from bmsinfodata_001 where bms_hash = ?", db, {hash},
                                [&](sqlite3_stmt* row) {
                                  // The slots are found inside the callback, since the column
                                  // names are known only from the running statement.
                                  ReadRow(row, SlotsOf(row), *info, &updated);
                                  found = true;
                                });
  // The caller's variable is written only after a complete select that found a row, so it
  // otherwise keeps its value.
  if (update_timestamp && ok && found) *update_timestamp = updated;
  // A row lacking a directory or file name gives false although `info` has been filled by then.
  return ok && found && !info->bms_directory.empty() && !info->bms_filename.empty();
}

bool LoadAllRows(Database* db, const std::function<BMSInfoData&()>& begin_row,
                 const std::function<void(int64_t)>& end_row) {
  Slots slots;
  const SqlConnectionHold hold(db);
  return sqlite_select("select * from bmsinfodata_001", db, {}, [&](sqlite3_stmt* row) {
    // All rows of one statement have the same columns, so the names are compared for the first row
    // only.
    if (slots.empty()) slots = SlotsOf(row);
    int64_t updated = 0;
    // begin_row is called once per row, and its reference must stay valid until ReadRow is done.
    // Columns the table lacks and layouts that do not parse leave their fields alone, so a reused
    // record would carry over values from an earlier row.
    ReadRow(row, slots, begin_row(), &updated);
    end_row(updated);
  });
}

// Only info.bms_hash is read. To SQLite a delete that matches no row is not an error.
bool DeleteRow(const BMSInfoData& info, Database* db) {
  return sqlite_exec("delete from bmsinfodata_001 where bms_hash = ?", db, {info.bms_hash});
}

// Leaves update_timestamp as it was, so a moved chart keeps its update time.
bool UpdateRowDirectory(const BMSInfoData& info, Database* db) {
  return sqlite_exec("update bmsinfodata_001 set bms_directory = ? where bms_hash = ?", db,
                     {info.bms_directory, info.bms_hash});
}

bool InsertRow(const BMSInfoData& d, Database* db, int64_t now) {
  SqlStatement insert(
      db,
      "insert into bmsinfodata_001(bms_hash,bms_directory,bms_filename,lanetype,skin_filename,"
      "title,subtitle,genre,artist,subartist1,subartist2,subartist3,playlevel,comment,"
      "stagefile_filename,banner_filename,backbmp_filename,categoryimage1_filename,"
      "categoryimage2_filename,categoryimage3_filename,difficulty,bpm_default,bpm_min,bpm_max,"
      "bpm_question_mark,bpm_string,rank,use_random,use_mine,use_longnote,demo_start,demo_end,"
      "demo_filename,update_timestamp,layout) "
      "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
  int index = 0;
  // SQLite numbers its parameters from 1, hence the increment before use. Each call takes the next
  // position, so the order of the calls below must equal the order of the column list above.
  auto bind = [&](const auto& value) { insert.Bind(++index, value); };
  // Positions 1 to 20, the run of text columns from bms_hash to categoryimage3_filename.
  for (const std::string* text : {&d.bms_hash,
                                  &d.bms_directory,
                                  &d.bms_filename,
                                  &d.lanetype,
                                  &d.skin_filename,
                                  &d.title,
                                  &d.subtitle,
                                  &d.genre,
                                  &d.artist,
                                  &d.subartist1,
                                  &d.subartist2,
                                  &d.subartist3,
                                  &d.playlevel_text,
                                  &d.comment,
                                  &d.stagefile_filename,
                                  &d.banner_filename,
                                  &d.backbmp_filename,
                                  &d.categoryimage1_filename,
                                  &d.categoryimage2_filename,
                                  &d.categoryimage3_filename}) {
    bind(std::string_view(*text));
  }
  // Positions 21 to 35, one call per column; leaving out or swapping a call would shift values
  // into the wrong columns without a compile error.
  bind(d.difficulty);
  bind(d.bpm_default);
  bind(d.bpm_min);
  bind(d.bpm_max);
  bind(d.bpm_question_mark);
  // Bound here and not with the other texts because its column, number 26, stands between
  // bpm_question_mark and rank.
  bind(std::string_view(d.bpm_string));
  bind(d.rank);
  bind(d.use_random);
  bind(d.use_mine);
  bind(d.use_longnote);
  bind(d.demo_start);
  bind(d.demo_end);
  bind(std::string_view(d.demo_filename));
  bind(now);
  // The layout is stored by name, the form that ReadRow gives to ParseGameLayout.
  bind(GameLayoutName(d.layout));
  return insert.Run();
}

}  // namespace q2
