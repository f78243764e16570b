#include "voxel/VoxelComponents.h"

#include "voxel/ActiveRagdollController.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/CollisionEventHandlersBroadcast.h"
#include "voxel/DestructibleVoxelRagdoll.h"
#include "voxel/EnemyActiveRagdoll.h"
#include "voxel/RagdollAnimationBlender.h"
#include "voxel/RagdollController.h"
#include "voxel/AdsorptionTimer.h"
#include "voxel/DestructibleVoxel.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelGroup.h"
#include "voxel/DestructibleVoxelParticle.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelProxyBlockHead.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/DestructibleVoxelStaticMesh.h"
#include "voxel/DestructibleVoxelSubstance.h"
#include "voxel/Enemy.h"
#include "voxel/ParticlePool.h"
#include "voxel/VoxelPartsPool.h"
// Limb aiming and faces of the voxel fighters.
#include "voxel/FacialExpressionController.h"
#include "voxel/HumanoidIKController.h"
#include "voxel/IKTargetController.h"
// The voxel fighters, their weapons and controllers, bullets.
#include "voxel/Bullet.h"
#include "voxel/Character.h"
#include "voxel/ParticipantController.h"
#include "voxel/VoxelCharacter.h"
#include "voxel/WeaponBase.h"

namespace MeshVoxelization {

void RegisterVoxelComponents(engine::ComponentRegistry& registry) {
  // Voxel level first, then parts and bones, then the meshes that wire them, then what wraps a
  // mesh for a scene; the order only keeps the list readable, templates bind after building all.
  registry.Register<DestructibleVoxel>("DestructibleVoxel");
  registry.Register<DestructibleVoxelGroup>("DestructibleVoxelGroup");
  registry.Register<DestructibleVoxelParts>("DestructibleVoxelParts");
  registry.Register<DestructibleVoxelBone>("DestructibleVoxelBone");
  registry.Register<DestructibleVoxelProxyBlock>("DestructibleVoxelProxyBlock");
  registry.Register<DestructibleVoxelProxyBlockHead>("DestructibleVoxelProxyBlockHead");
  // The face on a fighter's head block, and the aiming of its limbs.
  registry.Register<IKTargetController>("IKTargetController");
  registry.Register<Utilities::HumanoidIKController>("HumanoidIKController");
  registry.Register<FacialExpressionController>("FacialExpressionController");
  registry.Register<DestructibleVoxelParticle>("DestructibleVoxelParticle");
  registry.Register<ActiveRagdollJoint>("ActiveRagdollJoint");
  registry.Register<DestructibleVoxelStaticMesh>("DestructibleVoxelStaticMesh");
  registry.Register<DestructibleVoxelSkinnedMesh>("DestructibleVoxelSkinnedMesh");
  registry.Register<DestructibleVoxelSubstance>("DestructibleVoxelSubstance");
  registry.Register<Enemy>("Enemy");
  registry.Register<Game::VoxelPartsPool>("VoxelPartsPool");
  registry.Register<Game::AdsorptionTimer>("AdsorptionTimer");
  registry.Register<Game::ParticlePool>("ParticlePool");
  // Ragdolls.
  registry.Register<ActiveRagdollController>("ActiveRagdollController");
  registry.Register<DestructibleVoxelRagdoll>("DestructibleVoxelRagdoll");
  registry.Register<Game::EnemyActiveRagdoll>("EnemyActiveRagdoll");
  registry.Register<Utilities::CollisionEventHandlersBroadcast>("CollisionEventHandlersBroadcast");
  registry.Register<Utilities::RagdollController>("RagdollController");
  registry.Register<Utilities::RagdollAnimationBlender>("RagdollAnimationBlender");
  // The voxel fighters, their weapons and controllers, bullets.
  registry.Register<WeaponBase>("WeaponBase");
  registry.Register<WeaponNaked>("WeaponNaked");
  registry.Register<WeaponShield>("WeaponShield");
  registry.Register<Character>("Character");
  registry.Register<ParticipantController>("ParticipantController");
  registry.Register<VoxelCharacter>("VoxelCharacter");
  registry.Register<Bullet>("Bullet");
}

}  // namespace MeshVoxelization
