// The one way a statement runs against the three database files.
//
// Every value enters a statement as a bound parameter ("?" in the SQL text),
// never pasted into the text, so chart titles, directory names and keys are
// stored byte for byte as they are (quotes and backslashes included) and can
// never change what the statement does.
//
// Row callbacks have the sqlite3_exec form: (context, column count, column
// values as text, column names) -> 0 to continue, non-zero to stop. A NULL
// column arrives as a null pointer; the Column* helpers below read it as "".
// Callbacks match columns by name, never by position.
//
// Thread use: a connection is used by one thread at a time (the main thread,
// or a list build job while it owns the connection); a Database guards its
// kept statements and last failure itself.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace q2 {

// One open database file: the SQLite connection, the compiled single
// statements sqlite_exec keeps for it (so that the statements a library scan
// runs thousands of times are compiled once) and its last failure. Owns the
// connection and closes it, with those statements, on destruction.
class Database {
 public:
  explicit Database(sqlite3* handle) : handle_(handle) {}
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() const { return handle_; }

  // A kept statement of exactly the text `sql`, taken out while it runs (so
  // a row callback may run the same text again); null when none is kept.
  sqlite3_stmt* TakeStatement(std::string_view sql);
  // Hands a statement of `sql` back, reset and with its bindings cleared;
  // finalized instead when the connection keeps enough or has one already.
  void GiveStatement(std::string_view sql, sqlite3_stmt* statement);

  // SQLite's message for the last sqlite_exec that failed here ("database or
  // disk is full", ...), kept until the next failure, so that it can still be
  // said after the rollback that followed it.
  std::string last_failure() const;
  void KeepFailure(std::string message);

 private:
  static constexpr size_t kMaxStatements = 64;

  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  struct Kept {
    sqlite3_stmt* statement;
    bool taken;  // out with a caller
  };

  sqlite3* handle_;
  mutable std::mutex mutex_;  // the statements and the failure
  std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> statements_;
  std::string last_failure_;
};

// One bound value: text (raw bytes), integer, real or NULL.
class SqlValue {
 public:
  enum class Kind { kNull, kInteger, kReal, kText };

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(std::string_view text) : kind_(Kind::kText), text_(text) {}
  SqlValue(const std::string& text) : kind_(Kind::kText), text_(text) {}
  SqlValue(const char* text) : kind_(Kind::kText), text_(text ? text : "") {}
  SqlValue(int value) : kind_(Kind::kInteger), integer_(value) {}
  SqlValue(int64_t value) : kind_(Kind::kInteger), integer_(value) {}
  SqlValue(uint32_t value) : kind_(Kind::kInteger), integer_(value) {}
  SqlValue(bool value) : kind_(Kind::kInteger), integer_(value ? 1 : 0) {}
  SqlValue(double value) : kind_(Kind::kReal), real_(value) {}

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  int64_t integer() const { return integer_; }
  double real() const { return real_; }

 private:
  Kind kind_ = Kind::kNull;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string text_;
};

using SqlParams = std::vector<SqlValue>;

using SqlRowCallback = int (*)(void* context, int column_count, char** values, char** names);

// Runs the statement(s) of `sql` with `params` bound to its "?" parameters
// in order (across the statements of a multi-statement text). Traces
// "sqlite_exec: %s\n" with the SQL text (placeholders, not values) and, on
// failure, "error: %s\n" with SQLite's message. True when every statement
// ran to completion; false on any error, on a parameter count that does not
// match, on a null connection, and when the callback stopped the run.
// A select that matches no row is a success: callers decide "found" in their
// callback.
bool sqlite_exec(std::string_view sql, Database* db, const SqlParams& params = {},
                 SqlRowCallback callback = nullptr, void* context = nullptr);

// One select whose rows are read with SQLite's typed column calls: `row`
// runs for every row with the statement on it (columns found by their names
// through sqlite3_column_name). Same traces; true when every row was read.
bool sqlite_select(std::string_view sql, Database* db, const SqlParams& params,
                   const std::function<void(sqlite3_stmt*)>& row);

// One statement of `sql` (a single statement, kept by the connection for
// the next use), for a row written thousands of times: values are bound
// straight from the caller's data, which must stay alive until Run. Traces
// and fails as sqlite_exec does. Connection's thread.
class SqlStatement {
 public:
  SqlStatement(Database* db, std::string_view sql);
  ~SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  // Parameters are numbered from 1, in the order of the "?" in the text.
  void Bind(int index, std::string_view text);  // raw bytes, stored as they are
  void Bind(int index, const char* text) { Bind(index, std::string_view(text ? text : "")); }
  void Bind(int index, int64_t value);
  void Bind(int index, int value) { Bind(index, static_cast<int64_t>(value)); }
  void Bind(int index, bool value) { Bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  void Bind(int index, double value);

  // Steps the statement to its end (rows are passed over); true when it
  // compiled, every value was bound and it ran to completion.
  bool Run();

 private:
  Database* db_;
  std::string_view sql_;
  sqlite3_stmt* statement_ = nullptr;
  bool bound_ = true;
};

// Holds the connection's own (recursive) mutex for a run of calls made on
// one thread, so that SQLite's locking around every column call finds it
// held already. While it is held, the thread must not wait for another
// thread that uses the connection. A null `db` holds nothing.
class SqlConnectionHold {
 public:
  explicit SqlConnectionHold(Database* db) : mutex_(db ? sqlite3_db_mutex(db->handle()) : nullptr) {
    sqlite3_mutex_enter(mutex_);
  }
  ~SqlConnectionHold() { sqlite3_mutex_leave(mutex_); }
  SqlConnectionHold(const SqlConnectionHold&) = delete;
  SqlConnectionHold& operator=(const SqlConnectionHold&) = delete;

 private:
  sqlite3_mutex* mutex_;
};

// db->last_failure(), or "no database" for a null `db`.
std::string LastSqlFailure(Database* db);

// Says on standard error that something could not be written, with the
// database file and the reason of the last failure; `subject` names it with
// its verb ("the system counters are"):
// "<file>: the system counters are not written: database or disk is full".
// The caller goes on; what the file held before stays as it was.
void ReportWriteFailure(Database* db, std::string_view subject);

// Column helpers for row callbacks (null-safe).
std::string_view ColumnText(const char* value);
// Leading decimal integer as atol reads it (0 when there is none).
int64_t ColumnInteger(const char* value);
// Leading decimal number as atof reads it (0 when there is none).
double ColumnReal(const char* value);

// A transaction around a batch of writes, so that a library scan commits
// once (or a few times) instead of once per row. Begins only when the
// connection is in autocommit mode, so an outer transaction is joined rather
// than nested. Commit() commits (and may be called more than once to cut a
// long run into batches: it commits and begins again); the destructor
// commits what is left. A failed commit rolls back; the rows of that batch
// are then absent, as a failed single write would be.
class SqlTransaction {
 public:
  explicit SqlTransaction(Database* db);
  ~SqlTransaction();
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;

  // Commits the work so far; with `begin_again` a new batch starts. True when
  // the commit succeeded (or there was nothing of ours to commit).
  bool Commit(bool begin_again = true);
  bool active() const { return active_; }

 private:
  Database* db_;
  bool active_ = false;
};

}  // namespace q2
