/*
 * Passes events and user properties on to the engine's analytics service, with an event's
 * parameters packed into one JSON object. The service is looked up on each call, and without
 * telemetry the senders do nothing.
 */
#include "services/FirebaseAnalytics.h"

#include "engine/scene/Runtime.h"
#include "engine/telemetry/JsonObjectText.h"
#include "engine/telemetry/Telemetry.h"

namespace Vornel::HyperCasual {

std::string ParametersJson(const Analytics::Event& event) {
  engine::JsonObjectText params;
  for (const Analytics::Param& param : event.Parameters) {
    const std::string key = ParamKey(param);
    if (key.empty()) continue;
    // Numbers are added as numbers here, unlike the attribution callbacks, where each value
    // becomes text.
    switch (param.ValueType) {
      case Analytics::ValueType::Int:
        params.Add(key, param.IntValue);
        break;
      case Analytics::ValueType::Float:
        params.Add(key, param.FloatValue);
        break;
      case Analytics::ValueType::String:
        params.Add(key, std::string_view(param.StringValue));
        break;
    }
  }
  return params.Take();
}

engine::AnalyticsService* FirebaseAnalytics::Service() const {
  engine::Telemetry* telemetry = GetRuntime().Reporting;
  return telemetry ? &telemetry->Analytics() : nullptr;
}

bool FirebaseAnalytics::Initializing() const {
  const engine::AnalyticsService* service = Service();
  // False when there is no service, so Analytics::TrySend does not wait for one and still empties
  // its queue to the attribution wrapper.
  return service && service->IsInitializing();
}

bool FirebaseAnalytics::Ready() const {
  const engine::AnalyticsService* service = Service();
  return service && service->IsReady();
}

void FirebaseAnalytics::SendEvent(const Analytics::Event& event) {
  if (engine::AnalyticsService* service = Service()) service->LogEvent(EventName(event), ParametersJson(event));
}

void FirebaseAnalytics::SendUserProperty(const Analytics::UserProperty& userProperty) {
  engine::AnalyticsService* service = Service();
  if (!service) return;
  // One call per pair, in the order given; a repeated key is passed on each time.
  for (const auto& [key, value] : userProperty.Pairs) service->SetUserProperty(key, value);
}

}  // namespace Vornel::HyperCasual
