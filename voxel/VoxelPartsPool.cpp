/*
 * Holds broken-off parts until their wait ends, then tries to send each one to another character.
 * AddParts starts a part's timer, Update advances it once per call, and a finished part leaves the
 * list before its target is sought in the characters last given to Initialize.
 */
#include "voxel/VoxelPartsPool.h"

#include "voxel/ActiveRagdollJoint.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/IVoxelCharacter.h"

namespace Game {

void VoxelPartsPool::Initialize(std::vector<MeshVoxelization::IVoxelCharacter*> characters) {
  _existsCharacters = std::move(characters);
}

void VoxelPartsPool::AddParts(MeshVoxelization::IVoxelCharacter* ownerCharacter,
                              MeshVoxelization::DestructibleVoxelParts* destructedParts) {
  if (!destructedParts) return;
  // A null owner is accepted; no character is then excluded as the target.
  _destructedVoxelPartsInfoList.push_back({destructedParts, ownerCharacter});
  destructedParts->StartBeginAdsorptionIntervalTimer();
}

void VoxelPartsPool::Update() {
  // Backwards, so that removing a record does not skip the next one.
  for (size_t i = _destructedVoxelPartsInfoList.size(); i-- > 0;) {
    // Copied, because the erase below would invalidate a reference into the vector.
    const DestructedVoxelPartsInfo info = _destructedVoxelPartsInfoList[i];
    if (!info.VoxelParts->ManualUpdateAdsorptionIntervalTimer()) continue;
    // The record goes whether or not a flight starts, so a part gets a single attempt.
    _destructedVoxelPartsInfoList.erase(_destructedVoxelPartsInfoList.begin() +
                                        static_cast<std::ptrdiff_t>(i));
    EndedAdsorptionTimer(*info.VoxelParts, info.OwnerCharacter);
  }
}

void VoxelPartsPool::EndedAdsorptionTimer(MeshVoxelization::DestructibleVoxelParts& voxelParts,
                                          MeshVoxelization::IVoxelCharacter* ownerCharacter) {
  voxelParts.StopBeginAdsorptionIntervalTimer();
  for (MeshVoxelization::IVoxelCharacter* character : _existsCharacters) {
    // Given null, the owner, B and C, the search settles on B and does not look at C.
    if (!character || character == ownerCharacter) continue;
    MeshVoxelization::DestructibleVoxelSkinnedMesh* mesh = character->ControlDestructibleVoxelSkinnedMesh();
    if (!mesh || mesh->IsDead()) return;
    if (MeshVoxelization::ActiveRagdollJoint* joint = character->PickAliveJoint()) {
      voxelParts.StartAdsorptionJoint(mesh, joint);
    }
    return;
  }
}

}  // namespace Game
