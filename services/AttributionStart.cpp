/*
 * Finds the run's attribution SDK and starts it with options that are the same for every caller,
 * apart from the keys, the object name and the callback.
 */
#include "services/AttributionStart.h"

#include "engine/scene/Runtime.h"
#include "engine/telemetry/Telemetry.h"
#include "services/AdKeys.h"

namespace Vornel::HyperCasual {

engine::AttributionSdk* ReportingAttributionSdk(const engine::Runtime& runtime) {
  engine::Telemetry* telemetry = runtime.Reporting;
  // The pointer is borrowed from the telemetry object: callers check it for null and do not delete
  // it.
  return telemetry ? &telemetry->Attribution() : nullptr;
}

void StartAttribution(engine::AttributionSdk& sdk, const AdKeys& keys, std::string callbackObjectName,
                      std::function<void(const engine::Attribution&)> onAttributionChanged) {
  engine::AttributionConfig config;
  config.AppToken = keys.AdjustAppToken().value_or("");
  config.Environment = "production";
  config.NeedsCost = true;
  config.CallbackObjectName = std::move(callbackObjectName);
  config.OnAttributionChanged = std::move(onAttributionChanged);
  sdk.Start(config);
}

}  // namespace Vornel::HyperCasual
