// The chart the free mode's select screen was on when it was left, kept in
// the system file's `system_condition` table under "select_cursor" (the
// chart's bms_hash as text), so that the game starts there the next time
// it runs. Main thread.
#pragma once

#include <string>

namespace q2 {

class Database;

// "" when none is stored (or the select fails).
std::string LoadSelectCursor(Database* db);
// Replaces the stored chart; the statements' result.
bool SaveSelectCursor(Database* db, const std::string& hash);

}  // namespace q2
