#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class EventJournal;
class KeyValueStore;

// Where the install came from, as the attribution service reports it.
struct Attribution {
  std::string Adid;
  std::string Network;
  std::string Adgroup;
  std::string Campaign;
  std::string Creative;
  std::string ClickLabel;
  std::string TrackerName;
  std::string TrackerToken;
  std::string CostType;
  std::optional<double> CostAmount;
  std::string CostCurrency;
};

struct AttributionConfig {
  std::string AppToken;
  // "production" or "sandbox".
  std::string Environment = "production";
  bool NeedsCost = false;
  // Names the object the callback belongs to, for the journal's start record.
  std::string CallbackObjectName;
  // Delivered on the frame thread.
  std::function<void(const Attribution&)> OnAttributionChanged;
};

// One event for the attribution service: its token and callback parameters in the order added.
struct AttributionEvent {
  explicit AttributionEvent(std::string token) : Token(std::move(token)) {}
  void AddCallbackParameter(std::string key, std::string value) {
    CallbackParameters.emplace_back(std::move(key), std::move(value));
  }
  std::string Token;
  std::vector<std::pair<std::string, std::string>> CallbackParameters;
};

// One ad impression's revenue.
struct AdRevenue {
  explicit AdRevenue(std::string source) : Source(std::move(source)) {}
  void SetRevenue(double amount, std::string currency) {
    Amount = amount;
    Currency = std::move(currency);
  }
  std::string Source;
  double Amount = 0.0;
  std::string Currency;
  std::string Network;
  std::string AdUnit;
  std::string Placement;
};

// The install-attribution service, kept on this machine: what it is given goes to the event
// journal ("attribution" rows), and the journal's uploader, when a collector is set, takes it on.
// The device's attribution id is a random id made once and kept in the key-value store. With no
// network to learn otherwise, the install is organic: Start reports that attribution at once.
// The app token and event tokens are never written to the log.
//
// Frame thread only. The journal and store are observed and must outlive the service; with no
// journal (analytics opted out) the service is off: it starts, tracks and reports nothing.
class AttributionSdk {
 public:
  static constexpr const char* kAdidKey = "AttributionSdk.Adid";

  // A new device id is drawn from `idSeed` when given (a seeded run repeats line for line, its
  // attribution log included), else from the system's entropy.
  AttributionSdk(EventJournal* journal, KeyValueStore& store, std::optional<std::uint64_t> idSeed = std::nullopt);

  // The first start journals the session; the service runs once per process, so a later start
  // (a second component that wraps it) only has its callback told the attribution.
  void Start(const AttributionConfig& config);
  bool IsStarted() const { return _started; }
  bool IsEnabled() const { return _journal != nullptr; }
  // Events before Start, on a disabled service or without a token go nowhere.
  void TrackEvent(const AttributionEvent& event);
  void TrackAdRevenue(const AdRevenue& revenue);
  // The device's attribution id (made and stored on first use); empty while disabled.
  std::string Adid();

 private:
  EventJournal* _journal;
  KeyValueStore& _store;
  std::optional<std::uint64_t> _idSeed;
  std::string _adid;
  Attribution _attribution;
  bool _started = false;
};

}  // namespace engine
