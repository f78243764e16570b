#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "foundation/Timer.h"

namespace MeshVoxelization {
class DestructibleVoxelParts;
class IVoxelCharacter;
}  // namespace MeshVoxelization

namespace Game {

// A per-part waiting timer that characters attach to each of their parts: started towards a target
// character, it runs `_waitAdsorpInterval` seconds of fixed-step time and then stops itself.
//
// Template field: "_waitAdsorpInterval".
class AdsorptionTimer : public engine::Component {
 public:
  void Initialize(MeshVoxelization::DestructibleVoxelParts* parts) { _destructibleVoxelParts = parts; }
  void StartTimer(MeshVoxelization::IVoxelCharacter* targetCharacter);

  MeshVoxelization::DestructibleVoxelParts* Parts() const { return _destructibleVoxelParts; }
  MeshVoxelization::IVoxelCharacter* TargetCharacter() const { return _targetCharacter; }
  const Utilities::Timer* GetTimer() const { return _timer.get(); }

  void Awake() override;
  void FixedUpdate() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  MeshVoxelization::DestructibleVoxelParts* _destructibleVoxelParts = nullptr;
  float _waitAdsorpInterval = 1.0f;
  MeshVoxelization::IVoxelCharacter* _targetCharacter = nullptr;
  std::unique_ptr<Utilities::Timer> _timer;
};

}  // namespace Game
