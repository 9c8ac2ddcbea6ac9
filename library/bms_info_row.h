// The chart header record as a row of the chart cache table
// `bmsinfodata_001`, keyed by `bms_hash`. Every field of BMSInfoData except
// the textures moves; texts are stored exactly as they are (raw bytes,
// backslashes and quotes included) as bound parameters. `update_timestamp`
// is written (seconds since 1970) but not read back.
//
// Main thread (or whichever single thread holds the connection).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "chart/bms_info_data.h"
#include "platform/clock.h"

namespace q2 {

// Fills `info` from the row whose bms_hash is `hash`. True when a row was
// found and both `bms_directory` and `bms_filename` are non-empty; a missing
// row (or a failed select) leaves the record as it was and returns false.
bool LoadRow(BMSInfoData* info, sqlite3* db, const std::string& hash);

// Deletes the row of info.bms_hash; the statement's result.
bool DeleteRow(const BMSInfoData& info, sqlite3* db);

// Records info.bms_directory as the directory of the row of info.bms_hash
// (the chart's folder moved; its header is the same); the statement's result.
bool UpdateRowDirectory(const BMSInfoData& info, sqlite3* db);

// Inserts info as a new row (fails when a row with its hash exists), with
// `now` (seconds since 1970) as its update time; the statement's result.
bool InsertRow(const BMSInfoData& info, sqlite3* db, int64_t now = WallClockSeconds());

// The level number for a level text, as the "#PLAYLEVEL" header reads it:
// 0 when the first token is exactly "0", else its leading integer with 0
// (no number) replaced by -1.
int PlayLevelNumber(std::string_view text);

}  // namespace q2
