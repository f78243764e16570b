#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "services/AdKeys.h"
#include "services/Analytics.h"
#include "services/AttributionInfo.h"

namespace engine {
class AttributionSdk;
struct Attribution;
}  // namespace engine

namespace Vornel::HyperCasual {

// The attribution service's side of the reporting: Analytics hands it a copy of every event
// (sent as a generic event with callback parameters), and it sends fixed-token events of its own
// (session start, level start, end and loop, engagement every engagementEventInterval seconds of
// game time) and keeps the install's attribution. Driven by its owner (CpiTestKit): ManualStart
// once, ManualUpdate every frame. It reaches the service through the runtime's telemetry; with
// none it sends nothing.
class AdjustWrapper final : public engine::Component {
 public:
  using AttributionInfo = HyperCasual::AttributionInfo;

  void BindFields(engine::FieldReader& fields) override;

  void ManualStart();
  void ManualUpdate();
  void OnLevelStart();
  void OnLevelEnd(bool justLooped);
  void SendEvent(const Analytics::Event& event);
  // Nothing for a null or empty token.
  void SendEvent(const AdKey& token);
  void SendUserProperty(const Analytics::UserProperty& userProperty);
  void SendMaxRevenueEvent(double revenue, std::string networkName, std::string adUnitId, std::string placement);
  // Null until the service reports one.
  const AttributionInfo* Attribution() const { return _attribution.get(); }
  void OnAttributionChanged(const engine::Attribution& attribution);

  float EngagementEventInterval() const { return _engagementEventInterval; }
  const AdKeys* Keys() const { return _adKeys.get(); }

 private:
  engine::AttributionSdk* Sdk() const;
  // A generic event named `eventName` with "event_name" and "adid", ready for more parameters.
  void TrackGeneric(const std::string& eventName, const std::vector<std::pair<std::string, std::string>>& parameters);

  float _engagementEventInterval = 30.0f;
  std::unique_ptr<AttributionInfo> _attribution;
  std::unique_ptr<AdKeys> _adKeys;
  float _time = 0.0f;
};

}  // namespace Vornel::HyperCasual
