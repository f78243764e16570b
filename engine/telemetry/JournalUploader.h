#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

struct UploaderSettings {
  // http:// or https:// address the batches are posted to.
  std::string CollectorUrl;
  int BatchSize = 100;
  // Back-off after a failed post: the first wait, doubled on each failure in a row up to the most.
  double FirstRetrySeconds = 1.0;
  double MaxRetrySeconds = 60.0;
  double ConnectTimeoutSeconds = 5.0;
  double RequestTimeoutSeconds = 15.0;
  // With nothing to send, the journal is looked at again after this long even without a wake.
  double IdleSeconds = 5.0;
};

// Posts the journal's unsent rows to a collector from a thread of its own, oldest first, in
// batches: {"events":[{"id":1,"service":"analytics","name":"vn_session_start","params":{...},
// "time":"2026-12-23T19:40:00.123Z"}, ...]} as application/json. Rows are marked sent only when
// the collector answers 2xx; anything else (refused, timed out, an error status, no HTTP at all)
// leaves them unsent for the next try after a back-off. The row ids let a collector drop a batch
// it has seen before. Nothing here touches the frame thread or the log.
class JournalUploader {
 public:
  JournalUploader(std::filesystem::path journalFile, UploaderSettings settings);
  // Stops at once: a post in flight is abandoned and its rows stay unsent for the next run.
  ~JournalUploader();
  JournalUploader(const JournalUploader&) = delete;
  JournalUploader& operator=(const JournalUploader&) = delete;

  // New rows are in the journal: look now rather than at the next idle check.
  void Wake();

  std::int64_t EventsSent() const { return _eventsSent; }
  std::int64_t FailedPosts() const { return _failedPosts; }
  std::string LastError() const;

 private:
  void Run();
  // True when the collector took the batch (2xx).
  bool Post(const std::string& body, std::string& error);

  std::filesystem::path _file;
  UploaderSettings _settings;
  mutable std::mutex _mutex;
  std::condition_variable _wake;
  bool _woken = false;
  std::atomic<bool> _stopping{false};
  std::atomic<std::int64_t> _eventsSent{0};
  std::atomic<std::int64_t> _failedPosts{0};
  std::string _lastError;
  std::thread _thread;
};

}  // namespace engine
