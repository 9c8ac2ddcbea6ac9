/*
 * Keeps one row of system_condition under a fixed key, passing key and hash as bound parameters.
 */
#include "library/select_cursor.h"

#include "library/sqlite_exec.h"

namespace q2 {

namespace {

constexpr const char kKey[] = "select_cursor";

}  // namespace

std::string LoadSelectCursor(Database* db) {
  std::string hash;
  sqlite_exec(
      "select condition_value from system_condition where condition_key = ?", db, {kKey},
      [](void* context, int count, char** values, char**) {
        // Runs once per row: with no row the string stays empty.
        if (count >= 1) *static_cast<std::string*>(context) = ColumnText(values[0]);
        return 0;
      },
      &hash);
  return hash;
}

bool SaveSelectCursor(Database* db, const std::string& hash) {
  // Deleting first leaves one row for the key; a failed delete skips the insert.
  return sqlite_exec("delete from system_condition where condition_key = ?", db, {kKey}) &&
         sqlite_exec("insert into system_condition(condition_key,condition_value) values(?,?);", db,
                     {kKey, hash});
}

}  // namespace q2
