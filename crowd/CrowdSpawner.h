#pragma once

#include <array>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class InstancedMeshRenderer;
class UIText;
}  // namespace engine

namespace GPUAnimationBaker {
class GPUAnimationDataScriptableObject;
}

namespace Crowd {

// The crowd scene's driver: miners arrive on a plaza in waves, each walking (or running) from
// point to point and idling a while at each, playing its baked clip at its own speed and offset.
// A tap adds `_tapAdds` more. They are not scene objects: every frame the spawner moves them and
// lays them out as instances of one InstancedMeshRenderer per level of detail, the level chosen by
// each miner's squared distance to the main camera against the data asset's thresholds, so the
// crowd costs one draw per level however many miners there are. Miners out of the camera's view
// are left out of the lists.
//
// Per frame, in this order: waves and taps add miners; every miner walks, idles or turns; the
// instance lists are rebuilt; the label shows the count.
class CrowdSpawner : public engine::Component {
 public:
  struct Miner {
    glm::vec2 Position{0.0f};  // on the plaza (x, z)
    glm::vec2 Target{0.0f};
    float Heading = 0.0f;      // radians about y, 0 facing +z
    float WalkSpeed = 1.0f;    // metres a second
    float IdleLeft = 0.0f;     // seconds of idling before the next walk
    int Animation = 0;         // index in the data asset
    float AnimationSpeed = 1.0f;
    float AnimationOffset = 0.0f;
    glm::vec4 Color{1.0f};
  };

  // A sphere that holds a miner in any pose of an animation: its centre's height above his feet,
  // and its radius.
  struct Reach {
    float Centre = 0.95f;
    float Radius = 1.6f;
  };

  void Awake() override;
  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

  // Adds `count` miners at random points of the plaza.
  void AddMiners(int count);
  int MinerCount() const { return static_cast<int>(_miners.size()); }
  const std::vector<Miner>& Miners() const { return _miners; }
  // Instances drawn at each level of detail in the last frame (those in view).
  std::vector<int> InstancesPerLOD() const;
  // Per miner, in Miners() order: the level of detail he was drawn at in the last frame, or -1
  // when he was out of view.
  const std::vector<int>& DrawnLevels() const { return _drawnLevels; }
  const GPUAnimationBaker::GPUAnimationDataScriptableObject* Data() const { return _data; }
  // Per animation of the data asset, worked out from its baked frames when the spawner wakes.
  const std::vector<Reach>& MinerReaches() const { return _reaches; }

  std::string _gpuAnimationData = "GPUAnimation/Miner/Miner";
  int _waveSize = 100;
  float _waveInterval = 0.5f;
  // Waves stop once the plaza holds this many; taps add more.
  int _waveMiners = 1000;
  int _tapAdds = 100;
  glm::vec2 _plazaHalfSize{22.0f, 22.0f};
  glm::vec2 _walkSpeed{0.9f, 1.5f};
  float _runChance = 0.2f;
  float _runSpeed = 3.2f;
  glm::vec2 _idleSeconds{0.5f, 3.0f};
  engine::UIText* _countLabel = nullptr;

 private:
  void Spawn(float time);
  void Walk(float dt);
  void LayOut();
  void StartWalk(Miner& miner);
  glm::vec2 RandomPoint();

  const GPUAnimationBaker::GPUAnimationDataScriptableObject* _data = nullptr;
  std::vector<Miner> _miners;
  std::vector<int> _drawnLevels;
  std::vector<Reach> _reaches;
  std::vector<engine::InstancedMeshRenderer*> _lods;
  int _idle = -1, _walk = -1, _run = -1;
  float _nextWave = 0.0f;
  int _shownCount = -1;
};

}  // namespace Crowd
