#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/telemetry/JournalDatabase.h"

namespace engine {

// The append-only journal every reporting service writes its events to, in the order given.
// Append runs on the frame thread and never touches the disk: it stamps the event and hands it
// to the journal's own writer thread, which opens the file and inserts queued events in batches.
// A batch the file refuses (locked past the wait, disk full) stays queued and is tried again;
// nothing is dropped while the journal lives.
//
// Background threads never write to the log (its sinks belong to the frame thread): trouble is
// kept here and reported by whoever owns the journal, from the frame thread (Telemetry).
class EventJournal {
 public:
  enum class State { Opening, Open, Failed };

  // Starts the writer, which opens (or creates) `file`. A file that is not a database is kept
  // aside as "<file>.corrupt-<UTC time>" and a fresh journal is made.
  // Each write waits up to `busyTimeoutMs` for a lock another connection holds, then is retried.
  explicit EventJournal(std::filesystem::path file, int busyTimeoutMs = 5000);
  // Closes (see Close).
  ~EventJournal();
  EventJournal(const EventJournal&) = delete;
  EventJournal& operator=(const EventJournal&) = delete;

  // Writes everything queued (giving up, and counting the events lost, on a batch the file keeps
  // refusing for a few seconds), then stops the writer. Events appended afterwards are lost.
  // The counters below are final once it returns, and the state is Failed: it takes nothing more.
  void Close();

  // Queues one event, stamped with the wall clock now. `params` is JSON text. Frame thread.
  void Append(std::string service, std::string name, std::string params);

  State GetState() const;
  // Blocks until the journal is open and every event appended so far has been written, or the
  // journal failed.
  void WaitUntilWritten();
  // Called on the writer thread after each batch reaches the file (the uploader listens).
  void SetOnWritten(std::function<void()> onWritten);

  const std::filesystem::path& File() const { return _file; }
  // For the owner's report, from any thread.
  std::int64_t EventsWritten() const;
  std::int64_t EventsLost() const;
  // What went wrong last (open, write), or empty.
  std::string LastError() const;
  // Moved aside at open because it was not a database; empty otherwise.
  std::filesystem::path KeptAside() const;

 private:
  void Run();
  void Open(std::unique_ptr<JournalDatabase>& db);

  std::filesystem::path _file;
  int _busyTimeoutMs;
  mutable std::mutex _mutex;
  std::condition_variable _wake;     // the writer waits for events or the stop
  std::condition_variable _written;  // WaitUntilWritten waits for the queue to drain
  std::vector<JournalEvent> _queue;
  std::int64_t _appendedCount = 0;
  std::int64_t _writtenCount = 0;
  std::int64_t _lostCount = 0;
  State _state = State::Opening;
  bool _stopping = false;
  std::string _lastError;
  std::filesystem::path _keptAside;
  std::function<void()> _onWritten;
  std::thread _writer;
};

}  // namespace engine
