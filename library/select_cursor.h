// The chart the free mode's select screen was on when it was left, kept in
// the system file's `system_condition` table under "select_cursor" (the
// chart's bms_hash as text), so that the next session starts there. Main
// thread.
#pragma once

#include <sqlite3.h>

#include <string>

namespace q2 {

// "" when none is stored (or the select fails).
std::string LoadSelectCursor(sqlite3* db);
// Replaces the stored chart; the statements' result.
bool SaveSelectCursor(sqlite3* db, const std::string& hash);

}  // namespace q2
