#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace MeshVoxelization {
class DestructibleVoxelParts;
class IVoxelCharacter;
}  // namespace MeshVoxelization

namespace Game {

// A part that broke off a character, waiting to fly to another one.
struct DestructedVoxelPartsInfo {
  MeshVoxelization::DestructibleVoxelParts* VoxelParts = nullptr;
  MeshVoxelization::IVoxelCharacter* OwnerCharacter = nullptr;
};

// Collects parts broken off characters and, once each part's waiting time is over, sends it flying
// to a living joint of another character, where it joins that body. The engine calls Update every
// frame. Parts and characters are observers: a part must stay alive while its record is here, and
// the character list must be replaced before one of its characters is destroyed.
class VoxelPartsPool : public engine::Component {
 public:
  // Replaces the living characters the parts may fly to.
  void Initialize(std::vector<MeshVoxelization::IVoxelCharacter*> characters);
  // Starts the part's waiting timer and keeps it until that is over.
  void AddParts(MeshVoxelization::IVoxelCharacter* ownerCharacter,
                MeshVoxelization::DestructibleVoxelParts* destructedParts);
  // The step for one part whose wait is over: the flight to the first other character, if it lives.
  void EndedAdsorptionTimer(MeshVoxelization::DestructibleVoxelParts& voxelParts,
                            MeshVoxelization::IVoxelCharacter* ownerCharacter);

  const std::vector<DestructedVoxelPartsInfo>& Records() const { return _destructedVoxelPartsInfoList; }

  void Update() override;

 private:
  std::vector<DestructedVoxelPartsInfo> _destructedVoxelPartsInfoList;
  std::vector<MeshVoxelization::IVoxelCharacter*> _existsCharacters;
};

}  // namespace Game
