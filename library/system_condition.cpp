#include "library/system_condition.h"

#include <cstring>

#include "library/sqlite_exec.h"
#include "platform/trace.h"

namespace q2 {

namespace {

// Counters add as the unsigned 32-bit values they are stored as, so a huge
// stored value wraps instead of overflowing.
int WrapAdd(int a, int64_t b) {
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int LoadCallback(void* context, int count, char** values, char** names) {
  if (count < 2) return 0;
  auto* c = static_cast<SystemCondition*>(context);
  const std::string_view key = ColumnText(values[0]);
  const int value = static_cast<int>(ColumnInteger(values[1]));
  if (key == "runningtime_total") {
    c->runningtime_total = value;
  } else if (key == "launch_count") {
    c->launch_count = WrapAdd(value, 1);
  } else if (key == "total_playcount") {
    c->total_playcount = value;
  } else if (key == "judge_total1") {
    c->judge_total1 = value;
  } else if (key == "judge_total2") {
    c->judge_total2 = value;
  } else if (key == "judge_total3") {
    c->judge_total3 = value;
  } else if (key == "judge_total4") {
    c->judge_total4 = value;
  } else if (key == "judge_total5") {
    c->judge_total5 = value;
  } else if (key == "judge_total6") {
    c->judge_total6 = value;
  } else if (key == "notes_total") {
    c->notes_total = value;
  }
  return 0;
}

int FoundCallback(void* context, int, char**, char**) {
  *static_cast<bool*>(context) = true;
  return 0;
}

}  // namespace

SystemCondition::SystemCondition(int64_t start_time) : start_time(start_time) {}

void SystemCondition::Load(sqlite3* db) {
  sqlite_exec("select * from system_condition", db, {}, LoadCallback, this);
}

void SystemCondition::AddPlay(const PlayRecord& s) {
  total_playcount = WrapAdd(total_playcount, 1);
  notes_total = WrapAdd(notes_total, s.notes_count);
  judge_total1 = WrapAdd(judge_total1, s.judge_count[0]);
  judge_total2 = WrapAdd(judge_total2, s.judge_count[1]);
  judge_total3 = WrapAdd(judge_total3, s.judge_count[2]);
  judge_total4 = WrapAdd(judge_total4, s.judge_count[3]);
  judge_total5 = WrapAdd(judge_total5, s.judge_count[4]);
  judge_total6 = WrapAdd(judge_total6, int64_t{s.judge_count[5]} + s.judge_count[6]);
}

int64_t SystemCondition::RunSeconds(int64_t now) const {
  return now - start_time;
}

int SystemCondition::TotalMinutes(int64_t now) const {
  return WrapAdd(runningtime_total, RunSeconds(now) / 60);
}

bool SystemCondition::Save(sqlite3* db, const char* key, int value) {
  bool found = false;
  if (!sqlite_exec("select * from system_condition where condition_key = ?", db, {key},
                   FoundCallback, &found)) {
    return false;
  }
  // Stored as the unsigned value, as the counters have always been.
  const int64_t stored = static_cast<int64_t>(static_cast<uint32_t>(value));
  if (found) {
    return sqlite_exec("update system_condition set condition_value = ? where condition_key = ?",
                       db, {stored, key});
  }
  return sqlite_exec("insert into system_condition(condition_key,condition_value) values(?,?);", db,
                     {key, stored});
}

bool SystemCondition::SaveAll(sqlite3* db, int64_t now) {
  if (!db) return false;
  SqlTransaction transaction(db);
  bool ok = true;
  ok &= Save(db, "runningtime_total", TotalMinutes(now));
  ok &= Save(db, "launch_count", launch_count);
  ok &= Save(db, "total_playcount", total_playcount);
  ok &= Save(db, "notes_total", notes_total);
  ok &= Save(db, "judge_total1", judge_total1);
  ok &= Save(db, "judge_total2", judge_total2);
  ok &= Save(db, "judge_total3", judge_total3);
  ok &= Save(db, "judge_total4", judge_total4);
  ok &= Save(db, "judge_total5", judge_total5);
  ok &= Save(db, "judge_total6", judge_total6);
  ok &= transaction.Commit(false);
  return ok;
}

}  // namespace q2
