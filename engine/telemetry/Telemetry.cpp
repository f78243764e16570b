#include "engine/telemetry/Telemetry.h"

#include "engine/core/Log.h"

namespace engine {

Telemetry::Telemetry(const std::filesystem::path& dataDir, KeyValueStore& store, TelemetrySettings settings) {
  if (settings.OptOut) {
    Log::Info("[Telemetry] analytics opted out: no event is recorded or sent");
  } else {
    _journal = std::make_unique<EventJournal>(JournalFileIn(dataDir));
    if (!settings.CollectorUrl.empty()) {
      settings.Upload.CollectorUrl = settings.CollectorUrl;
      _uploader = std::make_unique<JournalUploader>(_journal->File(), settings.Upload);
      _journal->SetOnWritten([uploader = _uploader.get()] { uploader->Wake(); });
      // The address may carry credentials: the log says only that there is one.
      Log::Info("[Telemetry] events are posted to the collector the settings name");
    }
  }
  _attribution = std::make_unique<AttributionSdk>(_journal.get(), store, settings.DeviceIdSeed);
  _analytics = std::make_unique<AnalyticsService>(_journal.get());
}

Telemetry::~Telemetry() { Shutdown(); }

void Telemetry::Shutdown() {
  if (_shutDown) return;
  _shutDown = true;
  if (!_journal) return;
  // The uploader first: a post in flight is abandoned, never waited for. Then the journal writes
  // what is queued; a file that stays locked costs at most a few seconds, never a hang.
  if (_uploader) {
    _journal->SetOnWritten({});
    const std::int64_t failed = _uploader->FailedPosts();
    const std::string error = _uploader->LastError();
    _uploader.reset();
    if (failed > 0) {
      Log::Warning("[Telemetry] " + std::to_string(failed) + " posts to the collector failed, the last with: " + error +
                   "; unsent events stay in the journal for the next run");
    }
  }
  _journal->Close();
  const std::int64_t lost = _journal->EventsLost();
  const std::string error = _journal->LastError();
  const std::filesystem::path aside = _journal->KeptAside();
  const std::filesystem::path file = _journal->File();
  if (!aside.empty()) {
    Log::Warning("[Telemetry] '" + file.string() + "' was not a readable journal; kept it aside as '" + aside.string() +
                 "' and started a fresh one");
  }
  if (lost > 0) {
    Log::Error("[Telemetry] " + std::to_string(lost) + " events could not be written to '" + file.string() +
               "': " + error);
  }
  // The services keep their pointer to the journal; closed, it takes nothing more.
}

}  // namespace engine
