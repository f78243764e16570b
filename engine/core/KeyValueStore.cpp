#include "engine/core/KeyValueStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {
// RAII for one prepared statement.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) {
      throw KeyValueStoreError(std::string("key-value store: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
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

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)";
}  // namespace

std::string TimestampForFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "borehole";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "borehole";
  }
  return std::filesystem::path(".borehole");
}

std::filesystem::path StoreFileIn(const std::filesystem::path& dataDir) { return dataDir / "prefs.sqlite3"; }

sqlite3* KeyValueStore::OpenDatabase(const std::filesystem::path& file, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return nullptr;
  }
  // Opening is lazy: the header is only read by the first statement, so make one that reads it.
  char* message = nullptr;
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, &message) != SQLITE_OK ||
      sqlite3_exec(db, "SELECT count(*) FROM prefs", nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      throw KeyValueStoreError("key-value store: cannot create folder '" + file.parent_path().string() +
                               "': " + ec.message());
    }
  }
  std::string error;
  sqlite3* db = OpenDatabase(file, error);
  if (!db) {
    // Keep the unreadable file for whoever wants to rescue it, then start afresh.
    const std::filesystem::path aside = file.string() + ".corrupt-" + TimestampForFileName();
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      throw KeyValueStoreError("key-value store: '" + file.string() + "' cannot be read (" + error +
                               ") and cannot be moved aside: " + ec.message());
    }
    // SQLite may have left a journal beside the broken file; it belongs to the old file.
    std::filesystem::rename(file.string() + "-journal", aside.string() + "-journal", ec);
    Log::Warning("[KeyValueStore.Open] '" + file.string() + "' is not a readable database (" + error +
                 "); kept it aside as '" + aside.string() + "' and started a fresh store");
    db = OpenDatabase(file, error);
    if (!db) throw KeyValueStoreError("key-value store: cannot create '" + file.string() + "': " + error);
  }
  return std::unique_ptr<KeyValueStore>(new KeyValueStore(db, file));
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
  std::string error;
  sqlite3* db = OpenDatabase(":memory:", error);
  if (!db) throw KeyValueStoreError("key-value store: cannot open an in-memory database: " + error);
  return std::unique_ptr<KeyValueStore>(new KeyValueStore(db, ":memory:"));
}

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path file) : _db(db), _file(std::move(file)) {}

KeyValueStore::~KeyValueStore() {
  // Closing commits: what the game set is not lost because it forgot one flush.
  if (_inTransaction) sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(_db);
}

void KeyValueStore::Fail(std::string_view what) const {
  throw KeyValueStoreError("key-value store '" + _file.string() + "': " + std::string(what) + ": " +
                           sqlite3_errmsg(_db));
}

void KeyValueStore::Execute(const char* sql) const {
  if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

void KeyValueStore::BeginIfNeeded() {
  if (_inTransaction) return;
  Execute("BEGIN");
  _inTransaction = true;
}

std::optional<std::string> KeyValueStore::Find(std::string_view key) const {
  Statement st(_db, "SELECT value FROM prefs WHERE key = ?1");
  st.Bind(1, key);
  const int rc = st.Step();
  if (rc == SQLITE_ROW) return st.Column(0);
  if (rc != SQLITE_DONE) Fail("read");
  return std::nullopt;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto value = Find(key);
  return value ? *value : std::string(defaultValue);
}

bool KeyValueStore::HasKey(std::string_view key) const { return Find(key).has_value(); }

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
  BeginIfNeeded();
  Statement st(_db, "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
  st.Bind(1, key);
  st.Bind(2, value);
  if (st.Step() != SQLITE_DONE) Fail("write");
}

void KeyValueStore::DeleteKey(std::string_view key) {
  BeginIfNeeded();
  Statement st(_db, "DELETE FROM prefs WHERE key = ?1");
  st.Bind(1, key);
  if (st.Step() != SQLITE_DONE) Fail("delete");
}

std::vector<std::string> KeyValueStore::Keys() const {
  Statement st(_db, "SELECT key FROM prefs ORDER BY key");
  std::vector<std::string> keys;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) keys.push_back(st.Column(0));
  if (rc != SQLITE_DONE) Fail("list");
  return keys;
}

void KeyValueStore::Flush() {
  if (!_inTransaction) return;
  Execute("COMMIT");
  _inTransaction = false;
}

}  // namespace engine
