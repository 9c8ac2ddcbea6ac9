// The player's lifetime statistics (table `system_condition`, one row per
// counter: condition_key = the field name, condition_value = the value as an
// unsigned integer). A process-wide object of the game, loaded at start-up.
//
// SaveAll is idempotent (the running time is recomputed from the stored
// minutes and this run's start on every call), so it is called after every
// finished play as well as at shutdown: a crash then loses at most the run
// time since the last play, never the plays or the launch.
//
// SaveAll adds what this object counted since it last read or wrote the
// table to the values stored now, inside one immediate transaction: a second
// writer of the same file (a tool run) that counted plays meanwhile keeps
// them, and two writers never interleave.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "library/play_record.h"
#include "platform/clock.h"

namespace q2 {

class Database;

class SystemCondition {
 public:
  // `start_time`: the start of this run, seconds since 1970.
  explicit SystemCondition(int64_t start_time = WallClockSeconds());
  virtual ~SystemCondition() = default;

  // Reads every stored counter; "launch_count" becomes the stored value + 1
  // (this launch). A failed select or a missing row keeps the construction
  // values.
  void Load(Database* db);

  // Adds one finished play.
  void AddPlay(const PlayRecord& s);

  // Seconds from start_time to `now`, and the minutes of all runs including
  // this one up to `now` (seconds since 1970).
  int64_t RunSeconds(int64_t now = WallClockSeconds()) const;
  int TotalMinutes(int64_t now = WallClockSeconds()) const;

  // In one immediate transaction: reads the stored counters, adds to each
  // what this object counted since Load or the last SaveAll (the minutes of
  // this run, this launch, the plays), writes all ten (update when the row
  // exists, else insert) and takes the written values as its own. True when
  // every write and the commit succeeded; on failure nothing is written and
  // the counts stay due for the next SaveAll. The running time is taken as
  // of `now`.
  bool SaveAll(Database* db, int64_t now = WallClockSeconds());

  int64_t start_time;         // seconds since 1970 when this run started; not stored
  int runningtime_total = 0;  // minutes of all earlier runs
  int launch_count = 1;       // launches including this one
  int total_playcount = 0;
  int judge_total1 = 0;  // perfect
  int judge_total2 = 0;  // cool
  int judge_total3 = 0;  // great
  int judge_total4 = 0;  // good
  int judge_total5 = 0;  // safe
  int judge_total6 = 0;  // miss and poor
  int notes_total = 0;

 private:
  static constexpr int kCounterCount = 10;
  // The counters in the order SaveAll writes them (the running time as
  // TotalMinutes()).
  std::array<int, kCounterCount> Current(int64_t now) const;
  bool Save(Database* db, const char* key, int value);

  // The values as last read from or written to the table.
  std::array<int, kCounterCount> stored_{};
};

}  // namespace q2
