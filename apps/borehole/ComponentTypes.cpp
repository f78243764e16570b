#include "apps/borehole/ComponentTypes.h"

#include "foundation/ServiceLocator.h"
#include "game/GameComponents.h"

namespace borehole {

void RegisterComponentTypes(engine::ComponentRegistry& registry) {
  // Engine and foundation types first, then the game's: the order templates are allowed to build on.
  registry.Register<Utilities::ServiceLocator>("ServiceLocator");
  Game::RegisterGameComponents(registry);
}

}  // namespace borehole
