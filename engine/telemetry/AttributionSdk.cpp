#include "engine/telemetry/AttributionSdk.h"

#include <random>

#include "engine/core/KeyValueStore.h"
#include "engine/telemetry/EventJournal.h"
#include "engine/telemetry/JsonObjectText.h"

namespace engine {

namespace {

constexpr const char* kService = "attribution";

// 32 hex digits. Never from the game's own generator: drawing the id must not change the run.
std::string NewAdid(std::optional<std::uint64_t> seed) {
  std::random_device device;
  std::mt19937_64 seeded(seed ? *seed ^ 0x9E3779B97F4A7C15ull : 0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t bits = seed ? static_cast<std::uint32_t>(seeded()) : device();
    for (int j = 0; j < 8; ++j, bits >>= 4) id.push_back(kHex[bits & 0xF]);
  }
  return id;
}

}  // namespace

AttributionSdk::AttributionSdk(EventJournal* journal, KeyValueStore& store, std::optional<std::uint64_t> idSeed)
    : _journal(journal), _store(store), _idSeed(idSeed) {}

std::string AttributionSdk::Adid() {
  if (!_journal) return {};
  if (_adid.empty()) {
    _adid = _store.GetString(kAdidKey, "");
    if (_adid.empty()) {
      _adid = NewAdid(_idSeed);
      _store.SetString(kAdidKey, _adid);
      _store.Flush();
    }
  }
  return _adid;
}

void AttributionSdk::Start(const AttributionConfig& config) {
  if (!_journal) return;
  if (_started) {
    if (config.OnAttributionChanged) config.OnAttributionChanged(_attribution);
    return;
  }
  _started = true;
  // The session record a real service would send; the app token stays out of it like out of the
  // log: the collector is ours, and the journal can be read by anyone with the data folder.
  JsonObjectText params;
  params.Add("environment", config.Environment);
  params.Add("needs_cost", config.NeedsCost);
  params.Add("adid", Adid());
  _journal->Append(kService, "session", params.Take());

  _attribution = Attribution{};
  _attribution.Adid = Adid();
  _attribution.Network = "Organic";
  _attribution.TrackerName = "Organic";
  if (config.OnAttributionChanged) config.OnAttributionChanged(_attribution);
}

void AttributionSdk::TrackEvent(const AttributionEvent& event) {
  // An event without a token names nothing the service could count: it is refused, as the
  // service's own client refuses it.
  if (!_started || !_journal || event.Token.empty()) return;
  JsonObjectText params;
  for (const auto& [key, value] : event.CallbackParameters) params.Add(key, value);
  _journal->Append(kService, event.Token, params.Take());
}

void AttributionSdk::TrackAdRevenue(const AdRevenue& revenue) {
  if (!_started || !_journal) return;
  JsonObjectText params;
  params.Add("source", revenue.Source);
  params.Add("revenue", revenue.Amount);
  params.Add("currency", revenue.Currency);
  params.Add("network", revenue.Network);
  params.Add("ad_unit", revenue.AdUnit);
  params.Add("placement", revenue.Placement);
  _journal->Append(kService, "ad_revenue", params.Take());
}

}  // namespace engine
