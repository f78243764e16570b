/*
 * Sends each log message to the sinks registered at that moment, in the order they were added. The
 * sinks share one process-wide list of plain pointers that the list does not own, so a sink must
 * be removed before it is destroyed. One sink prints to the standard streams; the other records
 * entries in memory for later queries and handles its own registration.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  // A value that matches no case is labelled as info.
  return "info";
}

namespace {
std::vector<LogSink*>& Sinks() {
  // Built on first use, so a sink added during static initialisation finds a ready list.
  static std::vector<LogSink*> sinks;
  return sinks;
}
}  // namespace

namespace Log {
void Write(LogLevel level, std::string_view message) {
  // Copy: a sink may remove itself while being written to.
  const std::vector<LogSink*> sinks = Sinks();
  // A sink that another sink removes during this loop is still called from the copy, so it must
  // stay alive until the loop ends.
  for (LogSink* sink : sinks) sink->Write(level, message);
}
void Info(std::string_view message) { Write(LogLevel::Info, message); }
void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Error(std::string_view message) { Write(LogLevel::Error, message); }

void AddSink(LogSink* sink) { Sinks().push_back(sink); }
void RemoveSink(LogSink* sink) {
  auto& sinks = Sinks();
  // Drops every occurrence of the pointer, so one call undoes repeated adds; an unregistered
  // pointer changes nothing.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}
}  // namespace Log

void StreamLogSink::Write(LogLevel level, std::string_view message) {
  const std::string_view name = LogLevelName(level);
  // A string_view need not end in a null, so the precision bounds each read.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(message.size()), message.data());
  if (_alsoStdout) {
    std::fprintf(stdout, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(message.size()), message.data());
  }
}

LogCapture::LogCapture() { Log::AddSink(this); }
LogCapture::~LogCapture() { Log::RemoveSink(this); }

void LogCapture::Write(LogLevel level, std::string_view message) {
  // Copies the text because the view may not outlive the call.
  _entries.push_back({level, std::string(message)});
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> out;
  out.reserve(_entries.size());
  for (const auto& e : _entries) out.push_back(e.Message);
  return out;
}

bool LogCapture::Contains(LogLevel level, std::string_view message) const {
  // The whole text must match: "disk" does not match "disk full".
  return std::any_of(_entries.begin(), _entries.end(),
                     [&](const LogEntry& e) { return e.Level == level && e.Message == message; });
}

bool LogCapture::ContainsSubstring(std::string_view fragment) const {
  return std::any_of(_entries.begin(), _entries.end(), [&](const LogEntry& e) {
    // Ignores the level; an empty fragment matches as soon as one entry exists.
    return e.Message.find(fragment) != std::string::npos;
  });
}

int LogCapture::Count(LogLevel level) const {
  return static_cast<int>(
      std::count_if(_entries.begin(), _entries.end(), [&](const LogEntry& e) { return e.Level == level; }));
}

}  // namespace engine
