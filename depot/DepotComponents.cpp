/*
 * Binds the depot's two component classes to the type names under which the registry knows them.
 */
#include "depot/DepotComponents.h"

#include "depot/DepotMain.h"
#include "depot/DepotMiner.h"
#include "engine/scene/ComponentRegistry.h"

namespace Depot {

void RegisterDepotComponents(engine::ComponentRegistry& registry) {
  registry.Register<DepotMiner>("DepotMiner");
  registry.Register<DepotMain>("DepotMain");
}

}  // namespace Depot
