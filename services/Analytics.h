#pragma once

#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace Vornel::HyperCasual {

class AdjustWrapper;
class IFirebaseWrapper;

// The one entry point for game events. Events queue from the moment the object exists and go
// out, in order, once an analytics service that is not initialising is attached: each to the
// analytics service while it is ready, and always to the attribution wrapper. Frame thread only.
// The wrapper and the service are observed and must outlive this object (or be detached).
class Analytics {
 public:
  enum class EventType { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };
  enum class ParamType { LevelName = 0, Index = 1, Custom = 2 };
  enum class ValueType { Int = 0, Float = 1, String = 2 };

  // Strings are cut to their first 99 characters.
  static constexpr size_t kMaxStringLength = 99;

  // One parameter of an event. String values are normalised when it is built: a null text
  // becomes "", and text of 99 characters or more keeps its first 99 (counted in code points,
  // so a cut never splits a UTF-8 character).
  struct Param {
    Param(ParamType type, std::int64_t value);
    Param(ParamType type, double value);
    Param(ParamType type, std::string value);
    Param(ParamType type, const char* value);
    Param(std::string name, std::int64_t value);
    Param(std::string name, double value);
    Param(std::string name, std::string value);
    Param(std::string name, const char* value);
    // Plain int literals pick the integer forms.
    Param(ParamType type, int value) : Param(type, static_cast<std::int64_t>(value)) {}
    Param(std::string name, int value) : Param(std::move(name), static_cast<std::int64_t>(value)) {}

    ParamType Type;
    Analytics::ValueType ValueType;
    std::optional<std::string> CustomName;  // set only for Custom
    std::int64_t IntValue = 0;
    double FloatValue = 0.0;
    std::string StringValue;
  };

  struct Event {
    // A Custom event with that name.
    Event(std::string customName, std::vector<Param> parameters);
    // An event of that type without a name.
    Event(EventType type, std::vector<Param> parameters);

    EventType Type;
    std::optional<std::string> CustomName;
    std::vector<Param> Parameters;
  };

  struct UserProperty {
    std::vector<std::pair<std::string, std::string>> Pairs;
  };

  explicit Analytics(AdjustWrapper* adjust);

  void SetFirebase(IFirebaseWrapper* firebase) { _firebase = firebase; }
  // Queues the start-up events: "vn_first_open" (only when firstOpen), then "vn_session_start",
  // each with ("version", the application's version).
  void Initialize(bool firstOpen);
  void AddEvent(std::string customEventName, std::vector<Param> parameters);
  void AddEvent(EventType eventType, std::vector<Param> parameters);
  // The name is kept only for Custom.
  void AddEvent(EventType eventType, std::string customEventName, std::vector<Param> parameters);
  // "vn_error" with ("arg", message).
  void AddErrorEvent(std::string message);
  // "vn_revenue" with ("placement", userPlacement) and ("revenue", revenue), queued; the ad
  // revenue goes to the attribution wrapper at once, blocked queue or not.
  void AddRevenueEvent(std::string userPlacement, double revenue, std::string networkName, std::string adUnitId,
                       std::string maxPlacement);
  // Stored; only the first user property an Analytics object holds is ever sent.
  void SetUserProperty(UserProperty properties);
  void ManualUpdate() { TrySend(); }
  void TrySend();

  size_t QueuedEvents() const { return _eventQueue.size(); }
  bool UserPropertySent() const { return _userPropertySent; }

 private:
  void Enqueue(Event event);
  void SendUserProperty();

  std::queue<Event> _eventQueue;
  std::optional<UserProperty> _userProperty;
  bool _userPropertySent = false;
  AdjustWrapper* _adjust;
  IFirebaseWrapper* _firebase = nullptr;
};

// The text a parameter carries as an attribution callback value: the string unchanged, the
// integer in decimal, the double in fixed point with 18 decimals (0.5 → "0.500000000000000000").
std::string AttributionValueText(const Analytics::Param& param);
// The parameter's key: "level_name", "index" or its custom name (empty when it has none).
std::string ParamKey(const Analytics::Param& param);
// "app_open", "level_start", "level_end", or the custom name.
std::string EventName(const Analytics::Event& event);

}  // namespace Vornel::HyperCasual
