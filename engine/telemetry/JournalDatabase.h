#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace engine {

class JournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One event as a reporting service hands it over: which service, the event's name, its
// parameters as JSON text, and when (milliseconds since the Unix epoch, UTC).
struct JournalEvent {
  std::string Service;
  std::string Name;
  std::string Params;
  std::int64_t TimeMs = 0;
};

// One row of the journal: its id (the order events were given in), the event with its time as
// UTC text, and whether a collector has acknowledged it.
struct JournalRow {
  std::int64_t Id = 0;
  std::string Service;
  std::string Name;
  std::string Params;
  std::string Time;
  bool Sent = false;
};

// "2026-12-23T19:40:00.123Z".
std::string FormatUtcMilliseconds(std::int64_t timeMs);
// The journal's file in a data folder: events.sqlite3.
std::filesystem::path JournalFileIn(const std::filesystem::path& dataDir);

// A connection to the append-only event table "event_journal" of the journal's SQLite file
// (events.sqlite3, beside the save store's prefs.sqlite3 in the data folder). The journal has a
// file of its own because the save store keeps its write transaction open between flushes:
// sharing its file, the journal's writer would wait on the game, or the game's next write fail
// on the journal's lock. Each thread that touches the journal opens its own connection, and every
// statement waits for a lock (up to `busyTimeoutMs`) rather than failing at once. Not
// thread-safe itself.
class JournalDatabase {
 public:
  // Opens the file, creating the table if needed. Throws JournalError.
  explicit JournalDatabase(const std::filesystem::path& file, int busyTimeoutMs = 5000);
  ~JournalDatabase();
  JournalDatabase(const JournalDatabase&) = delete;
  JournalDatabase& operator=(const JournalDatabase&) = delete;

  // Appends the events in one transaction, in order; all or none. Throws JournalError.
  void Append(const std::vector<JournalEvent>& events);
  // Up to `limit` unsent rows, oldest first.
  std::vector<JournalRow> Unsent(int limit);
  // Every row, oldest first.
  std::vector<JournalRow> All();
  void MarkSent(const std::vector<std::int64_t>& ids);

 private:
  void Execute(const char* sql);
  std::vector<JournalRow> Select(const char* sql, int limit);
  [[noreturn]] void Fail(const std::string& what) const;

  sqlite3* _db = nullptr;
  std::filesystem::path _file;
};

}  // namespace engine
