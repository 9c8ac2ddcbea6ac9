#include "library/sqlite_exec.h"

#include <cstdlib>
#include <string>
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
                               static_cast<int>(value.text().size()), SQLITE_TRANSIENT) ==
             SQLITE_OK;
  }
  return false;
}

bool Fail(sqlite3* db, const char* message) {
  DebugTrace("error: %s\n", message ? message : (db ? sqlite3_errmsg(db) : "no database"));
  return false;
}

}  // namespace

bool sqlite_exec(std::string_view sql, sqlite3* db, const SqlParams& params,
                 SqlRowCallback callback, void* context) {
  if (DebugTraceEnabled()) DebugTrace("sqlite_exec: %.*s\n", static_cast<int>(sql.size()), sql.data());
  if (!db) return Fail(db, "no database");

  size_t next_param = 0;
  const char* cursor = sql.data();
  const char* end = sql.data() + sql.size();
  std::vector<char*> values;
  std::vector<char*> names;
  while (cursor < end) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, cursor, static_cast<int>(end - cursor), &statement, &tail) !=
        SQLITE_OK) {
      return Fail(db, nullptr);
    }
    cursor = tail;
    if (!statement) continue;  // blank text or a comment between statements

    const int wanted = sqlite3_bind_parameter_count(statement);
    if (next_param + static_cast<size_t>(wanted) > params.size()) {
      sqlite3_finalize(statement);
      return Fail(db, "too few parameters");
    }
    for (int i = 1; i <= wanted; ++i) {
      if (!BindValue(statement, i, params[next_param++])) {
        Fail(db, nullptr);
        sqlite3_finalize(statement);
        return false;
      }
    }

    const int columns = sqlite3_column_count(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      if (!callback) continue;
      values.assign(static_cast<size_t>(columns), nullptr);
      names.assign(static_cast<size_t>(columns), nullptr);
      for (int c = 0; c < columns; ++c) {
        // Text pointers stay valid until the next step; the callback copies.
        values[static_cast<size_t>(c)] = reinterpret_cast<char*>(
            const_cast<unsigned char*>(sqlite3_column_text(statement, c)));
        names[static_cast<size_t>(c)] = const_cast<char*>(sqlite3_column_name(statement, c));
      }
      if (callback(context, columns, values.data(), names.data()) != 0) {
        sqlite3_finalize(statement);
        return Fail(db, "query aborted");
      }
    }
    if (rc != SQLITE_DONE) {
      Fail(db, nullptr);
      sqlite3_finalize(statement);
      return false;
    }
    sqlite3_finalize(statement);
  }
  if (next_param != params.size()) return Fail(db, "too many parameters");
  return true;
}

std::string_view ColumnText(const char* value) { return value ? std::string_view(value) : ""; }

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

SqlTransaction::~SqlTransaction() { Commit(false); }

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
