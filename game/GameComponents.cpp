#include "game/GameComponents.h"

#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/SampleLevel.h"

namespace Game {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
  registry.Register<LevelManager>("LevelManager");
  registry.Register<SampleLevel>("SampleLevel");
  registry.Register<Main>("Main");
}

}  // namespace Game
