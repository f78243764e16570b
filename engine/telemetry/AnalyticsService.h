#pragma once

#include <string>

namespace engine {

class EventJournal;

// The analytics service, kept on this machine: events and user properties go to the event
// journal ("analytics" rows) and, when a collector is set, on to it. It is initialising while
// the journal opens (on the journal's thread) and ready once it is open; with no journal
// (opted out) or one that failed, it is neither, and takes nothing. Frame thread only; the
// journal is observed and must outlive the service.
class AnalyticsService {
 public:
  explicit AnalyticsService(EventJournal* journal) : _journal(journal) {}

  bool IsInitializing() const;
  bool IsReady() const;
  // `params` is a JSON object's text. Ignored unless ready.
  void LogEvent(const std::string& name, std::string params);
  void SetUserProperty(const std::string& key, const std::string& value);

 private:
  EventJournal* _journal;
};

}  // namespace engine
