#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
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

struct KeyValueStoreOptions {
  // How long a store that another process holds locked is waited for, at open and at every
  // read, write and commit. A busy store is never taken for a damaged one.
  std::chrono::milliseconds BusyTimeout{5000};
  // What happens when the file cannot be used (read-only file or folder, locked past the timeout,
  // disk full, damaged while running). true, for the game: the store says so once in a warning
  // and goes on in memory with what it could read, so play goes on without saving. false, for
  // tools that must not report success for a write that did not land: KeyValueStoreError.
  bool KeepRunningWithoutSaving = false;
};

// The persistent string key-value store, an SQLite database file. Writes go into an open
// transaction and reach the disk on Flush (and when the store is closed), so a game may set
// several keys and commit them together.
//
// A file that SQLite reports as damaged or as not a database is never deleted: Open copies the
// keys that can still be read into a fresh store and keeps the old file aside under a name that
// no earlier file has (".corrupt-<UTC time>", then "-2", "-3", ...), with a warning naming both.
class KeyValueStore {
 public:
  // Opens or creates the database at `file`, creating its folder. Without KeepRunningWithoutSaving
  // it throws KeyValueStoreError when the folder or file cannot be made or opened, or stays locked
  // past the busy timeout; with it, it never throws for those (see IsSaving).
  static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file,
                                             const KeyValueStoreOptions& options = {});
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
  // False once the store gave up its file and went on in memory (or was made in memory): what is
  // written from then on is kept for this run only.
  bool IsSaving() const { return _saving; }

 private:
  struct PendingWrite {
    std::string Key;
    std::optional<std::string> Value;  // none: the key was deleted
  };

  KeyValueStore(sqlite3* db, std::filesystem::path file, KeyValueStoreOptions options, bool saving);
  // Runs `step` (an SQLite call returning a result code) on the connection. On a failure of the
  // file: throws, or, when the store keeps running, moves to memory and runs it there once more.
  void Attempt(std::string_view what, const std::function<int()>& step) const;
  void GoOnInMemory(const std::string& reason) const;
  void BeginIfNeeded();
  std::string Describe(int rc) const;

  mutable sqlite3* _db;
  std::filesystem::path _file;
  KeyValueStoreOptions _options;
  mutable bool _saving;
  mutable bool _inTransaction = false;
  // Writes since the last commit, replayed into memory if the file fails before they land.
  std::vector<PendingWrite> _pending;
};

// Where the store lives: `dataDir` if given, else $XDG_DATA_HOME/borehole, else
// ~/.local/share/borehole.
std::filesystem::path DefaultDataDir();
std::filesystem::path StoreFileIn(const std::filesystem::path& dataDir);

// "20261223T064512Z": the suffix of files and keys kept aside, sortable and free of separators.
std::string TimestampForFileName();

// Moves `file` to `base`, or `base`-2, `base`-3, ... whichever does not exist yet, never replacing
// a file. Returns the name it took; throws std::filesystem::filesystem_error when it cannot move.
std::filesystem::path MoveAsideWithoutOverwriting(const std::filesystem::path& file, const std::string& base);

}  // namespace engine
