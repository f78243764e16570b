/*
 * Keeps journal events as rows of one SQLite table. Construction opens the file and makes the
 * table if needed; Append then adds batches, Unsent and All read rows back in id order, and
 * MarkSent flags rows by id. Both writers wrap their whole batch in one transaction, so it is
 * stored entirely or not at all. A failed open, prepare or step is thrown as JournalError with
 * SQLite's message.
 */
#include "engine/telemetry/JournalDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

namespace engine {

namespace {

// AUTOINCREMENT never reuses an id, so ordering by id gives the order of appending.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS event_journal ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " service TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " params TEXT NOT NULL,"
    " time TEXT NOT NULL,"
    " sent INTEGER NOT NULL DEFAULT 0)";

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) throw JournalError(sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  void BindText(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text: Append binds a temporary time string that is
    // gone before Step runs.
    sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindInt(int index, std::int64_t value) { sqlite3_bind_int64(_stmt, index, value); }
  int Step() { return sqlite3_step(_stmt); }
  void Reset() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
  }
  std::string Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(_stmt, column))) : std::string();
  }
  std::int64_t Int(int column) { return sqlite3_column_int64(_stmt, column); }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

}  // namespace

// For 61005 the whole seconds are 61 and the remainder 5, so the text ends in "00:01:01.005Z".
std::string FormatUtcMilliseconds(std::int64_t timeMs) {
  const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[40];
  const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(buffer + n, sizeof buffer - n, ".%03dZ", static_cast<int>(timeMs % 1000));
  return buffer;
}

std::filesystem::path JournalFileIn(const std::filesystem::path& dataDir) { return dataDir / "events.sqlite3"; }

JournalDatabase::JournalDatabase(const std::filesystem::path& file, int busyTimeoutMs) : _file(file) {
  if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string error = _db ? sqlite3_errmsg(_db) : "cannot open";
    // A failed open can still leave a handle to close; its message was copied first because
    // closing frees it.
    sqlite3_close(_db);
    _db = nullptr;
    throw JournalError("event journal '" + file.string() + "': " + error);
  }
  sqlite3_busy_timeout(_db, busyTimeoutMs);
  try {
    // SQLite reads the file lazily, so one that is not a database usually fails here rather than
    // at open. The destructor does not run when a constructor throws, hence the close below.
    Execute(kCreateTable);
  } catch (...) {
    sqlite3_close(_db);
    _db = nullptr;
    throw;
  }
}

JournalDatabase::~JournalDatabase() { sqlite3_close(_db); }

void JournalDatabase::Fail(const std::string& what) const {
  throw JournalError("event journal '" + _file.string() + "': " + what + ": " + sqlite3_errmsg(_db));
}

void JournalDatabase::Execute(const char* sql) {
  if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

void JournalDatabase::Append(const std::vector<JournalEvent>& events) {
  if (events.empty()) return;
  // IMMEDIATE takes the write lock up front (waiting for it), so the batch cannot fail halfway
  // on a lock another connection took first.
  Execute("BEGIN IMMEDIATE");
  // BEGIN stays outside the try: if it fails there is no transaction to roll back.
  try {
    Statement insert(_db, "INSERT INTO event_journal (service, name, params, time) VALUES (?1, ?2, ?3, ?4)");
    for (const JournalEvent& event : events) {
      insert.BindText(1, event.Service);
      insert.BindText(2, event.Name);
      insert.BindText(3, event.Params);
      insert.BindText(4, FormatUtcMilliseconds(event.TimeMs));
      if (insert.Step() != SQLITE_DONE) Fail("insert");
      // A stepped statement takes new bindings only after a reset.
      insert.Reset();
    }
    Execute("COMMIT");
  } catch (...) {
    // EventJournal appends a refused batch again, so rows left from this try would be doubled. The
    // result is ignored to let the first error through.
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<JournalRow> JournalDatabase::Select(const char* sql, int limit) {
  Statement select(_db, sql);
  // A negative limit means the query has no parameter to bind, as in All; 0 is bound and yields no
  // rows.
  if (limit >= 0) select.BindInt(1, limit);
  std::vector<JournalRow> rows;
  int rc;
  while ((rc = select.Step()) == SQLITE_ROW) {
    JournalRow row;
    row.Id = select.Int(0);
    row.Service = select.Text(1);
    row.Name = select.Text(2);
    row.Params = select.Text(3);
    row.Time = select.Text(4);
    row.Sent = select.Int(5) != 0;
    rows.push_back(std::move(row));
  }
  // The loop also ends on an error, which must throw rather than pass off a partial list as
  // complete.
  if (rc != SQLITE_DONE) Fail("read");
  return rows;
}

std::vector<JournalRow> JournalDatabase::Unsent(int limit) {
  return Select("SELECT id, service, name, params, time, sent FROM event_journal WHERE sent = 0 ORDER BY id LIMIT ?1",
                limit);
}

std::vector<JournalRow> JournalDatabase::All() {
  return Select("SELECT id, service, name, params, time, sent FROM event_journal ORDER BY id", -1);
}

// An id without a row updates nothing and still counts as done, and a repeated id is harmless.
void JournalDatabase::MarkSent(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return;
  Execute("BEGIN IMMEDIATE");
  try {
    Statement update(_db, "UPDATE event_journal SET sent = 1 WHERE id = ?1");
    for (std::int64_t id : ids) {
      update.BindInt(1, id);
      if (update.Step() != SQLITE_DONE) Fail("mark sent");
      update.Reset();
    }
    Execute("COMMIT");
  } catch (...) {
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace engine
