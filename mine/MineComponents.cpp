/*
 * Registers the mine's component types under fixed strings. The strings are separate from the
 * class names, so renaming a class in the code does not change the name it is registered under.
 */
#include "mine/MineComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "mine/InfiniteMineManager.h"
#include "mine/MineBlockColliderController.h"
#include "mine/MineContainer.h"
#include "mine/MineCoverController.h"

void RegisterMineComponents(engine::ComponentRegistry& registry) {
  // The parts of a container before the container, which refers to them.
  registry.Register<MineSytem::MineCoverController>("MineCoverController");
  registry.Register<MineSytem::MineBlockColliderController>("MineBlockColliderController");
  registry.Register<MineSytem::MineContainer>("MineContainer");
  registry.Register<MineSytem::InfiniteMineManager>("InfiniteMineManager");
}
