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

// The keys in the order SaveAll writes them.
constexpr const char* kKeys[] = {
    "runningtime_total", "launch_count", "total_playcount", "notes_total",  "judge_total1",
    "judge_total2",      "judge_total3", "judge_total4",    "judge_total5", "judge_total6"};

struct StoredCounters {
  std::array<int, 10> value{};
  std::array<bool, 10> found{};
};

int StoredCallback(void* context, int count, char** values, char** names) {
  if (count < 2) return 0;
  auto* c = static_cast<StoredCounters*>(context);
  const std::string_view key = ColumnText(values[0]);
  for (size_t k = 0; k < std::size(kKeys); ++k) {
    if (key == kKeys[k]) {
      c->value[k] = static_cast<int>(ColumnInteger(values[1]));
      c->found[k] = true;
    }
  }
  return 0;
}

int FoundCallback(void* context, int, char**, char**) {
  *static_cast<bool*>(context) = true;
  return 0;
}

}  // namespace

SystemCondition::SystemCondition(int64_t start_time) : start_time(start_time) {}

void SystemCondition::Load(Database* db) {
  StoredCounters stored;
  if (!sqlite_exec("select * from system_condition", db, {}, StoredCallback, &stored)) return;
  int* const fields[] = {&runningtime_total, &launch_count, &total_playcount, &notes_total,
                         &judge_total1,      &judge_total2, &judge_total3,    &judge_total4,
                         &judge_total5,      &judge_total6};
  for (int k = 0; k < kCounterCount; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (stored.found[i]) *fields[k] = stored.value[i];
    // What the table holds: a missing row counts as 0 (the launch too).
    stored_[i] = stored.found[i] ? stored.value[i] : 0;
  }
  if (stored.found[1]) launch_count = WrapAdd(stored.value[1], 1);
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

bool SystemCondition::Save(Database* db, const char* key, int value) {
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

std::array<int, SystemCondition::kCounterCount> SystemCondition::Current(int64_t now) const {
  return {TotalMinutes(now), launch_count, total_playcount, notes_total,  judge_total1,
          judge_total2,      judge_total3, judge_total4,    judge_total5, judge_total6};
}

bool SystemCondition::SaveAll(Database* db, int64_t now) {
  if (!db) return false;
  const bool own_transaction = sqlite3_get_autocommit(db->handle()) != 0;
  // Immediate: the write lock is taken before the stored values are read, so
  // no other writer can add between the read and the write.
  if (own_transaction && !sqlite_exec("begin immediate;", db)) {
    ReportWriteFailure(db, "the system counters are");
    return false;
  }
  StoredCounters stored;
  bool ok = sqlite_exec("select * from system_condition", db, {}, StoredCallback, &stored);
  const std::array<int, kCounterCount> current = Current(now);
  std::array<int, kCounterCount> written{};
  for (size_t k = 0; ok && k < written.size(); ++k) {
    // The counts of this object since the table was last seen, on top of the
    // values there now; unsigned 32-bit arithmetic as the values are stored.
    const uint32_t delta = static_cast<uint32_t>(current[k]) - static_cast<uint32_t>(stored_[k]);
    written[k] = WrapAdd(stored.found[k] ? stored.value[k] : 0, delta);
    ok = Save(db, kKeys[k], written[k]);
  }
  if (own_transaction) {
    if (ok) ok = sqlite_exec("commit;", db);
    if (!ok && !sqlite3_get_autocommit(db->handle())) sqlite_exec("rollback;", db);
  }
  if (!ok) {
    // The counts stay in this object and go with the next save that works.
    ReportWriteFailure(db, "the system counters are");
    return false;
  }
  // Take the written values as ours; the running time keeps counting from
  // this run's start.
  runningtime_total = WrapAdd(runningtime_total, static_cast<int64_t>(written[0]) - current[0]);
  launch_count = written[1];
  total_playcount = written[2];
  notes_total = written[3];
  judge_total1 = written[4];
  judge_total2 = written[5];
  judge_total3 = written[6];
  judge_total4 = written[7];
  judge_total5 = written[8];
  judge_total6 = written[9];
  stored_ = written;
  return true;
}

}  // namespace q2
