/*
 * Writes analytics events and user properties to the event journal, asking the journal for its
 * state on each call, so what arrives while it is still opening is dropped, not held back.
 */
#include "engine/telemetry/AnalyticsService.h"

#include "engine/telemetry/EventJournal.h"
#include "engine/telemetry/JsonObjectText.h"

namespace engine {

bool AnalyticsService::IsInitializing() const {
  return _journal && _journal->GetState() == EventJournal::State::Opening;
}

bool AnalyticsService::IsReady() const { return _journal && _journal->GetState() == EventJournal::State::Open; }

void AnalyticsService::LogEvent(const std::string& name, std::string params) {
  if (!IsReady()) return;
  _journal->Append("analytics", name, std::move(params));
}

void AnalyticsService::SetUserProperty(const std::string& key, const std::string& value) {
  if (!IsReady()) return;
  // A property travels as an object with one member.
  JsonObjectText params;
  params.Add(key, value);
  _journal->Append("analytics", "user_property", params.Take());
}

}  // namespace engine
