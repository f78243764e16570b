#pragma once

#include <functional>
#include <string>

namespace engine {
class AttributionSdk;
struct Runtime;
struct Attribution;
}  // namespace engine

namespace Vornel::HyperCasual {

class AdKeys;

// The attribution service of the run's reporting; none in runs that report nothing (tests,
// --no-report), where the wrappers go on without it.
engine::AttributionSdk* ReportingAttributionSdk(const engine::Runtime& runtime);

// Starts the attribution service the way both ad wrappers do: the keys' app token, the production
// environment, cost data asked for, callbacks addressed to the wrapper's object.
void StartAttribution(engine::AttributionSdk& sdk, const AdKeys& keys, std::string callbackObjectName,
                      std::function<void(const engine::Attribution&)> onAttributionChanged);

}  // namespace Vornel::HyperCasual
