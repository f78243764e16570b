#pragma once

namespace engine {
class ComponentRegistry;
}

namespace Depot {

// Registers "DepotMain" and "DepotMiner". After the economy's components.
void RegisterDepotComponents(engine::ComponentRegistry& registry);

}  // namespace Depot
