#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/telemetry/AnalyticsService.h"
#include "engine/telemetry/AttributionSdk.h"
#include "engine/telemetry/EventJournal.h"
#include "engine/telemetry/JournalUploader.h"

namespace engine {

class KeyValueStore;

struct TelemetrySettings {
  // Where the journal's rows are posted; empty (the default): nothing leaves the machine.
  std::string CollectorUrl;
  // The player said no: nothing is journaled or sent, and both services are off.
  bool OptOut = false;
  // Seeds a new device attribution id (see AttributionSdk); none: the system's entropy.
  std::optional<std::uint64_t> DeviceIdSeed;
  // Back-off and batch size of the uploader (its CollectorUrl is the one above).
  UploaderSettings Upload;
};

// The reporting services a program runs for its whole life: the event journal in the data
// folder, the uploader (only with a collector address), and the attribution and analytics
// services that write to the journal. The app owns it and hands it to scenes through the
// runtime; the store is observed and must outlive it.
class Telemetry {
 public:
  Telemetry(const std::filesystem::path& dataDir, KeyValueStore& store, TelemetrySettings settings);
  // Shuts down (see Shutdown) if the owner did not.
  ~Telemetry();
  Telemetry(const Telemetry&) = delete;
  Telemetry& operator=(const Telemetry&) = delete;

  AttributionSdk& Attribution() { return *_attribution; }
  AnalyticsService& Analytics() { return *_analytics; }
  // Null when opted out.
  EventJournal* Journal() { return _journal.get(); }
  JournalUploader* Uploader() { return _uploader.get(); }

  // Writes what is queued, stops the uploader (a post in flight is abandoned; its rows go next
  // run) and logs, on the calling (frame) thread, what went wrong on the way: a journal that
  // could not be opened or written, a collector that did not take everything.
  void Shutdown();

 private:
  std::unique_ptr<EventJournal> _journal;
  std::unique_ptr<JournalUploader> _uploader;
  std::unique_ptr<AttributionSdk> _attribution;
  std::unique_ptr<AnalyticsService> _analytics;
  bool _shutDown = false;
};

}  // namespace engine
