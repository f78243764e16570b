#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// "info", "warning" or "error": the word a log line starts with.
std::string_view LogLevelName(LogLevel level);

// One place every log line goes through. The game logs from deep inside plain records (state
// machines, timers) that have no scene to ask for a logger, so the log is process-wide, like the
// engine clock a phone game is written against. Sinks are observers: whoever adds one removes it
// before it dies (LogCapture does this itself).
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view message) = 0;
};

namespace Log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);

void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
}  // namespace Log

// Writes "level: message" lines to stderr, and also to stdout when asked (headless runs print
// their log on stdout so two runs can be compared line for line).
class StreamLogSink final : public LogSink {
 public:
  explicit StreamLogSink(bool alsoStdout) : _alsoStdout(alsoStdout) {}
  void Write(LogLevel level, std::string_view message) override;

 private:
  bool _alsoStdout;
};

struct LogEntry {
  LogLevel Level;
  std::string Message;
};

// Records every line logged while it lives; tests assert on it.
class LogCapture final : public LogSink {
 public:
  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(LogLevel level, std::string_view message) override;

  const std::vector<LogEntry>& Entries() const { return _entries; }
  std::vector<std::string> Messages() const;
  bool Contains(LogLevel level, std::string_view message) const;
  bool ContainsSubstring(std::string_view fragment) const;
  int Count(LogLevel level) const;
  void Clear() { _entries.clear(); }

 private:
  std::vector<LogEntry> _entries;
};

}  // namespace engine
