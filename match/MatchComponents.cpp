/*
 * Maps component names to their classes in the registry it is given, so a component missing here
 * cannot be found by name there.
 */
#include "match/MatchComponents.h"

#include "match/IOSystemManager.h"
#include "match/IOSystemUILeaderboardParticipant.h"
#include "match/IOSystemUIManager.h"

namespace IOSystem {

void RegisterMatchComponents(engine::ComponentRegistry& registry) {
  registry.Register<IOSystemManager>("IOSystemManager");
  registry.Register<IOSystemUILeaderboardParticipant>("IOSystemUILeaderboardParticipant");
  registry.Register<IOSystemUIManager>("IOSystemUIManager");
}

}  // namespace IOSystem
