/*
 * Runs SQL text on a connection by a cycle of take or compile, bind, step to the end and hand
 * back. sqlite_exec walks a text statement by statement, SqlStatement holds one compiled statement
 * for repeated writes, and both draw on the map of compiled statements in Database, keyed by exact
 * text. sqlite_select compiles anew on each call and finalizes at the end. Failures pass through
 * Fail, which stores SQLite's message in the Database, where LastSqlFailure and ReportWriteFailure
 * find it later. SqlTransaction issues its begin, commit and rollback through sqlite_exec, so
 * their failures are kept the same way.
 */
#include "library/sqlite_exec.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value may go away before the statement
    // is stepped.
    case SqlValue::Kind::kText:
      // Raw bytes (often Shift-JIS): stored and returned unchanged.
      return sqlite3_bind_text(statement, index, value.text().data(),
                               static_cast<int>(value.text().size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
  }
  return false;
}

// Only blanks and semicolons follow the statement.
bool OnlyEndFollows(const char* tail, const char* end) {
  for (; tail < end; ++tail) {
    if (*tail != ' ' && *tail != ';' && *tail != '\n' && *tail != '\r' && *tail != '\t')
      return false;
  }
  return true;
}

// A null message means SQLite's own text for the latest error on the connection, so call this
// before any other SQLite call there can replace it. The result is always false, which lets
// callers return it or assign it directly.
bool Fail(Database* db, const char* message) {
  const char* text = message ? message : (db ? sqlite3_errmsg(db->handle()) : "no database");
  DebugTrace("error: %s\n", text);
  if (db) db->KeepFailure(text);
  return false;
}

}  // namespace

// Kept statements are finalized whether or not they are out, so each SqlStatement on this
// connection must be destroyed first: its destructor still calls GiveStatement here.
Database::~Database() {
  for (auto& [sql, kept] : statements_) sqlite3_finalize(kept.statement);
  sqlite3_close_v2(handle_);
}

// Null also covers a kept statement that is already out; the caller then compiles a second one,
// and GiveStatement sorts out the two by pointer.
sqlite3_stmt* Database::TakeStatement(std::string_view sql) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = statements_.find(sql);
  if (it == statements_.end() || it->second.taken) return nullptr;
  it->second.taken = true;
  return it->second.statement;
}

void Database::GiveStatement(std::string_view sql, sqlite3_stmt* statement) {
  // Done before the entry is marked free, so the next taker finds no half-run statement and no old
  // values. The caller still owns the statement here, so the lock is not needed yet.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = statements_.find(sql);
  if (it != statements_.end()) {
    if (it->second.statement == statement) {
      it->second.taken = false;
    } else {
      sqlite3_finalize(statement);  // a second one, made while the kept one was out
    }
    return;
  }
  // Nothing is evicted: once 64 texts are kept, a statement with a 65th text is finalized after
  // each use and compiled again the next time.
  if (statements_.size() >= kMaxStatements) {
    sqlite3_finalize(statement);
    return;
  }
  statements_.emplace(std::string(sql), Kept{statement, false});
}

std::string Database::last_failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_failure_;
}

void Database::KeepFailure(std::string message) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_failure_ = std::move(message);
}

bool sqlite_exec(std::string_view sql, Database* db, const SqlParams& params,
                 SqlRowCallback callback, void* context) {
  if (DebugTraceEnabled())
    DebugTrace("sqlite_exec: %.*s\n", static_cast<int>(sql.size()), sql.data());
  if (!db) return Fail(db, "no database");

  // Runs on across statements: with two statements taking 2 and 1 parameters and three values, it
  // goes 0, 2, 3.
  size_t next_param = 0;
  const char* cursor = sql.data();
  const char* end = sql.data() + sql.size();
  std::vector<char*> values;
  std::vector<char*> names;
  while (cursor < end) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // A whole text of one statement may have been compiled before.
    bool cacheable = cursor == sql.data() && (statement = db->TakeStatement(sql)) != nullptr;
    if (statement) {
      tail = end;
    } else if (sqlite3_prepare_v3(db->handle(), cursor, static_cast<int>(end - cursor),
                                  SQLITE_PREPARE_PERSISTENT, &statement, &tail) != SQLITE_OK) {
      return Fail(db, nullptr);
    } else {
      // Only a text that is one statement from its start is kept, because the map key is the whole
      // text. A trailing comment is enough to prevent it.
      cacheable = cursor == sql.data() && OnlyEndFollows(tail, end);
    }
    cursor = tail;
    if (!statement) continue;  // blank text or a comment between statements
    // Each way out of the loop body from here on must call this exactly once, or the statement
    // leaks or stays marked as taken.
    auto finish = [&] {
      if (cacheable) {
        db->GiveStatement(sql, statement);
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
        // Fail comes before finish, since resetting or finalizing can change the message it reads.
        Fail(db, nullptr);
        finish();
        return false;
      }
    }

    // On the last statement a surplus of values is caught before it is stepped. Earlier statements
    // of the text have already run by then, and only a surrounding transaction can undo them.
    if (OnlyEndFollows(cursor, end) && next_param != params.size()) {
      finish();
      return Fail(db, "too many parameters");
    }

    const int columns = sqlite3_column_count(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      // Without a callback rows are still stepped over, so the statement runs to completion.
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
  // Catches what the check in the loop cannot see: values given with a blank text, or a comment
  // after the last statement.
  if (next_param != params.size()) return Fail(db, "too many parameters");
  return true;
}

bool sqlite_select(std::string_view sql, Database* db, const SqlParams& params,
                   const std::function<void(sqlite3_stmt*)>& row) {
  if (DebugTraceEnabled())
    DebugTrace("sqlite_exec: %.*s\n", static_cast<int>(sql.size()), sql.data());
  if (!db) return Fail(db, "no database");
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db->handle(), sql.data(), static_cast<int>(sql.size()), &statement,
                         &tail) != SQLITE_OK) {
    return Fail(db, nullptr);
  }
  // Blank text compiles to a null statement, which sqlite3_finalize accepts.
  if (!statement || !OnlyEndFollows(tail, sql.data() + sql.size()) ||
      sqlite3_bind_parameter_count(statement) != static_cast<int>(params.size())) {
    sqlite3_finalize(statement);
    return Fail(db, "one statement with its parameters expected");
  }
  for (size_t i = 0; i < params.size(); ++i) {
    if (!BindValue(statement, static_cast<int>(i) + 1, params[i])) {
      Fail(db, nullptr);
      sqlite3_finalize(statement);
      return false;
    }
  }
  // The row function cannot stop the loop, and an error midway returns false after earlier rows
  // were already delivered.
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
  const bool ok = rc == SQLITE_DONE;
  if (!ok) Fail(db, nullptr);
  sqlite3_finalize(statement);
  return ok;
}

// Only a view of the text is stored, and the destructor looks the statement up by it, so the text
// must outlive this object. On failure statement_ stays null: Bind then does nothing and Run
// returns false.
SqlStatement::SqlStatement(Database* db, std::string_view sql) : db_(db), sql_(sql) {
  if (DebugTraceEnabled())
    DebugTrace("sqlite_exec: %.*s\n", static_cast<int>(sql.size()), sql.data());
  if (!db_) {
    Fail(db_, "no database");
    return;
  }
  statement_ = db_->TakeStatement(sql);
  if (statement_) return;
  const char* tail = nullptr;
  if (sqlite3_prepare_v3(db_->handle(), sql.data(), static_cast<int>(sql.size()),
                         SQLITE_PREPARE_PERSISTENT, &statement_, &tail) != SQLITE_OK) {
    Fail(db_, nullptr);
    statement_ = nullptr;
  } else if (!statement_ || !OnlyEndFollows(tail, sql.data() + sql.size())) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    Fail(db_, "one statement expected");
  }
}

SqlStatement::~SqlStatement() {
  if (statement_) db_->GiveStatement(sql_, statement_);
}

void SqlStatement::Bind(int index, std::string_view text) {
  // Raw bytes (often Shift-JIS): stored and returned unchanged. The text
  // stays alive until Run, so SQLite need not copy it.
  if (statement_ && sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                      SQLITE_STATIC) != SQLITE_OK) {
    // Nothing sets bound_ back to true, so after one failed bind each later Run of this object
    // returns false.
    bound_ = Fail(db_, nullptr);
  }
}

void SqlStatement::Bind(int index, int64_t value) {
  if (statement_ && sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) {
    bound_ = Fail(db_, nullptr);
  }
}

void SqlStatement::Bind(int index, double value) {
  if (statement_ && sqlite3_bind_double(statement_, index, value) != SQLITE_OK) {
    bound_ = Fail(db_, nullptr);
  }
}

bool SqlStatement::Run() {
  if (!statement_ || !bound_) return false;
  int rc;
  while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) Fail(db_, nullptr);
  // Done with the caller's texts: nothing of them stays bound.
  sqlite3_reset(statement_);
  // Parameters not bound again before the next Run are NULL, not the previous row's values.
  sqlite3_clear_bindings(statement_);
  return ok;
}

std::string LastSqlFailure(Database* db) {
  return db ? db->last_failure() : std::string("no database");
}

void ReportWriteFailure(Database* db, std::string_view subject) {
  // SQLite gives an empty name for a temporary or in-memory database, which is reported like a
  // missing one.
  const char* file = db ? sqlite3_db_filename(db->handle(), "main") : nullptr;
  std::string reason = LastSqlFailure(db);
  if (reason.empty()) reason = "unknown error";
  std::fprintf(stderr, "%s: %.*s not written: %s\n", file && *file ? file : "(no database)",
               static_cast<int>(subject.size()), subject.data(), reason.c_str());
}

std::string_view ColumnText(const char* value) {
  return value ? std::string_view(value) : "";
}

// Reading stops at the first character that is no digit, so "12abc" gives 12; values out of range
// clamp to the 64-bit limits.
int64_t ColumnInteger(const char* value) {
  if (!value) return 0;
  return std::strtoll(value, nullptr, 10);
}

double ColumnReal(const char* value) {
  if (!value) return 0;
  return std::strtod(value, nullptr);
}

SqlTransaction::SqlTransaction(Database* db) : db_(db) {
  // Taking the write lock at the start makes a busy database fail here rather than at the first
  // write. If begin fails or an outer transaction is open, active_ stays false and Commit leaves
  // the connection alone.
  if (db_ && sqlite3_get_autocommit(db_->handle())) active_ = sqlite_exec("begin immediate;", db_);
}

SqlTransaction::~SqlTransaction() {
  Commit(false);
}

bool SqlTransaction::Commit(bool begin_again) {
  if (!active_) return true;
  // Cleared first, so that the destructor does not commit again after a failure here.
  active_ = false;
  bool ok = sqlite_exec("commit;", db_);
  if (!ok) {
    // Leave the connection usable: a failed commit keeps the transaction open.
    if (!sqlite3_get_autocommit(db_->handle())) sqlite_exec("rollback;", db_);
  }
  // The return value speaks only of the commit; active() tells whether the new batch began.
  if (begin_again && sqlite3_get_autocommit(db_->handle()))
    active_ = sqlite_exec("begin immediate;", db_);
  return ok;
}

}  // namespace q2
