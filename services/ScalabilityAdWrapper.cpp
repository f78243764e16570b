#include "services/ScalabilityAdWrapper.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/telemetry/Telemetry.h"

namespace Vornel::HyperCasual {

void ScalabilityAdWrapper::BindFields(engine::FieldReader& fields) {
  fields.Field("engagementEventInterval", _engagementEventInterval);
}

engine::AttributionSdk* ScalabilityAdWrapper::Sdk() const {
  engine::Telemetry* telemetry = GetRuntime().Reporting;
  return telemetry ? &telemetry->Attribution() : nullptr;
}

void ScalabilityAdWrapper::EnsureStarted() {
  if (_state != State::NotStarted) return;
  _state = State::SdkInitializing;
  _adKeys = AdKeys::Instantiate(GetRuntime());
  if (engine::AttributionSdk* sdk = Sdk()) {
    engine::AttributionConfig config;
    config.AppToken = _adKeys->AdjustAppToken().value_or("");
    config.Environment = "production";
    config.NeedsCost = true;
    config.CallbackObjectName = Object().Name();
    config.OnAttributionChanged = [this](const engine::Attribution& attribution) { OnAttributionChanged(attribution); };
    sdk->Start(config);
  }
  // The state is no longer NotStarted, so this does not start again.
  SendAdjustEvent(Key(&AdKeys::AdjustSessionStartEventToken));
  _state = State::SdkInitialized;
}

void ScalabilityAdWrapper::SendAdjustEvent(const AdKey& token) {
  EnsureStarted();
  if (!token || token->empty()) return;
  if (engine::AttributionSdk* sdk = Sdk()) sdk->TrackEvent(engine::AttributionEvent(*token));
}

void ScalabilityAdWrapper::OnLevelStart() {
  EnsureStarted();
  SendAdjustEvent(Key(&AdKeys::AdjustLevelStartEventToken));
}

void ScalabilityAdWrapper::OnLevelEnd(bool justLooped) {
  EnsureStarted();
  SendAdjustEvent(Key(&AdKeys::AdjustLevelEndEventToken));
  if (justLooped) SendAdjustEvent(Key(&AdKeys::AdjustLevelLoopEventToken));
}

void ScalabilityAdWrapper::Update() {
  _time += GetRuntime().Time.DeltaTime();
  if (_time >= _engagementEventInterval) {
    SendAdjustEvent(Key(&AdKeys::AdjustEngagementEventToken));
    _time -= _engagementEventInterval;
  }
}

void ScalabilityAdWrapper::OnAttributionChanged(const engine::Attribution& attribution) {
  _attribution = std::make_unique<AttributionInfo>(attribution);
  engine::Log::Info(_attribution->ToLogText());
}

}  // namespace Vornel::HyperCasual
