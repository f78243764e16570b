#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "services/AdKeys.h"
#include "services/AttributionInfo.h"

namespace engine {
class AttributionSdk;
struct Attribution;
}  // namespace engine

namespace Vornel::HyperCasual {

// A standalone attribution component: starts the attribution service when its scene starts (or
// on first use), sends fixed-token events (session start, level start, end and loop, engagement
// every engagementEventInterval seconds of game time) and keeps the install's attribution.
// ScalabilityAdWrapperLauncher keeps one alive across scene loads.
class ScalabilityAdWrapper final : public engine::Component {
 public:
  enum class State { NotStarted = 0, SdkInitializing = 1, SdkInitialized = 2, Error = 3 };

  void BindFields(engine::FieldReader& fields) override;
  void Start() override { EnsureStarted(); }
  void Update() override;

  void EnsureStarted();
  // Nothing for a null or empty token.
  void SendAdjustEvent(const AdKey& token);
  void OnLevelStart();
  void OnLevelEnd(bool justLooped);
  void OnAttributionChanged(const engine::Attribution& attribution);
  // Null until the service reports one.
  const AttributionInfo* Attribution() const { return _attribution.get(); }
  State GetState() const { return _state; }

 private:
  engine::AttributionSdk* Sdk() const;
  AdKey Key(AdKey (AdKeys::*key)() const) const { return _adKeys ? ((*_adKeys).*key)() : AdKey(); }

  float _engagementEventInterval = 30.0f;
  std::unique_ptr<AttributionInfo> _attribution;
  State _state = State::NotStarted;
  std::unique_ptr<AdKeys> _adKeys;
  float _time = 0.0f;
};

}  // namespace Vornel::HyperCasual
