// The chart header record as a row of the chart cache table
// `bmsinfodata_001`, keyed by `bms_hash`. Every field of BMSInfoData except
// the textures moves; texts are stored exactly as they are (raw bytes,
// backslashes and quotes included) as bound parameters. `update_timestamp`
// is written (seconds since 1970); LoadRow hands it out on request.
//
// Main thread (or whichever single thread holds the connection).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "chart/bms_info_data.h"
#include "platform/clock.h"

namespace q2 {

class Database;

// Fills `info` from the row whose bms_hash is `hash`. True when a row was
// found and both `bms_directory` and `bms_filename` are non-empty; a missing
// row (or a failed select) leaves the record as it was and returns false.
// `update_timestamp`, when given, receives the row's update time.
bool LoadRow(BMSInfoData* info, Database* db, const std::string& hash,
             int64_t* update_timestamp = nullptr);

// Every row of the table in the table's order, read as LoadRow reads one:
// into the record begin_row() gives (in its reset state), then end_row(the
// row's update time). The select's result.
bool LoadAllRows(Database* db, const std::function<BMSInfoData&()>& begin_row,
                 const std::function<void(int64_t)>& end_row);

// Deletes the row of info.bms_hash; the statement's result.
bool DeleteRow(const BMSInfoData& info, Database* db);

// Records info.bms_directory as the directory of the row of info.bms_hash
// (the chart's folder moved; its header is the same); the statement's result.
bool UpdateRowDirectory(const BMSInfoData& info, Database* db);

// Inserts info as a new row (fails when a row with its hash exists), with
// `now` (seconds since 1970) as its update time; the statement's result.
bool InsertRow(const BMSInfoData& info, Database* db, int64_t now = WallClockSeconds());

// The level number for a level text, as the "#PLAYLEVEL" header reads it:
// 0 when the first token is exactly "0", else its leading integer with 0
// (no number) replaced by -1.
int PlayLevelNumber(std::string_view text);

}  // namespace q2
