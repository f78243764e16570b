#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class KeyValueStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The persistent string key-value store, an SQLite database file. Writes go into an open
// transaction and reach the disk on Flush (and when the store is closed), so a game may set
// several keys and commit them together.
//
// A file that is not a readable database is never deleted: Open renames it aside with a
// timestamp, logs a warning naming both paths and starts an empty store in its place.
class KeyValueStore {
 public:
  // Opens or creates the database at `file`, creating its folder. Throws KeyValueStoreError when
  // the folder cannot be made or even a fresh database cannot be opened.
  static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file);
  // An in-memory store, for tests that need no file.
  static std::unique_ptr<KeyValueStore> OpenInMemory();

  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  std::optional<std::string> Find(std::string_view key) const;
  bool HasKey(std::string_view key) const;
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  std::vector<std::string> Keys() const;
  // Commits everything written since the last flush.
  void Flush();

  const std::filesystem::path& File() const { return _file; }

 private:
  KeyValueStore(sqlite3* db, std::filesystem::path file);
  static sqlite3* OpenDatabase(const std::filesystem::path& file, std::string& error);
  void BeginIfNeeded();
  void Execute(const char* sql) const;
  [[noreturn]] void Fail(std::string_view what) const;

  sqlite3* _db;
  std::filesystem::path _file;
  bool _inTransaction = false;
};

// Where the store lives: `dataDir` if given, else $XDG_DATA_HOME/borehole, else
// ~/.local/share/borehole.
std::filesystem::path DefaultDataDir();
std::filesystem::path StoreFileIn(const std::filesystem::path& dataDir);

// "20261223T064512Z": the suffix of files and keys kept aside, sortable and free of separators.
std::string TimestampForFileName();

}  // namespace engine
