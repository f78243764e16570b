/*
 * Creates the analytics kit from its template when the scene has none.
 */
#include "services/CpiTestKitLauncher.h"

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "services/CpiTestKit.h"

namespace Vornel::HyperCasual {

void CpiTestKitLauncher::Start() {
  if (GetScene().FindFirstComponent<CpiTestKit>()) return;
  try {
    GetScene().KeepAliveAcrossLoads(GetScene().Instantiate(kTemplatePath));
  } catch (const engine::AssetError& e) {
    // A template that cannot be loaded is only logged, and the game goes on without a kit.
    engine::Log::Error(std::string("[CpiTestKitLauncher.Start] ") + e.what());
  }
}

}  // namespace Vornel::HyperCasual
