#include "apps/borehole/ComponentTypes.h"

#include "apps/borehole/ArenaTurret.h"
#include "apps/borehole/RigViewer.h"
#include "apps/borehole/VoxelArena.h"
#include "crowd/CrowdComponents.h"
#include "depot/DepotComponents.h"
#include "economy/EconomyComponents.h"
#include "engine/animation/AnimationRegistration.h"
#include "engine/physics2d/Physics2DRegistration.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UIRegistration.h"
#include "foundation/CollisionEventHandlersBroadcast2D.h"
#include "foundation/EffectComponents.h"
#include "foundation/HiddenCommand.h"
#include "foundation/ServiceLocator.h"
#include "game/GameComponents.h"
#include "gpu_animation/GPUAnimationComponents.h"
#include "match/MatchComponents.h"
#include "mine/MineComponents.h"
#include "services/ServiceComponents.h"
#include "sound/SoundComponents.h"
#include "voxel/VoxelComponents.h"

namespace borehole {

void RegisterComponentTypes(engine::ComponentRegistry& registry) {
  // In dependency order, the order templates build on: the engine's types, then foundation's
  // (effects wrap the engine's particle systems and labels), then the game's modules.
  engine::RegisterPhysics2DComponents(registry);
  engine::RegisterPhysics3DComponents(registry);
  engine::RegisterAnimationComponents(registry);
  engine::RegisterRenderComponents(registry);
  engine::RegisterUIComponents(registry);
  registry.Register<Utilities::ServiceLocator>("ServiceLocator");
  Utilities::RegisterContactRelayComponents(registry);
  Utilities::RegisterEffectComponents(registry);
  Utilities::RegisterInputComponents(registry);
  RegisterMineComponents(registry);
  IOSystem::RegisterMatchComponents(registry);
  Services::RegisterServiceComponents(registry);
  Sound::RegisterSoundComponents(registry);
  Game::RegisterGameComponents(registry);
  // The rig viewer scene's driver, built on the engine's animation and 3D physics only.
  registry.Register<RigViewer>("RigViewer");
  // Destructible voxel models (their templates hold the render and 3D physics types and
  // foundation's effects, registered above) and the arena scene that breaks them.
  MeshVoxelization::RegisterVoxelComponents(registry);
  registry.Register<VoxelArena>("VoxelArena");
  registry.Register<ArenaTurret>("ArenaTurret");
  // The economy's views refer to the UI's labels and images; the depot hosts the economy.
  ViderezeVaziziziv::RegisterEconomyComponents(registry);
  Depot::RegisterDepotComponents(registry);
  // Baked animation drives mesh renderers; the crowd scene hosts it.
  GPUAnimationBaker::RegisterGPUAnimationComponents(registry);
  Crowd::RegisterCrowdComponents(registry);
}

}  // namespace borehole
