#include "engine/core/KeyValueStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

// One prepared statement. Preparing reports its result code instead of throwing: the caller
// decides whether a failure ends the store or sends it to memory.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  int Prepare(sqlite3* db, const char* sql) { return sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr); }
  void Bind(int index, std::string_view text) {
    sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(_stmt); }
  std::string Column(int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, index));
    const int bytes = sqlite3_column_bytes(_stmt, index);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
  }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

using Rows = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)";

bool Succeeded(int rc) { return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW; }
bool IsDamaged(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }
bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// What keeps this process from writing `file`, if a permission does: SQLite's own report names the
// last thing it tried (often a read-only fallback that finds no file), not the permission.
std::string PermissionProblem(const std::filesystem::path& file) {
  if (file.empty() || file == ":memory:") return {};
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const bool exists = ::access(file.c_str(), F_OK) == 0;
  if (exists && ::access(file.c_str(), W_OK) != 0 && errno == EACCES) {
    return "the file is read-only to this user (" + std::string(std::strerror(EACCES)) + ")";
  }
  // SQLite writes its journal beside the file, so even a writable file needs a writable folder.
  if (::access(folder.c_str(), W_OK) != 0 && errno == EACCES) {
    return "the folder '" + folder.string() + "' is read-only to this user (" + std::string(std::strerror(EACCES)) + ")";
  }
  return {};
}

// SQLite's own text for a failure, with the operating system's reason where the file system is
// at fault, so a permission problem reads as one and not as a missing file or a damaged database.
std::string DescribeFailure(sqlite3* db, int rc, const std::filesystem::path& file) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = rc & 0xff;
  if (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_READONLY || primary == SQLITE_PERM ||
      primary == SQLITE_FULL || primary == SQLITE_AUTH) {
    if (const std::string permission = PermissionProblem(file); !permission.empty()) return text + ": " + permission;
    if (const int systemError = db ? sqlite3_system_errno(db) : 0; systemError != 0) {
      text += " (" + std::string(std::strerror(systemError)) + ")";
    }
  }
  return text;
}

int Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Every row that can still be read. A damaged page ends a scan, so the table is read from both
// ends: the rows before the damage and the rows after it both come back.
Rows ReadableRows(sqlite3* db) {
  Rows rows;
  std::set<std::string> seen;
  for (const char* sql : {"SELECT key, value FROM prefs ORDER BY rowid", "SELECT key, value FROM prefs ORDER BY rowid DESC"}) {
    Statement st;
    if (st.Prepare(db, sql) != SQLITE_OK) break;
    while (st.Step() == SQLITE_ROW) {
      std::string key = st.Column(0);
      if (seen.insert(key).second) rows.emplace_back(std::move(key), st.Column(1));
    }
  }
  return rows;
}

int InsertRow(sqlite3* db, std::string_view key, std::string_view value) {
  Statement st;
  int rc = st.Prepare(db, "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
  if (rc != SQLITE_OK) return rc;
  st.Bind(1, key);
  st.Bind(2, value);
  return st.Step();
}

int DeleteRow(sqlite3* db, std::string_view key) {
  Statement st;
  int rc = st.Prepare(db, "DELETE FROM prefs WHERE key = ?1");
  if (rc != SQLITE_OK) return rc;
  st.Bind(1, key);
  return st.Step();
}

sqlite3* OpenMemory(const Rows& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      Execute(db, kCreateTable) != SQLITE_OK) {
    const std::string error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw KeyValueStoreError("key-value store: cannot open an in-memory database: " + error);
  }
  for (const auto& [key, value] : rows) InsertRow(db, key, value);
  return db;
}

// What the first look at a file found.
enum class Probe { Sound, Damaged, Busy, Unusable };

Probe ProbeFile(sqlite3* db, const std::filesystem::path& file, std::string& why) {
  // Opening is lazy: nothing is read before the first statement. quick_check reads every page and
  // says what is wrong with it; it is fast for a store of a few keys.
  Statement st;
  int rc = st.Prepare(db, "PRAGMA quick_check");
  std::string verdict;
  if (rc == SQLITE_OK) {
    while ((rc = st.Step()) == SQLITE_ROW) {
      if (verdict.empty()) verdict = st.Column(0);
    }
  }
  if (Succeeded(rc) && (verdict.empty() || verdict == "ok")) return Probe::Sound;
  if (Succeeded(rc)) {
    why = verdict;
    return Probe::Damaged;
  }
  why = DescribeFailure(db, rc, file);
  if (IsDamaged(rc)) return Probe::Damaged;
  if (IsBusy(rc)) return Probe::Busy;
  return Probe::Unusable;
}

}  // namespace

std::string TimestampForFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

std::filesystem::path MoveAsideWithoutOverwriting(const std::filesystem::path& file, const std::string& base) {
  for (int n = 1; n <= 10000; ++n) {
    const std::filesystem::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
    // A hard link fails when the name is taken, where a rename would replace it: the old file is
    // never overwritten, even by another process moving its own file aside in the same second.
    if (::link(file.c_str(), candidate.c_str()) == 0) {
      ::unlink(file.c_str());
      return candidate;
    }
    if (errno == EEXIST) continue;
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS) {
      // A file system without hard links: check, then rename.
      std::error_code ec;
      if (std::filesystem::exists(candidate, ec)) continue;
      std::filesystem::rename(file, candidate);
      return candidate;
    }
    throw std::filesystem::filesystem_error("cannot move aside", file, candidate,
                                            std::error_code(errno, std::system_category()));
  }
  throw std::filesystem::filesystem_error("no free name to move aside to", file,
                                          std::make_error_code(std::errc::file_exists));
}

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "borehole";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "borehole";
  }
  return std::filesystem::path(".borehole");
}

std::filesystem::path StoreFileIn(const std::filesystem::path& dataDir) { return dataDir / "prefs.sqlite3"; }

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& file,
                                                   const KeyValueStoreOptions& options) {
  const std::string name = "'" + file.string() + "'";
  // The store cannot be used: the game goes on in memory with what could be read, a tool stops.
  const auto withoutSaving = [&](const std::string& reason, const Rows& rows) {
    if (!options.KeepRunningWithoutSaving) throw KeyValueStoreError("key-value store " + name + ": " + reason);
    Log::Warning("[KeyValueStore.Open] " + name + ": " + reason + "; the game goes on without saving");
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(OpenMemory(rows), file, options, false));
  };

  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return withoutSaving("cannot create the folder '" + file.parent_path().string() + "': " + ec.message(), {});
  }

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string reason = "cannot open: " + DescribeFailure(db, rc, file);
    sqlite3_close(db);
    return withoutSaving(reason, {});
  }
  sqlite3_busy_timeout(db, static_cast<int>(options.BusyTimeout.count()));

  std::string why;
  switch (ProbeFile(db, file, why)) {
    case Probe::Sound:
      break;
    case Probe::Busy:
      sqlite3_close(db);
      return withoutSaving("locked by another program for more than " + std::to_string(options.BusyTimeout.count()) +
                               " ms (" + why + ")",
                           {});
    case Probe::Unusable:
      sqlite3_close(db);
      return withoutSaving("cannot read: " + why, {});
    case Probe::Damaged: {
      // Keep the damaged file for whoever wants to rescue it, and start afresh with what it still
      // holds: one bad page does not cost the player every key.
      const Rows rows = ReadableRows(db);
      sqlite3_close(db);
      std::filesystem::path aside;
      try {
        aside = MoveAsideWithoutOverwriting(file, file.string() + ".corrupt-" + TimestampForFileName());
        // A journal left beside the damaged file belongs to it.
        const std::filesystem::path journal = file.string() + "-journal";
        if (std::filesystem::exists(journal, ec)) MoveAsideWithoutOverwriting(journal, aside.string() + "-journal");
      } catch (const std::filesystem::filesystem_error& e) {
        return withoutSaving("damaged (" + why + ") and cannot be moved aside (" + e.code().message() + "); " +
                                 std::to_string(rows.size()) + " keys could be read",
                             rows);
      }
      rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, static_cast<int>(options.BusyTimeout.count()));
        rc = Execute(db, kCreateTable);
        if (rc == SQLITE_OK) rc = Execute(db, "BEGIN IMMEDIATE");
        for (const auto& [key, value] : rows) {
          if (rc == SQLITE_OK || rc == SQLITE_DONE) rc = InsertRow(db, key, value);
        }
        if (rc == SQLITE_OK || rc == SQLITE_DONE) rc = Execute(db, "COMMIT");
      }
      if (rc != SQLITE_OK) {
        const std::string reason = "cannot create a fresh store: " + DescribeFailure(db, rc, file);
        sqlite3_close(db);
        return withoutSaving(reason, rows);
      }
      Log::Warning("[KeyValueStore.Open] " + name + " is damaged (" + why + "); kept it aside as '" + aside.string() +
                   "' and started a fresh store with the " + std::to_string(rows.size()) + " keys it could still read");
      break;
    }
  }

  rc = Execute(db, kCreateTable);
  if (rc != SQLITE_OK) {
    // A read-only file without the table: nothing to read, nowhere to write.
    const std::string reason = "cannot write: " + DescribeFailure(db, rc, file);
    sqlite3_close(db);
    return withoutSaving(reason, {});
  }
  return std::unique_ptr<KeyValueStore>(new KeyValueStore(db, file, options, true));
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
  return std::unique_ptr<KeyValueStore>(new KeyValueStore(OpenMemory({}), ":memory:", {}, false));
}

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path file, KeyValueStoreOptions options, bool saving)
    : _db(db), _file(std::move(file)), _options(options), _saving(saving) {}

KeyValueStore::~KeyValueStore() {
  // Closing commits: what the game set is not lost because it forgot one flush.
  if (_saving && _inTransaction) {
    const int rc = Execute(_db, "COMMIT");
    if (rc != SQLITE_OK) {
      Log::Warning("[KeyValueStore.Close] '" + _file.string() + "': the last writes were not saved: " +
                   DescribeFailure(_db, rc, _file));
    }
  }
  sqlite3_close(_db);
}

std::string KeyValueStore::Describe(int rc) const { return DescribeFailure(_db, rc, _file); }

void KeyValueStore::Attempt(std::string_view what, const std::function<int()>& step) const {
  int rc = step();
  if (Succeeded(rc)) return;
  const std::string reason = Describe(rc);
  if (!_saving || !_options.KeepRunningWithoutSaving) {
    std::string message = "key-value store '" + _file.string() + "': " + std::string(what) + ": " + reason;
    if (IsBusy(rc)) {
      message += " (locked by another program for more than " + std::to_string(_options.BusyTimeout.count()) + " ms)";
    }
    throw KeyValueStoreError(message);
  }
  GoOnInMemory("cannot " + std::string(what) + ": " + reason);
  rc = step();
  if (!Succeeded(rc)) {
    throw KeyValueStoreError("key-value store in memory: " + std::string(what) + ": " + Describe(rc));
  }
}

void KeyValueStore::GoOnInMemory(const std::string& reason) const {
  // The connection still sees the writes of its open transaction, if it has one; the pending list
  // brings back those a failed commit rolled back.
  Rows rows = ReadableRows(_db);
  if (_inTransaction) Execute(_db, "ROLLBACK");
  sqlite3_close(_db);
  _db = OpenMemory(rows);
  for (const PendingWrite& write : _pending) {
    if (write.Value) {
      InsertRow(_db, write.Key, *write.Value);
    } else {
      DeleteRow(_db, write.Key);
    }
  }
  _saving = false;
  _inTransaction = false;
  Log::Warning("[KeyValueStore] '" + _file.string() + "': " + reason + "; the game goes on without saving");
}

void KeyValueStore::BeginIfNeeded() {
  if (!_saving || _inTransaction) return;
  // IMMEDIATE takes the write lock now, waiting out a busy store; a deferred transaction that
  // finds the store busy only when it first writes cannot wait without risking a deadlock.
  Attempt("begin a write", [this] { return _saving ? Execute(_db, "BEGIN IMMEDIATE") : SQLITE_OK; });
  if (_saving) _inTransaction = true;
}

std::optional<std::string> KeyValueStore::Find(std::string_view key) const {
  std::optional<std::string> found;
  Attempt("read", [&] {
    found.reset();
    Statement st;
    int rc = st.Prepare(_db, "SELECT value FROM prefs WHERE key = ?1");
    if (rc != SQLITE_OK) return rc;
    st.Bind(1, key);
    rc = st.Step();
    if (rc == SQLITE_ROW) found = st.Column(0);
    return rc;
  });
  return found;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto value = Find(key);
  return value ? *value : std::string(defaultValue);
}

bool KeyValueStore::HasKey(std::string_view key) const { return Find(key).has_value(); }

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
  if (_saving) _pending.push_back({std::string(key), std::string(value)});
  BeginIfNeeded();
  Attempt("write", [&] { return InsertRow(_db, key, value); });
}

void KeyValueStore::DeleteKey(std::string_view key) {
  if (_saving) _pending.push_back({std::string(key), std::nullopt});
  BeginIfNeeded();
  Attempt("delete", [&] { return DeleteRow(_db, key); });
}

std::vector<std::string> KeyValueStore::Keys() const {
  std::vector<std::string> keys;
  Attempt("list", [&] {
    keys.clear();
    Statement st;
    int rc = st.Prepare(_db, "SELECT key FROM prefs ORDER BY key");
    if (rc != SQLITE_OK) return rc;
    while ((rc = st.Step()) == SQLITE_ROW) keys.push_back(st.Column(0));
    return rc;
  });
  return keys;
}

void KeyValueStore::Flush() {
  if (!_saving || !_inTransaction) return;
  Attempt("save", [this] { return _saving ? Execute(_db, "COMMIT") : SQLITE_OK; });
  if (_saving) {
    _inTransaction = false;
    _pending.clear();
  }
}

}  // namespace engine
