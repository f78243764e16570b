/*
 * Ties template names to component types and adds a keys class to those AdKeys can instantiate, so
 * it has to run before templates using these names are loaded and before a wrapper starts.
 */
#include "services/ServiceComponents.h"

#include "engine/scene/Runtime.h"
#include "services/AdKeysPrototype.h"
#include "services/AdjustWrapper.h"
#include "services/CpiTestKit.h"
#include "services/CpiTestKitLauncher.h"
#include "services/FirebaseAnalytics.h"
#include "services/LevelComplete.h"
#include "services/ResolutionOptimizer.h"
#include "services/ScalabilityAdWrapper.h"
#include "services/ScalabilityAdWrapperLauncher.h"

namespace Services {

void RegisterServiceComponents(engine::ComponentRegistry& registry) {
  using namespace Vornel::HyperCasual;
  // The string is what templates refer to, independent of the C++ type name: changing it breaks
  // the match with existing templates.
  registry.Register<ResolutionOptimizer>("ResolutionOptimizer");
  registry.Register<AdjustWrapper>("AdjustWrapper");
  registry.Register<FirebaseAnalytics>("FirebaseAnalytics");
  registry.Register<CpiTestKit>("CpiTestKit");
  registry.Register<CpiTestKitLauncher>("CpiTestKitLauncher");
  registry.Register<ScalabilityAdWrapper>("ScalabilityAdWrapper");
  registry.Register<ScalabilityAdWrapperLauncher>("ScalabilityAdWrapperLauncher");
  registry.Register<LevelComplete>("LevelComplete");
  // The keys class the wrappers find by themselves: this deployment's, read from its settings.
  AdKeys::RegisterDerivedClass("AdKeysPrototype", [](const engine::Runtime& runtime) -> std::unique_ptr<AdKeys> {
    // Runs only when keys are requested, with the runtime given then, so registration itself needs
    // no runtime.
    return std::make_unique<AdKeysPrototype>(runtime);
  });
}

}  // namespace Services
