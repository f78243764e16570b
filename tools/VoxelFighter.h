#pragma once

#include <string>

namespace engine {
class Skeleton;
}

namespace tools {

inline constexpr const char* kFighterTemplatePath = "VoxelFighters/Fighter.json";

// The voxel fighter's body as a template: the prepared voxel character `minerTemplateJson` (the
// text of DestructibleVoxelMeshes/Miner.json) with a physical rig on its bones — a rigid body, a box
// collider, a configurable joint to the parent limb and an ActiveRagdollJoint on sixteen of them —
// beside a hidden copy of `rig` (the rigged miner's skeleton) that an AnimatorComponent plays and
// the joints follow, bone by bone of the same name. Throws std::runtime_error when the model lacks
// a bone the rig needs.
//
//   Ragdoll              DestructibleVoxelRagdoll
//     Body               DestructibleVoxelSkinnedMesh, ActiveRagdollController, AnimatorComponent (names)
//       Hips/...         the voxel bones; the limbs carry the physical rig
//     Animation          AnimatorComponent playing Meshes/Characters/Miner.glb
//       Hips/...         the animated bones
std::string BuildFighterTemplate(const std::string& minerTemplateJson, const engine::Skeleton& rig);

}  // namespace tools
