/*
 * Ties each component class of the game flow to the string under which the registry knows it, so
 * that templates can name components as plain text.
 */
#include "game/GameComponents.h"

#include "game/CameraController.h"
#include "game/EnemyController.h"
#include "game/LevelResultUIAnimation.h"
#include "game/Level.h"
#include "game/LevelManager.h"
#include "game/PhysicsRoot.h"
#include "game/Main.h"
#include "game/MatchSound.h"
#include "game/Participant.h"
#include "game/PlayerController.h"
#include "game/SampleLevel.h"
#include "game/UIManager.h"

namespace Game {

// The strings are independent of the class names as far as the compiler is concerned: a class can
// be renamed freely, but changing its string breaks each template that uses it.
void RegisterGameComponents(engine::ComponentRegistry& registry) {
  registry.Register<LevelManager>("LevelManager");
  registry.Register<SampleLevel>("SampleLevel");
  registry.Register<Level>("Level");
  registry.Register<PhysicsRoot>("PhysicsRoot");
  registry.Register<Main>("Main");
  registry.Register<MatchSound>("MatchSound");
  registry.Register<UIManager>("UIManager");
  registry.Register<LevelResultUIAnimation>("LevelResultUIAnimation");
  registry.Register<CameraController>("CameraController");
  registry.Register<Participant>("Participant");
  registry.Register<PlayerController>("PlayerController");
  registry.Register<EnemyController>("EnemyController");
}

}  // namespace Game
