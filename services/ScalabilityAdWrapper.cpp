/*
 * Starts attribution once and sends token events through it. Start, the level calls and every send
 * go through EnsureStarted, which builds the keys, starts the SDK and sends the session event.
 * Later events take their tokens from those keys, and without an SDK they are dropped silently.
 */
#include "services/ScalabilityAdWrapper.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/telemetry/Telemetry.h"
#include "services/AttributionStart.h"

namespace Vornel::HyperCasual {

void ScalabilityAdWrapper::BindFields(engine::FieldReader& fields) {
  fields.Field("engagementEventInterval", _engagementEventInterval);
}

engine::AttributionSdk* ScalabilityAdWrapper::Sdk() const { return ReportingAttributionSdk(GetRuntime()); }

void ScalabilityAdWrapper::EnsureStarted() {
  if (_state != State::NotStarted) return;
  _state = State::SdkInitializing;
  _adKeys = AdKeys::Instantiate(GetRuntime());
  if (engine::AttributionSdk* sdk = Sdk()) {
    StartAttribution(*sdk, *_adKeys, Object().Name(),
                     [this](const engine::Attribution& attribution) { OnAttributionChanged(attribution); });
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
  // Must come before Key(), which is evaluated ahead of the call to SendAdjustEvent: until the
  // keys exist it returns an empty token and the event would be lost.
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
    // Subtracting keeps the overshoot: at an interval of 30, reaching 30.5 leaves 0.5. A single
    // frame of 65 seconds sends one event and leaves 35, so the next frame sends another.
    _time -= _engagementEventInterval;
  }
}

void ScalabilityAdWrapper::OnAttributionChanged(const engine::Attribution& attribution) {
  // Replaces the earlier report, so a pointer previously obtained from Attribution() dangles.
  _attribution = std::make_unique<AttributionInfo>(attribution);
  engine::Log::Info(_attribution->ToLogText());
}

}  // namespace Vornel::HyperCasual
