/*
 * Creates the wrapper from its template unless the scene lookup already finds one.
 */
#include "services/ScalabilityAdWrapperLauncher.h"

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "services/ScalabilityAdWrapper.h"

namespace Vornel::HyperCasual {

void ScalabilityAdWrapperLauncher::Start() {
  if (GetScene().FindFirstComponent<ScalabilityAdWrapper>()) return;
  try {
    GetScene().KeepAliveAcrossLoads(GetScene().Instantiate(kTemplatePath));
  } catch (const engine::AssetError& e) {
    // A template that cannot be loaded is only logged; with no wrapper made, the next launcher to
    // start tries again.
    engine::Log::Error(std::string("[ScalabilityAdWrapperLauncher.Start] ") + e.what());
  }
}

}  // namespace Vornel::HyperCasual
