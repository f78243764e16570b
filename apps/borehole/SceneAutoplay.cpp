/*
 * Matches the scene name exactly, case included, against the four scenes that have a bot, and
 * gives the caller ownership of a new one.
 */
#include "apps/borehole/SceneAutoplay.h"

#include "apps/borehole/ArenaAutoplay.h"

#include <string>

#include "engine/core/Log.h"
#include "crowd/CrowdAutoplayPilot.h"
#include "depot/DepotAutoplayPilot.h"
#include "game/AutoplayPilot.h"

namespace borehole {

std::unique_ptr<engine::PointerSource> MakeSceneAutoplay(std::string_view sceneName, engine::Scene& scene,
                                                         engine::Input& input) {
  if (sceneName == "match") return std::make_unique<Game::AutoplayPilot>(scene, input);
  if (sceneName == "depot") return std::make_unique<Depot::DepotAutoplayPilot>(scene, input);
  if (sceneName == "crowd") return std::make_unique<Crowd::CrowdAutoplayPilot>(input);
  if (sceneName == "arena") return std::make_unique<ArenaAutoplay>(scene, input);
  // The view is turned into a std::string first, since a string_view cannot be joined to a literal
  // with +.
  engine::Log::Warning("[borehole] the scene '" + std::string(sceneName) + "' has no autoplay bot; it runs untouched");
  return nullptr;
}

}  // namespace borehole
