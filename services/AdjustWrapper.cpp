/*
 * Turns game events into calls on the attribution SDK along two main paths: fixed-token events,
 * which go out bare, and generic events, which share one token and carry their name and data as
 * callback parameters. The SDK is looked up again for each send, so a run without reporting drops
 * the event at that point. The keys exist only once ManualStart has run; until then the
 * fixed-token senders pass a null key, and nothing goes out.
 */
#include "services/AdjustWrapper.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/telemetry/Telemetry.h"
#include "services/AttributionStart.h"

namespace Vornel::HyperCasual {

void AdjustWrapper::BindFields(engine::FieldReader& fields) {
  fields.Field("engagementEventInterval", _engagementEventInterval);
}

engine::AttributionSdk* AdjustWrapper::Sdk() const { return ReportingAttributionSdk(GetRuntime()); }

void AdjustWrapper::ManualStart() {
  // Made before the SDK check, because the session event below dereferences the keys even when
  // there is no SDK.
  _adKeys = AdKeys::Instantiate(GetRuntime());
  if (engine::AttributionSdk* sdk = Sdk()) {
    // The callback captures this, so the component must outlive the SDK's use of it.
    StartAttribution(*sdk, *_adKeys, Object().Name(),
                     [this](const engine::Attribution& attribution) { OnAttributionChanged(attribution); });
  }
  SendEvent(_adKeys->AdjustSessionStartEventToken());
}

void AdjustWrapper::ManualUpdate() {
  _time += GetRuntime().Time.DeltaTime();
  if (_time >= _engagementEventInterval) {
    SendEvent(_adKeys ? _adKeys->AdjustEngagementEventToken() : AdKey());
    // Subtracting keeps the overshoot, so the events do not drift: with an interval of 30, a _time
    // of 30.02 leaves 0.02. At most one event goes out per call; a single step to 65 leaves 35,
    // and the next frame sends the second.
    _time -= _engagementEventInterval;
  }
}

void AdjustWrapper::OnLevelStart() { SendEvent(_adKeys ? _adKeys->AdjustLevelStartEventToken() : AdKey()); }

void AdjustWrapper::OnLevelEnd(bool justLooped) {
  SendEvent(_adKeys ? _adKeys->AdjustLevelEndEventToken() : AdKey());
  // A looping end sends two events, the plain end first.
  if (justLooped) SendEvent(_adKeys ? _adKeys->AdjustLevelLoopEventToken() : AdKey());
}

void AdjustWrapper::TrackGeneric(const std::string& eventName,
                                 const std::vector<std::pair<std::string, std::string>>& parameters) {
  engine::AttributionSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AttributionEvent event(_adKeys ? _adKeys->AdjustGenericEventToken().value_or("") : std::string());
  event.AddCallbackParameter("event_name", eventName);
  event.AddCallbackParameter("adid", sdk->Adid());
  for (const auto& [key, value] : parameters) event.AddCallbackParameter(key, value);
  sdk->TrackEvent(event);
}

void AdjustWrapper::SendEvent(const Analytics::Event& event) {
  std::vector<std::pair<std::string, std::string>> parameters;
  parameters.reserve(event.Parameters.size());
  for (const Analytics::Param& param : event.Parameters) {
    std::string key = ParamKey(param);
    if (key.empty()) continue;  // a parameter without a name has nothing to be filed under
    parameters.emplace_back(std::move(key), AttributionValueText(param));
  }
  TrackGeneric(EventName(event), parameters);
}

void AdjustWrapper::SendEvent(const AdKey& token) {
  // The senders above rely on this check when the keys are not there yet.
  if (!token || token->empty()) return;
  engine::AttributionSdk* sdk = Sdk();
  if (!sdk) return;
  sdk->TrackEvent(engine::AttributionEvent(*token));
}

void AdjustWrapper::SendUserProperty(const Analytics::UserProperty& userProperty) {
  TrackGeneric("user_properties", userProperty.Pairs);
}

void AdjustWrapper::SendMaxRevenueEvent(double revenue, std::string networkName, std::string adUnitId,
                                        std::string placement) {
  engine::AttributionSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AdRevenue record("applovin_max_sdk");
  record.SetRevenue(revenue, "USD");
  record.Network = std::move(networkName);
  record.AdUnit = std::move(adUnitId);
  record.Placement = std::move(placement);
  sdk->TrackAdRevenue(record);
}

void AdjustWrapper::OnAttributionChanged(const engine::Attribution& attribution) {
  // Each report replaces the whole object, so a pointer taken from Attribution() is dead after the
  // next one.
  _attribution = std::make_unique<AttributionInfo>(attribution);
  engine::Log::Info(_attribution->ToLogText());
}

}  // namespace Vornel::HyperCasual
