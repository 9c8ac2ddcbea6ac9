#include "library/sqlite_exec.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/trace.h"

namespace q2 {

namespace {

bool BindValue(sqlite3_stmt* statement, int index, const SqlValue& value) {
  switch (value.kind()) {
    case SqlValue::Kind::kNull:
      return sqlite3_bind_null(statement, index) == SQLITE_OK;
    case SqlValue::Kind::kInteger:
      return sqlite3_bind_int64(statement, index, value.integer()) == SQLITE_OK;
    case SqlValue::Kind::kReal:
      return sqlite3_bind_double(statement, index, value.real()) == SQLITE_OK;
    case SqlValue::Kind::kText:
      // Raw bytes (often Shift-JIS): stored and returned unchanged.
      return sqlite3_bind_text(statement, index, value.text().data(),
                               static_cast<int>(value.text().size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
  }
  return false;
}

// Compiled single statements kept per connection, so that the statements a
// library scan runs thousands of times are compiled once. A statement is
// taken out while it runs (so a callback may run the same text again) and
// handed back reset, with its bindings cleared.
class StatementCache {
 public:
  sqlite3_stmt* Take(sqlite3* db, std::string_view sql) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = statements_.find(Key(db, sql));
    if (it == statements_.end()) return nullptr;
    sqlite3_stmt* statement = it->second;
    statements_.erase(it);
    --count_[db];
    return statement;
  }

  void Give(sqlite3* db, std::string_view sql, sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_[db] >= kMaxPerConnection || statements_.count(Key(db, sql))) {
      sqlite3_finalize(statement);
      return;
    }
    ++count_[db];
    statements_.emplace(Key(db, sql), statement);
  }

  void Forget(sqlite3* db) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = statements_.begin(); it != statements_.end();) {
      if (it->first.first == db) {
        sqlite3_finalize(it->second);
        it = statements_.erase(it);
      } else {
        ++it;
      }
    }
    count_.erase(db);
  }

 private:
  static constexpr int kMaxPerConnection = 64;
  using KeyType = std::pair<sqlite3*, std::string>;
  struct KeyHash {
    size_t operator()(const KeyType& k) const {
      return std::hash<std::string>()(k.second) ^ (std::hash<void*>()(k.first) << 1);
    }
  };
  static KeyType Key(sqlite3* db, std::string_view sql) { return {db, std::string(sql)}; }

  std::mutex mutex_;
  std::unordered_map<KeyType, sqlite3_stmt*, KeyHash> statements_;
  std::unordered_map<sqlite3*, int> count_;
};

StatementCache& Cache() {
  static StatementCache cache;
  return cache;
}

// Only blanks and semicolons follow the statement.
bool OnlyEndFollows(const char* tail, const char* end) {
  for (; tail < end; ++tail) {
    if (*tail != ' ' && *tail != ';' && *tail != '\n' && *tail != '\r' && *tail != '\t')
      return false;
  }
  return true;
}

// The last failure of each connection, for LastSqlFailure.
class FailureLog {
 public:
  void Keep(sqlite3* db, std::string message) {
    std::lock_guard<std::mutex> lock(mutex_);
    last_[db] = std::move(message);
  }
  std::string Last(sqlite3* db) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = last_.find(db);
    return it == last_.end() ? std::string() : it->second;
  }
  void Forget(sqlite3* db) {
    std::lock_guard<std::mutex> lock(mutex_);
    last_.erase(db);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<sqlite3*, std::string> last_;
};

FailureLog& Failures() {
  static FailureLog log;
  return log;
}

bool Fail(sqlite3* db, const char* message) {
  const char* text = message ? message : (db ? sqlite3_errmsg(db) : "no database");
  DebugTrace("error: %s\n", text);
  if (db) Failures().Keep(db, text);
  return false;
}

}  // namespace

bool sqlite_exec(std::string_view sql, sqlite3* db, const SqlParams& params,
                 SqlRowCallback callback, void* context) {
  if (DebugTraceEnabled())
    DebugTrace("sqlite_exec: %.*s\n", static_cast<int>(sql.size()), sql.data());
  if (!db) return Fail(db, "no database");

  size_t next_param = 0;
  const char* cursor = sql.data();
  const char* end = sql.data() + sql.size();
  std::vector<char*> values;
  std::vector<char*> names;
  while (cursor < end) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // A whole text of one statement may have been compiled before.
    bool cacheable = cursor == sql.data() && (statement = Cache().Take(db, sql)) != nullptr;
    if (statement) {
      tail = end;
    } else if (sqlite3_prepare_v3(db, cursor, static_cast<int>(end - cursor),
                                  SQLITE_PREPARE_PERSISTENT, &statement, &tail) != SQLITE_OK) {
      return Fail(db, nullptr);
    } else {
      cacheable = cursor == sql.data() && OnlyEndFollows(tail, end);
    }
    cursor = tail;
    if (!statement) continue;  // blank text or a comment between statements
    auto finish = [&] {
      if (cacheable) {
        Cache().Give(db, sql, statement);
      } else {
        sqlite3_finalize(statement);
      }
    };

    const int wanted = sqlite3_bind_parameter_count(statement);
    if (next_param + static_cast<size_t>(wanted) > params.size()) {
      finish();
      return Fail(db, "too few parameters");
    }
    for (int i = 1; i <= wanted; ++i) {
      if (!BindValue(statement, i, params[next_param++])) {
        Fail(db, nullptr);
        finish();
        return false;
      }
    }

    if (OnlyEndFollows(cursor, end) && next_param != params.size()) {
      finish();
      return Fail(db, "too many parameters");
    }

    const int columns = sqlite3_column_count(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      if (!callback) continue;
      values.assign(static_cast<size_t>(columns), nullptr);
      names.assign(static_cast<size_t>(columns), nullptr);
      for (int c = 0; c < columns; ++c) {
        // Text pointers stay valid until the next step; the callback copies.
        values[static_cast<size_t>(c)] =
            reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(statement, c)));
        names[static_cast<size_t>(c)] = const_cast<char*>(sqlite3_column_name(statement, c));
      }
      if (callback(context, columns, values.data(), names.data()) != 0) {
        finish();
        return Fail(db, "query aborted");
      }
    }
    if (rc != SQLITE_DONE) {
      Fail(db, nullptr);
      finish();
      return false;
    }
    finish();
  }
  if (next_param != params.size()) return Fail(db, "too many parameters");
  return true;
}

void CloseDatabase(sqlite3* db) {
  if (!db) return;
  Cache().Forget(db);
  Failures().Forget(db);
  sqlite3_close_v2(db);
}

std::string LastSqlFailure(sqlite3* db) {
  return db ? Failures().Last(db) : std::string("no database");
}

void ReportWriteFailure(sqlite3* db, std::string_view subject) {
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  std::string reason = LastSqlFailure(db);
  if (reason.empty()) reason = "unknown error";
  std::fprintf(stderr, "%s: %.*s not written: %s\n", file && *file ? file : "(no database)",
               static_cast<int>(subject.size()), subject.data(), reason.c_str());
}

std::string_view ColumnText(const char* value) {
  return value ? std::string_view(value) : "";
}

int64_t ColumnInteger(const char* value) {
  if (!value) return 0;
  return std::strtoll(value, nullptr, 10);
}

double ColumnReal(const char* value) {
  if (!value) return 0;
  return std::strtod(value, nullptr);
}

SqlTransaction::SqlTransaction(sqlite3* db) : db_(db) {
  if (db_ && sqlite3_get_autocommit(db_)) active_ = sqlite_exec("begin immediate;", db_);
}

SqlTransaction::~SqlTransaction() {
  Commit(false);
}

bool SqlTransaction::Commit(bool begin_again) {
  if (!active_) return true;
  active_ = false;
  bool ok = sqlite_exec("commit;", db_);
  if (!ok) {
    // Leave the connection usable: a failed commit keeps the transaction open.
    if (!sqlite3_get_autocommit(db_)) sqlite_exec("rollback;", db_);
  }
  if (begin_again && sqlite3_get_autocommit(db_)) active_ = sqlite_exec("begin immediate;", db_);
  return ok;
}

}  // namespace q2
